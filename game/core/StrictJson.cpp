/*
 * Turns JSON text into typed values while keeping the first problem found. Fields carries that
 * problem in a string owned by the caller: a non-empty string means failed, and the reads then
 * leave their outputs alone. Each read goes through Find, which also records the name as known, so
 * NoOtherFields belongs after the reads or after an Allow that lists the remaining names.
 */
#include "game/core/StrictJson.h"

#include "game/core/JsonText.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace StrictJson {

Json Parse(std::string_view text, const std::string& file, std::string& error) {
    std::string why;
    Json root = JsonText::Parse(text, why);
    // On success error is left as it was, so an earlier message is not cleared here.
    if (root.is_discarded()) error = file + ": not valid JSON: " + why;
    return root;
}

bool ReadFile(const std::filesystem::path& file, std::string& text) {
    // Binary mode keeps the bytes as they are, with no line-end translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    // An empty file also gets here: text becomes empty and the result is still true.
    text = std::move(all).str();
    return true;
}

// With prefix "cars: ", number 3 and a name field holding "Fox", the label is: cars: entry 3
// ("Fox").
std::string EntryLabel(std::string_view prefix, std::size_t number, const Json& item, const char* nameField,
                       bool emptyNameShown) {
    std::string label = std::string(prefix) + "entry " + std::to_string(number);
    if (nameField && item.is_object())
        if (const auto n = item.find(nameField); n != item.end() && n->is_string())
            if (emptyNameShown || !n->get_ref<const std::string&>().empty())
                label += " (\"" + n->get<std::string>() + "\")";
    return label;
}

Fields::Fields(const Json* object, std::string& error, Limits limits)
    : object_(object), error_(error), limits_(limits) {
    // When the shared error is already set, the object is not looked at and may even be null; Find
    // and NoOtherFields return before they dereference it.
    if (!failed() && (!object_ || !object_->is_object())) Fail("must be an object");
}

// The message must not be empty, because failed() takes an empty error for no problem.
void Fields::Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
}

void Fields::Check(bool condition, const std::string& message) {
    if (!failed() && !condition) Fail(message);
}

const Json* Fields::Find(const char* name, bool required) {
    // Recorded before the failure test and the lookup, so an absent optional field counts as known
    // too.
    known_.insert(name);
    if (failed()) return nullptr;
    const auto it = object_->find(name);
    if (it == object_->end()) {
        if (required) Fail(std::string("missing field ") + name);
        return nullptr;
    }
    // Points into the caller's document, so it is valid only while that document lives unchanged.
    return &*it;
}

void Fields::Allow(std::initializer_list<const char*> names) {
    known_.insert(names.begin(), names.end());
}

void Fields::NoOtherFields() {
    if (failed()) return;
    // The ordered JSON type keeps the file's order, so the field reported is the first unknown one
    // as written.
    for (const auto& [key, value] : object_->items())
        if (!known_.count(key)) return Fail("unknown field \"" + key + "\"");
}

// Compared as a double, before any narrowing; the default limit is the largest float, so the casts
// in Float and FloatList stay in range.
bool Fields::IsNumber(const Json& v) const {
    return v.is_number() && std::isfinite(v.get<double>()) &&
           std::fabs(v.get<double>()) <= limits_.maxMagnitude;
}

void Fields::Int(const char* name, std::int32_t& out, bool required) {
    const Json* v = Find(name, required);
    if (!v) return;
    // A number written with a fraction or an exponent, such as 1.0, is refused even when its value
    // is whole.
    if (!v->is_number_integer()) return Fail(std::string(name) + " must be a whole number");
    // A large unsigned number would wrap when read as signed: compare it as it is.
    bool inRange = false;
    if (v->is_number_unsigned()) {
        const std::uint64_t u = v->get<std::uint64_t>();
        // 18446744073709551615 read as signed would be -1 and pass the default limits. minInt is
        // cast only when positive, since a negative one would become a huge unsigned bound and
        // refuse ordinary values.
        inRange = limits_.maxInt >= 0 && u <= static_cast<std::uint64_t>(limits_.maxInt) &&
                  (limits_.minInt <= 0 || u >= static_cast<std::uint64_t>(limits_.minInt));
    } else {
        const std::int64_t s = v->get<std::int64_t>();
        inRange = s >= limits_.minInt && s <= limits_.maxInt;
    }
    if (!inRange) return Fail(std::string(name) + " must be a whole number");
    // The narrowing relies on limits_ lying within the int32 range, as the defaults do.
    out = static_cast<std::int32_t>(v->get<std::int64_t>());
}

void Fields::Float(const char* name, float& out, bool required) {
    const Json* v = Find(name, required);
    if (!v) return;
    if (!IsNumber(*v)) return Fail(std::string(name) + " must be a number");
    out = static_cast<float>(v->get<double>());
}

void Fields::Bool(const char* name, bool& out, bool required) {
    const Json* v = Find(name, required);
    if (!v) return;
    if (!v->is_boolean()) return Fail(std::string(name) + " must be true or false");
    out = v->get<bool>();
}

// Refusing empty text lets Choice read an empty result as an absent optional field.
void Fields::String(const char* name, std::string& out, bool required) {
    const Json* v = Find(name, required);
    if (!v) return;
    if (!v->is_string() || v->get_ref<const std::string&>().empty())
        return Fail(std::string(name) + " must be a non-empty text");
    out = v->get<std::string>();
}

void Fields::FloatList(const char* name, std::vector<float>& out, bool required) {
    const Json* v = Find(name, required);
    if (!v) return;
    if (!v->is_array() || !std::all_of(v->begin(), v->end(), [this](const Json& x) { return IsNumber(x); }))
        return Fail(std::string(name) + " must be a list of numbers");
    // Reached only after every element has passed, so a bad list leaves out untouched. An empty
    // list passes and empties out.
    out.clear();
    for (const Json& x : *v)
        out.push_back(static_cast<float>(x.get<double>()));
}

// Gives a line such as: kind "vam" is not one of car, van.
void Fields::FailNotOneOf(const char* name, const std::string& text,
                          std::initializer_list<std::string_view> choices) {
    std::string list;
    for (std::string_view c : choices)
        list += (list.empty() ? "" : ", ") + std::string(c);
    Fail(std::string(name) + " \"" + text + "\" is not one of " + list);
}

} // namespace StrictJson
