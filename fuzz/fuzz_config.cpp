// data/config.json and the checks made on it before any save is touched.
#include "game/core/Config.h"
#include "game/core/GameConfig.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Config config;
    const std::string problem = config.LoadText(text, "config.json");
    if (!problem.empty() && !config.values().empty()) __builtin_trap(); // a broken file adds nothing
    SavePassphraseProblem(config);
    std::vector<std::string> keys;
    for (const auto& [key, value] : config.values()) {
        keys.push_back(key + "x");
        config.getInt(key);
        config.getFloat(key);
        config.getBool(key);
    }
    config.UnknownKeys(keys, SettingsWithDefaults());
    return 0;
}
