#include "game/customers/NpcDialogScripObj.h"

#include "game/core/JsonText.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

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

// One line: {"traductions": [{"text": "..."}]}; the empty string when it is sound.
std::string ReadLine(const Json& entry, NpcDialogScripObj::DialogsStruct& out) {
    if (!entry.is_object()) return "must be an object";
    for (const auto& [key, value] : entry.items())
        if (key != "traductions") return "unknown field \"" + key + "\"";
    const auto it = entry.find("traductions");
    if (it == entry.end()) return "missing field traductions";
    if (!it->is_array() || it->empty()) return "traductions must be a non-empty list";
    for (const Json& t : *it) {
        if (!t.is_object()) return "each traduction must be an object";
        for (const auto& [key, value] : t.items())
            if (key != "text" && key != "audio") return "unknown field \"" + key + "\"";
        const auto text = t.find("text");
        if (text == t.end()) return "missing field text";
        if (!text->is_string() || text->get<std::string>().empty()) return "text must be a non-empty text";
        // No voice clips ship; a named one would be silently missing, so only "none" passes.
        if (const auto audio = t.find("audio"); audio != t.end() && !audio->is_null())
            return "audio must be null (no voice clips ship with the game)";
        out.traductions.push_back({text->get<std::string>(), nullptr});
    }
    return {};
}

} // namespace

LoadResult<NpcDialogScripObj> ParseNpcDialogs(std::string_view text, std::string_view fileName) {
    LoadResult<NpcDialogScripObj> result;
    const std::string file(fileName);
    auto fail = [&](const std::string& why) {
        result.value = {};
        result.error = file + ": " + why;
        return result;
    };
    std::string problem;
    const Json root = JsonText::Parse(text, problem);
    if (root.is_discarded()) return fail("not valid JSON");
    if (!root.is_object()) return fail("must be an object of dialog lists");
    std::set<std::string> known;
    for (const Category& c : kCategories) {
        known.insert(c.lines);
        known.insert(c.sprites);
        const auto lines = root.find(c.lines);
        if (lines == root.end()) return fail(std::string("missing field ") + c.lines);
        if (!lines->is_array() || lines->empty())
            return fail(std::string(c.lines) + " must list at least one line");
        int n = 0;
        for (const Json& entry : *lines) {
            ++n;
            NpcDialogScripObj::DialogsStruct line;
            if (std::string why = ReadLine(entry, line); !why.empty())
                return fail(std::string(c.lines) + " entry " + std::to_string(n) + ": " + why);
            (result.value.*c.dialogs).push_back(std::move(line));
        }
        const auto sprites = root.find(c.sprites);
        if (sprites == root.end()) return fail(std::string("missing field ") + c.sprites);
        if (!sprites->is_array() || sprites->empty())
            return fail(std::string(c.sprites) + " must list at least one picture number");
        n = 0;
        for (const Json& s : *sprites) {
            ++n;
            if (!s.is_number_integer() || s.get<std::int64_t>() < 0 ||
                s.get<std::int64_t>() >= NpcDialogScripObj::kSpriteCount)
                return fail(std::string(c.sprites) + " entry " + std::to_string(n) +
                            ": must be a picture number 0.." +
                            std::to_string(NpcDialogScripObj::kSpriteCount - 1));
            (result.value.*c.spriteList).push_back(static_cast<int>(s.get<std::int64_t>()));
        }
    }
    for (const auto& [key, value] : root.items())
        if (!known.count(key)) return fail("unknown field \"" + key + "\"");
    return result;
}

LoadResult<NpcDialogScripObj> LoadNpcDialogs(const std::filesystem::path& file) {
    const std::string name = "data/" + file.filename().string();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        LoadResult<NpcDialogScripObj> r;
        r.error = name + ": cannot be read";
        return r;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseNpcDialogs(text.str(), name);
}
