/*
 * Turns the customers' dialog JSON into one NpcDialogScripObj and gives up at the first problem. A
 * table pairs the two JSON keys of a category with the two lists they fill, so a single loop in
 * ParseNpcDialogs reads them all and hands each spoken line to ReadLine. The field readers share
 * one error string, which the loop tests before it stores a line. LoadNpcDialogs gives the same
 * parser to the file loader.
 */
#include "game/customers/NpcDialogScripObj.h"

#include "game/core/JsonText.h"
#include "game/core/StrictJson.h"

namespace {

using StrictJson::Json;

// One row of the table. The pointers to members name a list without naming an object;
// `result.value.*c.dialogs` applies them to the result being filled.
struct Category {
    const char* lines;
    const char* sprites;
    std::vector<NpcDialogScripObj::DialogsStruct> NpcDialogScripObj::*dialogs;
    std::vector<int> NpcDialogScripObj::*spriteList;
};

const Category kCategories[] = {
    {"emptyDealershipDialogs", "emptyDealershipSprites", &NpcDialogScripObj::emptyDealershipDialogs,
     &NpcDialogScripObj::emptyDealershipSprites},
    {"boughtCarDialogs", "boughtCarSprites", &NpcDialogScripObj::boughtCarDialogs,
     &NpcDialogScripObj::boughtCarSprites},
    {"tooManyKmsDialogs", "tooManyKmsSprites", &NpcDialogScripObj::tooManyKmsDialogs,
     &NpcDialogScripObj::tooManyKmsSprites},
    {"tooExpensiveDialogs", "tooExpensiveSprites", &NpcDialogScripObj::tooExpensiveDialogs,
     &NpcDialogScripObj::tooExpensiveSprites},
};

// One line: {"traductions": [{"text": "..."}]}; a problem goes to `error`.
void ReadLine(const Json& entry, NpcDialogScripObj::DialogsStruct& out, std::string& error) {
    StrictJson::Fields line(&entry, error);
    line.Allow({"traductions"});
    line.NoOtherFields();
    const Json* list = line.Find("traductions", StrictJson::kRequired);
    // A null list passes here, so this check does not dereference it. The loop below does, and
    // relies on a missing required field having made failed() true.
    line.Check(!list || (list->is_array() && !list->empty()), "traductions must be a non-empty list");
    if (line.failed()) return;
    for (const Json& t : *list) {
        if (!t.is_object()) return line.Fail("each traduction must be an object");
        StrictJson::Fields traduction(&t, error);
        traduction.Allow({"text", "audio"});
        traduction.NoOtherFields();
        std::string text;
        traduction.String("text", text, StrictJson::kRequired);
        // No voice clips ship; a named one would be silently missing, so only "none" passes.
        const Json* audio = traduction.Find("audio", StrictJson::kOptional);
        traduction.Check(!audio || audio->is_null(),
                         "audio must be null (no voice clips ship with the game)");
        if (traduction.failed()) return;
        // The clip is null for every loaded line, so IdleState skips its voice playback for it.
        out.traductions.push_back({std::move(text), nullptr});
    }
}

} // namespace

LoadResult<NpcDialogScripObj> ParseNpcDialogs(std::string_view text, std::string_view fileName) {
    LoadResult<NpcDialogScripObj> result;
    const std::string file(fileName);
    // Clears the value before returning, so the categories read before the error do not reach the
    // caller half filled.
    auto fail = [&](const std::string& why) {
        result.value = {};
        result.error = file + ": " + why;
        return result;
    };
    std::string problem;
    const Json root = JsonText::Parse(text, problem);
    if (root.is_discarded()) return fail("not valid JSON");
    if (!root.is_object()) return fail("must be an object of dialog lists");
    StrictJson::Fields fields(&root, problem);
    for (const Category& c : kCategories) {
        const Json* lines = fields.Find(c.lines, StrictJson::kRequired);
        fields.Check(!lines || (lines->is_array() && !lines->empty()),
                     std::string(c.lines) + " must list at least one line");
        if (fields.failed()) return fail(problem);
        // Labels count from 1: a fault at index 2 is reported as entry 3.
        for (std::size_t n = 0; n < lines->size(); ++n) {
            NpcDialogScripObj::DialogsStruct line;
            ReadLine((*lines)[n], line, problem);
            if (!problem.empty())
                return fail(StrictJson::EntryLabel(std::string(c.lines) + " ", n + 1, (*lines)[n]) + ": " +
                            problem);
            (result.value.*c.dialogs).push_back(std::move(line));
        }
        const Json* sprites = fields.Find(c.sprites, StrictJson::kRequired);
        fields.Check(!sprites || (sprites->is_array() && !sprites->empty()),
                     std::string(c.sprites) + " must list at least one picture number");
        if (fields.failed()) return fail(problem);
        for (std::size_t n = 0; n < sprites->size(); ++n) {
            const Json& s = (*sprites)[n];
            // The integer test comes first, so 3.0 or a string is refused before get() runs. The
            // range is compared in 64 bits: 4294967297 is refused here, whereas narrowing it to
            // int first could turn it into 1.
            if (!s.is_number_integer() || s.get<std::int64_t>() < 0 ||
                s.get<std::int64_t>() >= NpcDialogScripObj::kSpriteCount)
                return fail(StrictJson::EntryLabel(std::string(c.sprites) + " ", n + 1, s) +
                            ": must be a picture number 0.." +
                            std::to_string(NpcDialogScripObj::kSpriteCount - 1));
            (result.value.*c.spriteList).push_back(static_cast<int>(s.get<std::int64_t>()));
        }
    }
    // Runs after the loop, so a misspelt category key is reported as a missing field before it can
    // be reported as an unknown one.
    fields.NoOtherFields();
    if (fields.failed()) return fail(problem);
    return result;
}

LoadResult<NpcDialogScripObj> LoadNpcDialogs(const std::filesystem::path& file) {
    // Error lines get the bare file name behind "data/", whatever directory `file` was given with.
    return StrictJson::Load(file, "data/" + file.filename().string(), ParseNpcDialogs);
}
