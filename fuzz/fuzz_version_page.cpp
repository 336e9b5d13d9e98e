// The version page: the latest version and the banned players.
#include "game/online/InternetHandler.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const auto parts = InternetHandler::SplitAtMarker(page);
    for (const std::string& part : parts)
        InternetHandler::ReadVersionNumber(part);
    InternetHandler::BannedPlayersFromPage(page);
    return 0;
}
