/*
 * Keeps settings as text in one flat map from dotted key to value. LoadText, ApplyOverride and Set
 * all write to that map and the last one wins, so command-line overrides have to be applied after
 * the file is loaded. The getters convert on each call and never change the map.
 */
#include "game/core/Config.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/core/JsonText.h"

namespace {

using Json = nlohmann::ordered_json;

// Walks nested objects and joins their keys with dots: {"a": {"b": [1,2]}} gives "a.b" = "[1,2]".
// A null leaf writes nothing, so it does not erase a value set earlier.
void Flatten(const Json& node, const std::string& prefix, std::map<std::string, std::string>& out) {
    if (node.is_object()) {
        for (const auto& [key, value] : node.items())
            Flatten(value, prefix.empty() ? key : prefix + "." + key, out);
        return;
    }
    if (prefix.empty()) return;
    if (node.is_string())
        out[prefix] = node.get<std::string>();
    else if (!node.is_null())
        out[prefix] = node.dump(); // numbers, booleans, arrays as JSON text
}

} // namespace

std::string Config::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "config: " + file.string() + " cannot be read: " + std::strerror(errno);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return "config: " + file.string() + " cannot be read";
    return LoadText(text.str(), file.string());
}

std::string Config::LoadText(std::string_view text, std::string_view fileName) {
    // The message names the file and the place only, never a value: the pass phrase lives here.
    std::string problem;
    const Json root = JsonText::Parse(text, problem);
    if (root.is_discarded()) return "config: " + std::string(fileName) + " is not valid JSON: " + problem;
    if (!root.is_object()) return "config: " + std::string(fileName) + " must hold one JSON object";
    // Merged key by key: a second file replaces the settings it names and leaves the others.
    std::map<std::string, std::string> read;
    Flatten(root, "", read);
    for (auto& [key, value] : read)
        values_[key] = std::move(value);
    return {};
}

std::string Config::ApplyOverride(std::string_view keyEqualsValue) {
    // Splits at the first '=', so the value may hold more of them: "a.b=x=y" sets a.b to "x=y",
    // and "a.b=" stores an empty text.
    const auto eq = keyEqualsValue.find('=');
    if (eq == std::string_view::npos || eq == 0) return "config: override must be key=value";
    const std::string key(keyEqualsValue.substr(0, eq));
    if (key.find_first_of(" \t") != std::string::npos) return "config: override key must not contain blanks";
    values_[key] = std::string(keyEqualsValue.substr(eq + 1));
    return {};
}

std::string Config::getString(const std::string& key, const std::string& fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

int Config::getInt(const std::string& key, int fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string& s = it->second;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be one number within int: "12.5", "12 " and "+12" all give the fallback.
    return ec == std::errc{} && ptr == s.data() + s.size() ? value : fallback;
}

float Config::getFloat(const std::string& key, float fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end() || it->second.empty()) return fallback;
    const std::string& s = it->second;
    float value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars also accepts "inf" and "nan"; isfinite turns those into the fallback.
    return ec == std::errc{} && ptr == s.data() + s.size() && std::isfinite(value) ? value : fallback;
}

// Keeps the order of `keys`; the search in `out` drops repeats, so unknown x, y, x gives x, y.
std::vector<std::string> Config::UnknownKeys(const std::vector<std::string>& keys,
                                             const std::vector<std::string>& alsoKnown) const {
    std::vector<std::string> out;
    for (const std::string& key : keys)
        if (!Has(key) && std::find(alsoKnown.begin(), alsoKnown.end(), key) == alsoKnown.end() &&
            std::find(out.begin(), out.end(), key) == out.end())
            out.push_back(key);
    return out;
}

bool Config::getBool(const std::string& key, bool fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string& s = it->second;
    // The match is exact and in lower case, so "True" gives the fallback. A JSON true arrives here
    // as the text "true".
    if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "0" || s == "no" || s == "off") return false;
    return fallback;
}
