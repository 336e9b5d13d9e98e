#pragma once
// What the command line asked of this run, for the game to read at start-up.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct LaunchOptions {
    /// --seed: makes the random generator repeatable (tests, simulations).
    std::optional<uint32_t> seed;
    /// --set key=value, in command-line order; later entries win over earlier ones.
    std::vector<std::pair<std::string, std::string>> settings;

    static LaunchOptions& get();
    /// The last --set value for `key`, if any.
    const std::string* setting(const std::string& key) const;
    /// Splits "key=value"; false (and nothing stored) when there is no '=' or no key.
    bool addSetting(const std::string& keyEqualsValue);
};
