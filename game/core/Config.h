#pragma once
// Settings from data/config.json, flattened to dotted keys
// ({"save": {"passphrase": "x"}} gives "save.passphrase" = "x"), with
// "key=value" overrides from the command line (--set). Values are kept as
// text; the getters convert and fall back to the caller's default when a key
// is missing or does not convert. Secrets such as the save pass phrase live
// here and must never be logged.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class Config {
  public:
    /// Reads a JSON file of nested objects and adds its leaves to the settings.
    /// A missing, unreadable or broken file leaves the settings as they were and
    /// gives one line saying why (logging it is the caller's); empty when all went well.
    std::string LoadFile(const std::filesystem::path& file);
    /// The same from text; `fileName` only names the source in the message.
    std::string LoadText(std::string_view text, std::string_view fileName);

    /// Applies "key=value" (the key without blanks, the value as it comes).
    /// Returns the problem, or empty when applied.
    std::string ApplyOverride(std::string_view keyEqualsValue);

    void Set(const std::string& key, std::string value) { values_[key] = std::move(value); }
    bool Has(const std::string& key) const { return values_.count(key) != 0; }

    std::string getString(const std::string& key, const std::string& fallback = {}) const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0) const;
    /// true/false, also 1/0, yes/no, on/off.
    bool getBool(const std::string& key, bool fallback = false) const;

    const std::map<std::string, std::string>& values() const { return values_; }

    /// The keys among `keys` that no setting has (neither read from a file nor
    /// in `alsoKnown`, the settings the code reads with a built-in default), each once.
    std::vector<std::string> UnknownKeys(const std::vector<std::string>& keys,
                                         const std::vector<std::string>& alsoKnown) const;

  private:
    std::map<std::string, std::string> values_;
};
