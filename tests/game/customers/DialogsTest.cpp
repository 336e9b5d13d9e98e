/*
 * Checks the customers' spoken lines in two ways. The first test loads the data file from the
 * source tree and judges its variety; the second parses JSON texts built in memory and compares
 * the exact error messages. Both routes return a result with an error text and a value, and a
 * failed parse must leave the value empty.
 */
#include "game/customers/NpcDialogScripObj.h"

#include <gtest/gtest.h>

#include <set>

TEST(NpcDialogs, TheShippedLinesAreVariedAndReadable) {
    const auto dialogs =
        LoadNpcDialogs(std::filesystem::path(AUTOSALONE_SOURCE_DIR) / "data" / "dialogs.json");
    ASSERT_TRUE(dialogs.ok()) << dialogs.error;
    const NpcDialogScripObj& d = dialogs.value;
    for (const auto* lines :
         {&d.emptyDealershipDialogs, &d.boughtCarDialogs, &d.tooManyKmsDialogs, &d.tooExpensiveDialogs}) {
        // The set folds repeated lines into one, so a list of eight entries with three alike
        // counts as six. Reading with at(0) throws on a line without texts, which fails the test
        // instead of reading past the end.
        std::set<std::string> distinct;
        for (const auto& line : *lines)
            distinct.insert(line.traductions.at(0).text);
        EXPECT_GE(distinct.size(), 6u);
    }
    for (const auto* sprites :
         {&d.emptyDealershipSprites, &d.boughtCarSprites, &d.tooManyKmsSprites, &d.tooExpensiveSprites})
        EXPECT_FALSE(sprites->empty());
}

TEST(NpcDialogs, ABrokenFileNamesTheFileAndTheEntry) {
    // A sound file, changed in one place per case.
    auto file = [](const std::string& bought, const std::string& boughtSprites = "[1]",
                   const std::string& extra = "") {
        // The `extra` text lands after the last list and before the closing brace, so it has to
        // bring its own leading comma.
        return R"({"emptyDealershipDialogs": [{"traductions": [{"text": "Vuoto"}]}],
                   "boughtCarDialogs": )" +
               bought + R"(,
                   "tooManyKmsDialogs": [{"traductions": [{"text": "Troppi km"}]}],
                   "tooExpensiveDialogs": [{"traductions": [{"text": "Caro"}]}],
                   "emptyDealershipSprites": [3], "boughtCarSprites": )" +
               boughtSprites + R"(, "tooManyKmsSprites": [5], "tooExpensiveSprites": [4])" + extra + "}";
    };
    const std::string good = R"([{"traductions": [{"text": "La prendo"}]}])";
    // The unchanged text must parse first; otherwise an error below could come from the template
    // and not from the part a case replaces.
    ASSERT_TRUE(ParseNpcDialogs(file(good), "data/dialogs.json").ok());

    // Messages count entries from 1: in "[1, 16]" the bad number is the second item and is
    // reported as entry 2.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"{", "data/dialogs.json: not valid JSON"},
        {"[]", "data/dialogs.json: must be an object of dialog lists"},
        {file("[]"), "data/dialogs.json: boughtCarDialogs must list at least one line"},
        {file(R"([{"traductions": [{"text": "Si"}]}, {"traductions": [{"txt": "No"}]}])"),
         "data/dialogs.json: boughtCarDialogs entry 2: unknown field \"txt\""},
        {file(R"([{"traductions": [{"text": ""}]}])"),
         "data/dialogs.json: boughtCarDialogs entry 1: text must be a non-empty text"},
        {file(R"([{"traductions": []}])"),
         "data/dialogs.json: boughtCarDialogs entry 1: traductions must be a non-empty list"},
        {file(R"([{"traductions": [{"text": "Si", "audio": "voce.ogg"}]}])"),
         "data/dialogs.json: boughtCarDialogs entry 1: audio must be null (no voice clips ship with the "
         "game)"},
        {file(good, "[]"), "data/dialogs.json: boughtCarSprites must list at least one picture number"},
        {file(good, "[1, 16]"),
         "data/dialogs.json: boughtCarSprites entry 2: must be a picture number 0..15"},
        {file(good, "[-1]"), "data/dialogs.json: boughtCarSprites entry 1: must be a picture number 0..15"},
        {file(good, "[1]", R"(, "saluti": [])"), "data/dialogs.json: unknown field \"saluti\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = ParseNpcDialogs(c.text, "data/dialogs.json");
        EXPECT_EQ(r.error, c.error);
        // This matters most where the bought-car lines are good and the fault is in a later field,
        // as with an empty sprite list.
        EXPECT_TRUE(r.value.boughtCarDialogs.empty()); // nothing half-read is handed out
    }
}
