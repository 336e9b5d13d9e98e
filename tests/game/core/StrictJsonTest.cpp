/*
 * Checks a JSON reader that refuses anything it does not expect. Fields wraps one parsed object
 * and copies named members into variables, writing the first problem into an error text that the
 * caller owns; once that is set, later reads do nothing. NoOtherFields closes the sequence by
 * refusing members that nobody read or allowed. The last test covers the helpers around it: entry
 * labels, parsing, and reading a file and passing its text to a parser.
 */
#include "game/core/StrictJson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using StrictJson::Fields;
using StrictJson::Json;
using StrictJson::kOptional;
using StrictJson::kRequired;

namespace {

// What one object reads into; the defaults show whether a read touched a field.
struct Read {
    std::int32_t i = -7;
    float f = -7;
    bool b = false;
    std::string s = "default";
    std::vector<float> list{-7};
    int choice = -7;
};

} // namespace

TEST(StrictJson, FieldsTakeSoundValuesAndNameTheFirstBadOne) {
    // The town's bounds: a coordinate or a count beyond them is a typo.
    const StrictJson::Limits town{100000.0, -1000000, 1000000};
    const struct {
        const char* json;
        std::function<void(Fields&, Read&)> read;
        const char* error; // empty: accepted
        // Rows that leave this out get the default limits, under which 150000 is a good float and
        // whole numbers span 32 bits.
        StrictJson::Limits limits = {};
    } cases[] = {
        {R"({"n": -2147483648})", [](Fields& f, Read& r) { f.Int("n", r.i, kRequired); }, ""},
        {R"({"n": 2147483648})", [](Fields& f, Read& r) { f.Int("n", r.i, kRequired); },
         "n must be a whole number"},
        {R"({"n": -2147483649})", [](Fields& f, Read& r) { f.Int("n", r.i, kRequired); },
         "n must be a whole number"},
        // Above what a signed 64-bit number holds: read as signed it would wrap to -1.
        {R"({"n": 18446744073709551615})", [](Fields& f, Read& r) { f.Int("n", r.i, kRequired); },
         "n must be a whole number"},
        {R"({"n": 1.5})", [](Fields& f, Read& r) { f.Int("n", r.i, kRequired); }, "n must be a whole number"},
        {R"({"n": "5"})", [](Fields& f, Read& r) { f.Int("n", r.i, kRequired); }, "n must be a whole number"},
        {R"({"n": 1000001})", [](Fields& f, Read& r) { f.Int("n", r.i, kRequired); },
         "n must be a whole number", town},
        {R"({"n": 1e300})", [](Fields& f, Read& r) { f.Float("n", r.f, kRequired); }, "n must be a number"},
        {R"({"n": 150000})", [](Fields& f, Read& r) { f.Float("n", r.f, kRequired); }, ""},
        {R"({"n": 150000})", [](Fields& f, Read& r) { f.Float("n", r.f, kRequired); }, "n must be a number",
         town},
        {R"({"n": null})", [](Fields& f, Read& r) { f.Float("n", r.f, kRequired); }, "n must be a number"},
        {R"({"n": 1})", [](Fields& f, Read& r) { f.Bool("n", r.b, kRequired); }, "n must be true or false"},
        {R"({"n": ""})", [](Fields& f, Read& r) { f.String("n", r.s, kRequired); },
         "n must be a non-empty text"},
        {R"({"n": 5})", [](Fields& f, Read& r) { f.String("n", r.s, kRequired); },
         "n must be a non-empty text"},
        {R"({"n": [1, "2"]})", [](Fields& f, Read& r) { f.FloatList("n", r.list, kRequired); },
         "n must be a list of numbers"},
        {R"({"n": "c"})",
         [](Fields& f, Read& r) {
             // The choice is stored as the position in this list, and the error message lists the
             // names in the same order.
             f.Choice("n", r.choice, {"a", "b"}, kRequired);
         },
         "n \"c\" is not one of a, b"},
        {R"({})", [](Fields& f, Read& r) { f.Int("n", r.i, kRequired); }, "missing field n"},
        {R"({})", [](Fields& f, Read& r) { f.Int("n", r.i, kOptional); }, ""},
        {R"([1])", [](Fields& f, Read& r) { f.Int("n", r.i, kOptional); }, "must be an object"},
        {R"({"m": 2})", [](Fields&, Read&) {}, "unknown field \"m\""},
        {R"({"n": 1, "m": 2})",
         [](Fields& f, Read& r) {
             f.Allow({"m"});
             f.Int("n", r.i, kRequired);
         },
         ""},
        // The first problem stands; the reads after it change nothing.
        {R"({"a": "x", "b": "y", "c": 3, "zz": 0})",
         [](Fields& f, Read& r) {
             f.Int("a", r.i, kRequired);
             f.Float("b", r.f, kRequired);
             // Neither this failed check nor the unknown zz replaces the message about a, and the
             // valid c is not taken either.
             f.Check(false, "a later check");
             f.Int("c", r.i, kRequired);
             f.NoOtherFields();
         },
         "a must be a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Json object = Json::parse(c.json);
        std::string error;
        // The object goes in by pointer and the error text is filled in place, so both are
        // declared before fields.
        Fields fields(&object, error, c.limits);
        Read read;
        c.read(fields, read);
        // Goes last, because a member counts as known only after it was read or allowed.
        fields.NoOtherFields();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(fields.failed(), !error.empty());
        if (!error.empty()) {
            // A refused value is never half taken.
            EXPECT_EQ(read.i, -7);
            EXPECT_EQ(read.f, -7);
            EXPECT_EQ(read.s, "default");
            EXPECT_EQ(read.list, std::vector<float>{-7});
        }
    }
}

TEST(StrictJson, GoodFieldsAreReadAsTheyStand) {
    const Json object =
        Json::parse(R"({"i": -12, "f": 2.5, "b": true, "s": "testo", "l": [1, -2.5], "c": "b"})");
    std::string error;
    Fields f(&object, error);
    Read r;
    f.Int("i", r.i, kRequired);
    f.Float("f", r.f, kRequired);
    f.Bool("b", r.b, kRequired);
    f.String("s", r.s, kRequired);
    f.FloatList("l", r.list, kRequired);
    f.Choice("c", r.choice, {"a", "b"}, kRequired);
    // An optional member that is absent leaves its variable alone, so r.f still holds the 2.5 read
    // above.
    f.Float("absent", r.f, kOptional);
    f.NoOtherFields();
    EXPECT_EQ(error, "");
    EXPECT_EQ(r.i, -12);
    EXPECT_EQ(r.f, 2.5f);
    EXPECT_TRUE(r.b);
    EXPECT_EQ(r.s, "testo");
    EXPECT_EQ(r.list, (std::vector<float>{1, -2.5f}));
    EXPECT_EQ(r.choice, 1);
}

TEST(StrictJson, EntryLabelsBrokenDocumentsAndUnreadableFiles) {
    const Json named = Json::parse(R"({"name": "Prova"})");
    const Json unnamed = Json::parse(R"({"name": ""})");
    EXPECT_EQ(StrictJson::EntryLabel("f.json: ", 3, named, "name"), "f.json: entry 3 (\"Prova\")");
    EXPECT_EQ(StrictJson::EntryLabel("f.json: ", 3, named), "f.json: entry 3");
    // An empty name is left out of the label unless the last argument asks for it, as on the next
    // line.
    EXPECT_EQ(StrictJson::EntryLabel("", 1, unnamed, "name"), "entry 1");
    EXPECT_EQ(StrictJson::EntryLabel("points ", 1, unnamed, "name", true), "points entry 1 (\"\")");
    // An entry that is not an object has no name to look up and still gets its number.
    EXPECT_EQ(StrictJson::EntryLabel("", 2, Json(5), "name"), "entry 2");

    std::string error;
    // Broken text gives a discarded value and a message instead of an exception.
    EXPECT_TRUE(StrictJson::Parse("{\"a\": [1,", "f.json", error).is_discarded());
    // Only the start is compared, as the rest is the JSON library's own wording.
    EXPECT_TRUE(error.starts_with("f.json: not valid JSON: syntax error at line 1,")) << error;
    error.clear();
    EXPECT_EQ(StrictJson::Parse("[1]", "f.json", error), Json::array({1}));
    EXPECT_EQ(error, "");

    std::string text = "unchanged";
    EXPECT_FALSE(StrictJson::ReadFile("/nonexistent/strict.json", text));
    EXPECT_EQ(text, "unchanged");

    // A loader hands the parser the file's text under the name it is shown by.
    struct Result {
        std::string value, error;
    };
    // Echoes both arguments, so value shows which text and name the parser was given; it stays
    // empty when the parser never ran.
    auto parse = [](std::string_view t, std::string_view name) {
        return Result{std::string(name) + "=" + std::string(t), ""};
    };
    // The first argument is opened; the second is the name used in the message and passed to the
    // parser.
    const Result missing = StrictJson::Load("/nonexistent/strict.json", "data/strict.json", parse);
    EXPECT_EQ(missing.error, "data/strict.json: cannot be read");
    EXPECT_EQ(missing.value, "");
    const auto file = std::filesystem::temp_directory_path() /
                      ("autosalone-strict-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file, std::ios::binary) << "[1,\n 2]";
    const Result read = StrictJson::Load(file, "data/strict.json", parse);
    std::filesystem::remove(file);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.value, "data/strict.json=[1,\n 2]");
}
