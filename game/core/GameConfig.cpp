/*
 * Holds the one Config shared by the whole run, the keys that may be left out of it, and the check
 * of the save pass phrase.
 */
#include "game/core/GameConfig.h"

#include "engine/ui/RichText.h"

Config& GameConfig() {
    static Config config;
    return config;
}

const std::vector<std::string>& SettingsWithDefaults() {
    static const std::vector<std::string> keys = {
        "debug.spawn",       "debug.saveStress",     "startup.window",
        "debug.quality",     "debug.postProcessing", "debug.speedKeys",
        "debug.frameReport", "debug.holdFrames",     "debug.shaderWarmup"};
    return keys;
}

std::string SavePassphraseProblem(const Config& config) {
    const char* key = "save.passphrase";
    if (!config.Has(key)) return std::string("the save pass phrase ") + key + " is not set";
    const std::string phrase = config.getString(key);
    if (phrase.find_first_not_of(" \t\r\n") == std::string::npos)
        return std::string("the save pass phrase ") + key + " is empty";
    // The test looks for the replacement character in the decoded text, so a phrase that really
    // contains U+FFFD is refused too.
    if (eng::ui::RichText::decodeUtf8(phrase).find(U'\uFFFD') != std::u32string::npos)
        return std::string("the save pass phrase ") + key + " is not valid UTF-8 text";
    return {};
}
