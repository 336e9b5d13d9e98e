/*
 * Keeps one shared set of launch options, created on first use.
 */
#include "game/core/LaunchOptions.h"

LaunchOptions& LaunchOptions::get() {
    static LaunchOptions o;
    return o;
}

// The pointer goes into the settings vector, so a later addSetting may invalidate it.
const std::string* LaunchOptions::setting(const std::string& key) const {
    for (auto it = settings.rbegin(); it != settings.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

bool LaunchOptions::addSetting(const std::string& kv) {
    // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
    const size_t eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    settings.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    return true;
}
