/*
 * Checks the reader of the tutorial sequence: good input comes back as a list of messages, bad
 * input as an empty list with an error that names the file and, for a faulty entry, its place. A
 * helper writes a valid sequence of eleven entries and can swap one of them, so a broken case can
 * differ from the good one in a single entry.
 */
#include "game/ui/TutorialHandler.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A sequence with the resume points where the code expects them, with `patch` applied to entry `at`.
std::string Sequence(int at = -1, const std::string& patch = "") {
    // Indexed from 0, while the errors count from 1: index 7 waits for "inventory" and is reported
    // as entry 8.
    const char* conditions[] = {"",       "",          "computer", "bank", "", "shop",
                                "buyCar", "inventory", "showCar",  "",     ""};
    std::string out = R"({"messages": [)";
    for (int i = 0; i < 11; ++i) {
        if (i) out += ",";
        if (i == at) {
            // The patch replaces the whole entry and goes in as it stands, so it must be a
            // complete JSON object. With at = -1 no entry is replaced.
            out += patch;
            continue;
        }
        out += R"({"messageTraduction": ["Passo )" + std::to_string(i) + R"("], "condition": ")" +
               conditions[i] + R"("})";
    }
    return out + "]}";
}

} // namespace

TEST(TutorialMessages, TheShippedSequenceAndAWellLaidOneAreRead) {
    const auto shipped = TutorialHandler::LoadTutorialMessages(std::filesystem::path(AUTOSALONE_SOURCE_DIR) /
                                                               "data" / "tutorial.json");
    ASSERT_TRUE(shipped.ok()) << shipped.error;
    // The text comes from memory; the path is passed as the name for errors.
    const auto own = TutorialHandler::ParseTutorialMessages(Sequence(), "data/tutorial.json");
    ASSERT_TRUE(own.ok()) << own.error;
    ASSERT_EQ(own.value.size(), 11u);
    EXPECT_EQ(own.value[3].condition, "bank");
    EXPECT_EQ(own.value[3].messageTraduction.at(0), "Passo 3");
    EXPECT_EQ(own.value[0].condition, "");
}

TEST(TutorialMessages, BrokenFilesAreRefusedNamingTheEntry) {
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {"[1,", "not valid JSON"},
        {R"({"messages": [], "extra": 1})", "unknown field \"extra\""},
        {Sequence(4, R"({"messageTraduction": ["Ciao"], "condition": "volare"})"),
         "entry 5: unknown condition \"volare\""},
        {Sequence(1, R"({"messageTraduction": []})"), "entry 2: messageTraduction must be a non-empty list"},
        {Sequence(1, R"({"messageTraduction": [""]})"),
         "entry 2: every messageTraduction must be a non-empty text"},
        {Sequence(0, R"({"messageTraduction": ["Ciao"], "testo": "x"})"), "entry 1: unknown field \"testo\""},
        // The resume points: a player who owns a car restarts at 7, one with a car on display at 9.
        {Sequence(7, R"({"messageTraduction": ["Ciao"]})"), "entry 8 must wait for \"inventory\""},
        {Sequence(8, R"({"messageTraduction": ["Ciao"], "condition": "shop"})"),
         "entry 9 must wait for \"showCar\""},
        {R"({"messages": [{"messageTraduction": ["Ciao"]}]})", "needs at least 10 messages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = TutorialHandler::ParseTutorialMessages(c.text, "data/tutorial.json");
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.value.empty());
        // Searches within the error, so more text may follow. An unknown condition at index 4 must
        // give "data/tutorial.json: entry 5: unknown condition" and the word itself.
        EXPECT_NE(r.error.find("data/tutorial.json: " + c.why), std::string::npos) << r.error;
    }
}
