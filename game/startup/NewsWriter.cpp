/*
 * Loads a news page from JSON and writes it as rich text to the board on the same object.
 * LoadContent fills the title, body and keyword groups; WriteTextDown passes them through
 * ComposeText, which formats the title and has GetEditedText colour the keywords marked with "+"
 * in the body. Groups and their words are tried in file order, so the first match wins.
 */
#include "game/startup/NewsWriter.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Text.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <fstream>

namespace {

// Needs `at` to be no greater than the text's size, or the unsigned subtraction wraps; a "+" at
// the very end gives exactly the size and matches nothing. An empty word does not match either.
bool startsWithIgnoringCase(const std::string& text, size_t at, const std::string& word) {
    if (word.empty() || text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[at + i]);
        const auto b = static_cast<unsigned char>(word[i]);
        if (std::tolower(a) != std::tolower(b)) return false;
    }
    return true;
}

// Bytes of the UTF-8 character starting at `at` (1 for a stray continuation byte),
// so a following "è" is kept whole inside the colour tag.
size_t characterLength(const std::string& text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t n = 1;
    if (lead >= 0xF0)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC0)
        n = 2;
    // Capped so that a character cut short at the end does not reach past the text.
    return std::min(n, text.size() - at);
}

} // namespace

// Removes the component, not the board, so text already written stays.
void NewsWriter::start() {
    eng::destroy(this);
}

std::string NewsWriter::GetHTMLcolorTagOf(eng::Color32 color) {
    // The tag takes 15 characters and a terminator, which fits the buffer.
    char buf[24];
    std::snprintf(buf, sizeof buf, "<color=#%02X%02X%02X>", color.r, color.g, color.b);
    return buf;
}

// Works on its own copy, so the stored body keeps its plain markers.
std::string NewsWriter::GetEditedText(std::string testoModificato) const {
    std::string& text = testoModificato;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '+') continue;
        const size_t after = i + 1;
        for (const KeyWords& group : keywords) {
            const std::string* found = nullptr;
            for (const std::string& word : group.words)
                if (startsWithIgnoringCase(text, after, word)) {
                    found = &word;
                    break;
                }
            if (!found) continue;
            const size_t end = after + found->size();
            const size_t follow = end < text.size() ? characterLength(text, end) : 0;
            // The "+" stays, the word takes the group's spelling and the next character is
            // coloured with it: for the word "auto", "+AUTO!" becomes a "+" followed by "auto!"
            // inside the tag.
            const std::string coloured =
                GetHTMLcolorTagOf(group.color) + *found + text.substr(end, follow) + "</color>";
            text.replace(after, found->size() + follow, coloured);
            break; // one keyword per "+"
        }
    }
    return text;
}

std::string NewsWriter::ComposeText() const {
    std::string title = "<size=" + std::to_string(titolo.percentualeGrandezza) + "%><b>" +
                        GetHTMLcolorTagOf(titolo.colore) + titolo.testo + "</color></b></size>";
    static const std::string placeholder = "<game-version>";
    // The search resumes behind the inserted version, so a version that contained the placeholder
    // itself could not loop forever.
    for (size_t at = title.find(placeholder); at != std::string::npos;
         at = title.find(placeholder, at + gameVersion.size()))
        title.replace(at, placeholder.size(), gameVersion);
    return title + "\n" + GetEditedText(testo);
}

void NewsWriter::WriteTextDown() {
    auto* board = gameObject()->getComponent<eng::ui::Text>();
    if (!board) {
        eng::logError("news: no text on ", gameObject()->name(), " to write into");
        return;
    }
    board->setText(ComposeText());
    eng::logInfo("Text written down successfully");
}

namespace {

eng::Color32 colorOf(const nlohmann::json& j) {
    // Errors thrown here are caught in LoadContent and end up in its returned message.
    if (!j.is_array() || j.size() != 3) throw std::runtime_error("a colour is three numbers 0 to 255");
    eng::Color32 c;
    std::uint8_t* channels[] = {&c.r, &c.g, &c.b};
    for (size_t i = 0; i < 3; ++i) {
        // Read as int so that 300 is refused; converted straight to a byte it would wrap to 44.
        const int v = j.at(i).get<int>();
        if (v < 0 || v > 255) throw std::runtime_error("a colour channel is outside 0 to 255");
        *channels[i] = static_cast<std::uint8_t>(v);
    }
    return c;
}

} // namespace

// Returns an empty string on success, otherwise a message that names the path. A missing key or a
// wrong type throws inside the JSON library and is reported the same way.
std::string NewsWriter::LoadContent(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return "cannot read " + path.string();
    try {
        const nlohmann::json j = nlohmann::json::parse(in);
        Titolo title;
        title.testo = j.at("titolo").at("testo").get<std::string>();
        title.colore = colorOf(j.at("titolo").at("colore"));
        title.percentualeGrandezza = j.at("titolo").at("percentualeGrandezza").get<int>();
        std::vector<KeyWords> groups;
        for (const nlohmann::json& g : j.at("keywords")) {
            KeyWords group;
            group.words = g.at("words").get<std::vector<std::string>>();
            group.color = colorOf(g.at("color"));
            groups.push_back(std::move(group));
        }
        std::string body = j.at("testo").get<std::string>();
        // Assigned only after the whole file has been read, so a bad file leaves the earlier
        // content intact.
        titolo = std::move(title);
        testo = std::move(body);
        keywords = std::move(groups);
    } catch (const std::exception& e) {
        return path.string() + ": " + e.what();
    }
    return {};
}
