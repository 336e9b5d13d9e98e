#pragma once
// Strict reading of the game's own data files (catalogues, the town, dialogs, the
// tutorial). A designer's typo must stop the load with a line that says where, not
// turn into a default: every field is asked for by name and type, a field nobody
// asked for is refused, and the first problem found is the one reported.
//
//   Fields  - the fields of one JSON object, read into a struct
//   EntryLabel - "entry N (\"name\")", how a problem names an item of a list
//   Parse, ReadFile, Load - a data file's document, its text, its loader
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace StrictJson {

using Json = nlohmann::ordered_json;

/// For the `required` argument of the reads, so a call says which it is.
constexpr bool kRequired = true;
constexpr bool kOptional = false;

/// How large the numbers of a file may be: outside these a number is a typo
/// (millimetres, a missing dot), not data. The default is what a float and an
/// int32 hold.
struct Limits {
    double maxMagnitude = static_cast<double>(std::numeric_limits<float>::max());
    std::int64_t minInt = std::numeric_limits<std::int32_t>::min();
    std::int64_t maxInt = std::numeric_limits<std::int32_t>::max();
};

/// The document in `text`, read from `file`; when it is not JSON, a discarded value
/// and `error` says "<file>: not valid JSON: <why>".
Json Parse(std::string_view text, const std::string& file, std::string& error);

/// The whole of `file` into `text`; false when it cannot be read.
bool ReadFile(const std::filesystem::path& file, std::string& text);

/// What `parse` makes of the text of `file`, under the name `name`; when the file
/// cannot be read, an empty result whose error is "<name>: cannot be read".
template <class Parse> auto Load(const std::filesystem::path& file, const std::string& name, Parse parse) {
    std::string text;
    if (!ReadFile(file, text)) {
        decltype(parse(std::string_view(), std::string_view())) result{};
        result.error = name + ": cannot be read";
        return result;
    }
    return parse(std::string_view(text), std::string_view(name));
}

/// `prefix` + "entry N", followed by ` ("name")` when `item` is an object whose
/// `nameField` is a text (empty texts only when `emptyNameShown`).
std::string EntryLabel(std::string_view prefix, std::size_t number, const Json& item,
                       const char* nameField = nullptr, bool emptyNameShown = false);

/// Reads the fields of one object. The first problem becomes `error` (which the
/// caller owns and may share between readers of nested objects); after it every read
/// is a no-op, so a reader goes on without checking each step.
class Fields {
  public:
    /// Fails with "must be an object" when `object` is null or not an object.
    Fields(const Json* object, std::string& error, Limits limits = {});

    bool failed() const { return !error_.empty(); }
    void Fail(const std::string& message);
    void Check(bool condition, const std::string& message);

    /// The field's value, or null when it is absent ("missing field <name>" if `required`).
    /// Asking for a field makes it known, found or not.
    const Json* Find(const char* name, bool required);
    /// Makes fields known without reading them, for a file whose unknown fields are
    /// refused before anything else is read.
    void Allow(std::initializer_list<const char*> names);
    /// Refuses the first field that nothing asked for or allowed.
    void NoOtherFields();

    /// A number within the limits, as the file's types hold it.
    bool IsNumber(const Json& v) const;
    void Int(const char* name, std::int32_t& out, bool required);
    void Float(const char* name, float& out, bool required);
    void Bool(const char* name, bool& out, bool required);
    /// A text that is not empty.
    void String(const char* name, std::string& out, bool required);
    /// A list of numbers; `out` is replaced only by a sound list.
    void FloatList(const char* name, std::vector<float>& out, bool required);
    /// One of `choices` by name; the answer is its position.
    template <class E>
    void Choice(const char* name, E& out, std::initializer_list<std::string_view> choices, bool required) {
        std::string text;
        String(name, text, required);
        if (failed() || text.empty()) return;
        std::size_t i = 0;
        for (std::string_view c : choices) {
            if (c == text) {
                out = static_cast<E>(i);
                return;
            }
            ++i;
        }
        FailNotOneOf(name, text, choices);
    }

  private:
    void FailNotOneOf(const char* name, const std::string& text,
                      std::initializer_list<std::string_view> choices);

    const Json* object_;
    std::string& error_;
    Limits limits_;
    std::set<std::string, std::less<>> known_;
};

} // namespace StrictJson
