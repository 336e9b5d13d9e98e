// The "date" header of the time server's reply, and the date texts of the record.
#include "game/core/DateText.h"
#include "game/online/InternetHandler.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    InternetHandler::ParseDateHeader(text);
    InternetHandler::FromMonthToNumber(text);
    // A date the record stores must read back as the same instant.
    if (auto t = ParseDateTime(text)) {
        auto back = ParseDateTime(FormatDateTime(*t));
        if (!back || !(*back == *t)) __builtin_trap();
    }
    ParseDayFirstDateTime(text);
    return 0;
}
