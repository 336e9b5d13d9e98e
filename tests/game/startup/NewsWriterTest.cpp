#include "game/startup/NewsWriter.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Text.h"
#include "game/core/GameVersion.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr eng::Color32 kRed{255, 0, 0, 255};
constexpr eng::Color32 kGreen{0, 255, 0, 255};
constexpr eng::Color32 kBlue{0, 0, 255, 255};

class News : public ::testing::Test {
  protected:
    void SetUp() override { eng::Runtime::reset(); }
    void TearDown() override { eng::Runtime::reset(); }
};

} // namespace

TEST_F(News, TheBoardTextIsTheTitleTagsALineFeedAndTheEditedBody) {
    NewsWriter news;
    news.titolo = {"News <game-version>", kRed, 150};
    news.testo = "Added: +cars garage <game-version>";
    news.keywords = {{{"Cars"}, kGreen}};
    news.gameVersion = "1.2.3";
    // The body is not searched for the version.
    EXPECT_EQ(news.ComposeText(), "<size=150%><b><color=#FF0000>News 1.2.3</color></b></size>\n"
                                  "Added: +<color=#00FF00>Cars </color>garage <game-version>");
    EXPECT_EQ(NewsWriter::GetHTMLcolorTagOf({255, 128, 0, 7}), "<color=#FF8000>");
}

TEST_F(News, KeywordsAfterAPlusTakeTheirGroupsColour) {
    NewsWriter news;
    // Both groups hold a word that matches "+autobus": the earlier group wins, even
    // with the shorter word.
    news.keywords = {{{"nuovo", "auto"}, kRed}, {{"autobus", "moto"}, kBlue}};
    const std::string r = "<color=#FF0000>", b = "<color=#0000FF>", end = "</color>";
    const struct {
        const char* body;
        std::string edited;
    } cases[] = {
        {"sali +sull'autobus", "sali +sull'autobus"}, // no keyword right after the "+"
        {"+autobus!", "+" + r + "autob" + end + "us!"},
        {"+MOTO veloce", "+" + b + "moto " + end + "veloce"}, // written as the group writes it
        {"vai in +auto", "vai in +" + r + "auto" + end},      // at the end: nothing follows
        {"+auto è +moto", "+" + r + "auto " + end + "è +" + b + "moto" + end},
        {"+autoè", "+" + r + "autoè" + end}, // the following letter is kept whole
        {"1 + 1", "1 + 1"},
        {"+", "+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(news.GetEditedText(c.body), c.edited);
    }
}

TEST_F(News, TheShippedNewsLoadsAndIsWrittenOnTheBoard) {
    auto* board = eng::GameObject::create("NewsBoard");
    auto* text = board->addComponent<eng::ui::Text>();
    auto* news = board->addComponent<NewsWriter>();
    const std::filesystem::path data = std::filesystem::path(AUTOSALONE_SOURCE_DIR) / "data";
    ASSERT_EQ(news->LoadContent(data / "news.json"), "");
    news->WriteTextDown();
    const std::string shown = text->text();
    EXPECT_NE(shown.find(std::string("versione ") + game_version::kVersion + "</color>"), std::string::npos);
    EXPECT_EQ(shown.find("<game-version>"), std::string::npos);
    EXPECT_NE(shown.find("+<color=#6EDC78>Autobus:"), std::string::npos) << shown; // not "Auto" + "bus"
    EXPECT_NE(shown.find("+<color=#5AB4FF>Computer </color>"), std::string::npos);

    // A broken file leaves what was loaded.
    const auto broken =
        std::filesystem::temp_directory_path() / ("news-" + std::to_string(::getpid()) + ".json");
    for (const char* bytes :
         {"{", R"({"titolo": {"testo": "x", "colore": [1, 2], "percentualeGrandezza": 100}})",
          R"({"titolo": {"testo": "x", "colore": [1, 2, 300], "percentualeGrandezza": 1}})"}) {
        SCOPED_TRACE(bytes);
        std::ofstream(broken) << bytes;
        EXPECT_NE(news->LoadContent(broken), "");
        EXPECT_EQ(news->ComposeText(), shown);
    }
    std::filesystem::remove(broken);
    EXPECT_NE(news->LoadContent(broken), "");

    // At play time the writer goes and the board keeps its text.
    eng::Runtime::get().run(1);
    EXPECT_EQ(board->getComponent<NewsWriter>(), nullptr);
    EXPECT_EQ(text->text(), shown);
}
