// The cloud save's text, as a recovery reads it back.
#include "game/core/GameData.h"
#include "game/online/GooglePlayManager.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const GameData base;
    if (auto record = GooglePlayManager::ParseSaveString(text, base, 3)) {
        // What a recovery accepts, the next cloud save writes in a form it accepts again.
        if (!GooglePlayManager::ParseSaveString(GooglePlayManager::GetSaveString(*record), base, 3))
            __builtin_trap();
    }
    return 0;
}
