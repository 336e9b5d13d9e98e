/*
 * Runs the network component's coroutines inside a small engine scene and checks what they leave
 * behind. A fake network answers the version page and the permission request, so no test leaves
 * the machine; pictures are real files in a temporary folder. Most tests set the page or a file,
 * start a coroutine, step frames, then read the results the fixture has gathered: messages queued
 * on the panel, pictures or errors raised by the component, and ban lists. Nothing advances unless
 * frames are run, so the frame counts must cover the reply delay that a test asks for. The fixture
 * resets the engine and the saved record around each test, and the tests that loop over scene
 * setups repeat this by hand.
 */
#include "engine/audio/AudioSource.h"
#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/content/Canvas2D.h"
#include "game/content/PngWrite.h"
#include "game/content/SoundBank.h"
#include "game/core/DataHandler.h"
#include "game/core/MessageHandler.h"
#include "game/core/SoundHandler.h"
#include "game/dealership/SpecialDropHandler.h"
#include "game/online/FilePicker.h"
#include "game/online/InternetHandler.h"
#include "tests/game/online/FakeNetwork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Cuts the page into pieces: piece 0 is free text, piece 1 the version, piece 2 the ban list, and
// later pieces are ignored. The sign takes several bytes in UTF-8, hence a string and not a single
// char.
const std::string M = "\u24e5"; // the version page's marker
// The user-facing texts are compared in full, so changing one character in the component's wording
// fails the tests that expect it.
const std::string kPermission =
    "All'applicazione non e' concesso navigare le tue cartelle, abilita i permessi "
    "necessari nelle impostazioni del gioco.";
const std::string kPickerError = "Errore nella selezione di un'immagine tramite il navigatore di files!";
const std::string kWrongType = "Scegli un'immagine di tipo PNG o JPG!";

/// The version page behind the fake network: answers `text` (nullopt: fails) after `delayFrames` polls.
struct FakePage {
    // Starts as nullopt, so a test that sets no text gets a failing page.
    std::optional<std::string> text;
    int delayFrames = 0;
    int requests = 0;
    std::string url;

    std::shared_ptr<FakeReply> Start(const std::string& u) {
        // Counted before the reply is chosen, so failed requests count too; the retry test relies
        // on this.
        ++requests;
        url = u;
        if (text) return FakeNetwork::Page(*text, delayFrames);
        // A reply that is given a delay but no text stands for the failure, so a failing page also
        // keeps the caller waiting for `delayFrames` polls.
        auto failed = std::make_shared<FakeReply>();
        failed->delayPolls = delayFrames;
        return failed;
    }
};

// One raise of OnTextureGot. The tests expect either a picture or an error text, and the shared
// pointer keeps the picture alive for checks made after the event.
struct TextureGot {
    std::shared_ptr<const InternetHandler::Picture> picture;
    std::optional<std::string> error;
};

// Writes a plain picture in which all four channels are 200, since the tests look at size and
// name, not at content. A 12 by 7 picture needs 12 * 7 * 4 = 336 bytes. A failed ASSERT here
// leaves this helper only; the calling test carries on.
void writePng(const fs::path& p, int w, int h) {
    Image2D img;
    img.width = w;
    img.height = h;
    img.rgba.assign(static_cast<size_t>(w * h * 4), 200);
    ASSERT_TRUE(WritePng(img, p.string()));
}

// A game scene reduced to the network component, the screen-space panel on the
// reward wheel's object and the sound desk. The panel is held in the player's
// look-at-dealership pause, so every message sent waits in its queue (and its
// own type sound waits too): the tests read what was sent and hear only the
// sounds the component plays itself.
class WebTest : public ::testing::Test {
  protected:
    FakePage page;
    std::shared_ptr<FakeNetwork> network;
    // These three point into the scene and are stale after Runtime::reset until SetUp fills them
    // again, so a test that rebuilds the scene must not keep its own copies.
    InternetHandler* net = nullptr;
    MessageHandler* panel = nullptr;
    SoundHandler* sound = nullptr;
    std::vector<TextureGot> textures;
    std::vector<std::vector<std::string>> bans;
    fs::path dir;

    // The component gets its fake network, clock mode and addresses before the first frame runs,
    // so no frame sees it with its defaults. The panel lookup comes last, once the wheel's object
    // has been through a frame.
    void SetUp() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        page = FakePage{};
        textures.clear();
        bans.clear();
        network = std::make_shared<FakeNetwork>();
        // Only the version page answers; time requests fail.
        network->answer = [this](const std::string& u) {
            // `net` is read when a request arrives, not when the lambda is made; it is assigned
            // further down, before any frame can send a request.
            return u == net->versionPage ? page.Start(u) : nullptr;
        };

        // Process id plus test name keeps test processes running side by side out of each other's
        // folders. Leftovers under the same name are removed before use.
        dir = fs::temp_directory_path() / ("autosalone-web-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);

        auto* drop = eng::GameObject::create("SpecialDrop");
        drop->addComponent<SpecialDropHandler>();
        panel = drop->addComponent<MessageHandler>();
        struct Always final : MessageHold {
            bool Holding() const override { return true; }
        };
        panel->hold = std::make_shared<Always>();
        panel->panelAnimator = drop->addComponent<eng::Animator>();
        sound = eng::GameObject::create("Sound")->addComponent<SoundHandler>();
        SoundBank::get().applyTo(*sound);
        net = eng::GameObject::create("Net")->addComponent<InternetHandler>();
        net->UseNetwork(network);
        net->clockMode = InternetHandler::ClockMode::Network;
        net->timeServers = {"http://time.test/"};
        net->versionPage = "http://version.test/page.txt";
        net->OnTextureGot.add(
            this, 1, [this](std::shared_ptr<const InternetHandler::Picture> p, std::optional<std::string> e) {
                textures.push_back({p, e});
            });
        // The list arrives by reference, so it is copied here to stay readable after the event has
        // returned.
        net->OnBannedPlayerGot.add(this, 1, [this](const std::vector<std::string>& b) { bans.push_back(b); });
        frames(1);
        net->GetScreenSpaceMessageHandler();
    }
    // Some tests also call this in a loop, and must then call SetUp before touching the scene. The
    // runtime is reset before the folder goes, and removing a folder that is already gone does no
    // harm.
    void TearDown() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        fs::remove_all(dir);
    }

    void frames(int n) { eng::Runtime::get().run(n, 1.0 / 60.0); }
    /// Steps frames (giving the picture loader's thread time) until `done` or a bound.
    template <class F> void framesUntil(F done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    /// Runs a picture load until it raised OnTextureGot (or gave up).
    void loadPicture(const std::string& path, bool savePath) {
        net->startCoroutine(net->GetTexture(path, savePath));
        framesUntil([this] { return !textures.empty(); });
        frames(2); // the task's own last steps
    }
    const std::vector<std::string>& sent() const { return panel->messaggiInCoda; }
    bool warningPlaying() const { return sound->gameSource->isPlaying(); }
};

} // namespace

TEST_F(WebTest, PanelIsTheOneOnTheRewardWheelsObject) {
    EXPECT_EQ(net->screenSpaceMessageHandler.get(), panel);
    eng::destroy(SpecialDropHandler::SINGLETON->gameObject());
    // The object is gone only after a frame has passed, so the second lookup must wait for it.
    frames(1);
    net->GetScreenSpaceMessageHandler();
    EXPECT_FALSE(net->screenSpaceMessageHandler);
    net->NotifyUserAboutError(); // no panel: nothing to tell, nothing breaks
}

TEST_F(WebTest, SecondRewardWheelDestroysItsObject) {
    // A Ref turns false when its object is destroyed, which is what the test checks; a raw pointer
    // would be left dangling.
    eng::Ref<eng::GameObject> second = eng::GameObject::create("Second");
    second->addComponent<SpecialDropHandler>();
    frames(1);
    EXPECT_FALSE(second);
    ASSERT_TRUE(SpecialDropHandler::SINGLETON);
    EXPECT_EQ(SpecialDropHandler::SINGLETON->gameObject()->name(), "SpecialDrop");
}

TEST_F(WebTest, VersionNumbersAreReadAsDecimals) {
    // The accepted form is digits, optionally followed by dots with digits after each, with blanks
    // and line ends around it dropped. Only the first two groups make the value, so "0.1.0" reads
    // as 0.1, yet later groups must still be digits: "1.6.x" is refused as a whole.
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"1.6", 1.6f},          {"0.1.0", 0.1f},      {" 2.05\r\n", 2.05f},       {"3", 3.0f},
        {"1.10", 1.1f},         {"", std::nullopt},   {"v1.6", std::nullopt},     {"1,6", std::nullopt},
        {"1.", std::nullopt},   {".5", std::nullopt}, {"1.6 beta", std::nullopt}, {"1.6.x", std::nullopt},
        {"-1.6", std::nullopt}, {"1e9", std::nullopt}};
    for (auto [text, value] : cases) {
        SCOPED_TRACE(text);
        const std::optional<float> got = InternetHandler::ReadVersionNumber(text);
        // Must be an ASSERT, because `*got` below is read on the strength of `value` alone.
        ASSERT_EQ(got.has_value(), value.has_value());
        if (value) {
            EXPECT_FLOAT_EQ(*got, *value);
        }
    }
}

TEST_F(WebTest, NewerVersionIsAnnouncedWithTheWarningSound) {
    struct Case {
        const char* build;
        std::string piece;
        bool announced;
    } cases[] = {
        {"1.5", "1.6", true},    {"1.6", "1.6", false},  {"1.6", "1.5", false}, {"0.1.0", "0.2", true},
        {"0.1.0", "0.1", false}, {"1.5", "1.10", false}, // a decimal: 1.10 is 1.1, older than 1.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.build) + " vs " + c.piece);
        // A fresh scene per case empties the queue, silences the sound and forgets the version
        // learned in the case before.
        TearDown();
        SetUp();
        net->gameVersion = c.build;
        // Piece 1 is the version under test. The greeting, ban list and closing text around it
        // must not disturb the comparison.
        page.text = "Autosalone " + M + c.piece + M + "Banned:abc;def" + M + " fine";
        page.delayFrames = 2;
        net->startCoroutine(net->GetGameVersion());
        frames(5);
        // Shows that the page really was asked for, so silence in the cases without an
        // announcement comes from the comparison and not from a request that was never made.
        EXPECT_EQ(page.url, net->versionPage);
        if (c.announced) {
            ASSERT_EQ(sent().size(), 1u);
            // The message quotes the piece as the page wrote it, not the parsed number.
            EXPECT_EQ(sent()[0], "E' uscita una nuova versione di gioco (v" + c.piece + ")");
            // Sender, type and visible time sit in queues parallel to the texts, so index 0 in
            // each belongs to the same message.
            EXPECT_EQ(panel->mittentiInCoda[0], MittenteMessaggio::Aggiornamento);
            EXPECT_EQ(panel->tipiDiMessaggiInCoda[0], TipiDiMessaggio::Avviso);
            EXPECT_EQ(panel->tempoVisibileMessaggiInCoda[0], 6);
            EXPECT_TRUE(warningPlaying());
        } else {
            EXPECT_TRUE(sent().empty());
            EXPECT_FALSE(warningPlaying());
        }
    }
}

TEST_F(WebTest, ClockStartsTheVersionCheckUntilAVersionIsKnown) {
    net->Inizialize(kNullDateTime);
    page.text = std::nullopt; // the page fails: the next wait for the time tries again
    // Asking for the remaining time is what triggers the version check. Requests go 1 and 2 while
    // the page fails, 3 when it answers, and the two calls after that add none.
    net->GetRemainingTimeForShopRefresh();
    frames(2);
    net->GetRemainingTimeForShopRefresh();
    frames(2);
    EXPECT_EQ(page.requests, 2);

    // The page opens with the marker, so piece 0 is empty and the version is still piece 1.
    page.text = M + "0.1" + M + "Banned:" + M;
    net->GetRemainingTimeForShopRefresh();
    frames(2);
    net->GetRemainingTimeForShopRefresh();
    net->GetRemainingTimeForShopRefresh();
    frames(2);
    EXPECT_EQ(page.requests, 3) << "a known version is not asked for again";
    EXPECT_TRUE(sent().empty()) << "0.1 is this build's own version";

    network->reachable = false;
    net->GetRemainingTimeForShopRefresh();
    EXPECT_EQ(page.requests, 3);
}

TEST_F(WebTest, BanListPieces) {
    // The piece is cut at ":" and the second part is split at ";", keeping empty names. "a;;b;"
    // gives four entries, and "Banned:" gives a list with one empty name rather than an empty
    // list. Whatever follows a second ":" is dropped.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Banned:abc;def", {"abc", "def"}},
        {"Banned:", {""}},
        {"Banned:abc:xyz", {"abc"}},
        {"Banned:a;;b;", {"a", "", "b", ""}},
    };
    for (const auto& [piece, expected] : cases) {
        SCOPED_TRACE(piece);
        // Cleared per case, so the size check below proves exactly one raise for this page.
        bans.clear();
        page.text = "x" + M + "1.0" + M + piece + M + "ignored" + M + "also ignored";
        page.delayFrames = 1;
        net->startCoroutine(net->GetBannedPlayers());
        frames(4);
        ASSERT_EQ(bans.size(), 1u);
        EXPECT_EQ(bans[0], expected);
    }
}

TEST_F(WebTest, PagesWithoutTheMarkersEndWithoutEffect) {
    // Set far below 9.9, so a page whose number was wrongly accepted would show up as an
    // announcement.
    net->gameVersion = "0.1.0";
    const std::optional<std::string> pages[] = {
        std::nullopt,                     // the request failed
        "",                               // an empty page
        "9.9 Banned:abc",                 // no markers at all
        M + "abc" + M + "Banned abc" + M, // markers, but no number and no ":"
        "<html>" + M + "9.9</html>",      // one marker: no ban piece; "9.9</html>" is no version
    };
    for (const auto& text : pages) {
        SCOPED_TRACE(text.value_or("(failed)"));
        page.text = text;
        net->startCoroutine(net->GetGameVersion());
        net->startCoroutine(net->GetBannedPlayers());
        frames(3);
        // The ban event is not raised at all here, unlike a page with a bare "Banned:", which
        // raises a list holding one empty name.
        EXPECT_TRUE(bans.empty());
        EXPECT_TRUE(sent().empty());
        EXPECT_FALSE(warningPlaying());
    }
}

TEST_F(WebTest, GoodPictureIsDeliveredNamedAndItsPathSaved) {
    // Points the save folder into the test's own directory before the store loads, so that the
    // user's real record is neither read nor overwritten and TearDown removes the file.
    eng::Paths::setPersistentDataPath(dir / "data");
    auto* store = eng::GameObject::create("Store")->addComponent<DataHandler>();
    store->hash = "chiave dei test";
    store->GetUserData();
    frames(3);
    ASSERT_TRUE(DataHandler::data);

    const fs::path png = dir / "sfondo.png";
    // Width and height differ so that swapping them would be noticed.
    writePng(png, 12, 7);
    loadPicture(png.string(), false);
    ASSERT_EQ(textures.size(), 1u);
    ASSERT_TRUE(textures[0].picture);
    EXPECT_EQ(textures[0].picture->name, "sfondo.png");
    EXPECT_EQ(textures[0].picture->texture->width(), 12);
    EXPECT_EQ(textures[0].picture->texture->height(), 7);
    EXPECT_EQ(textures[0].error, std::nullopt);
    EXPECT_EQ(DataHandler::data->savePCbackgroundPath, std::nullopt) << "savePath false keeps the record";

    textures.clear();
    loadPicture(png.string(), true);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_TRUE(textures[0].picture);
    EXPECT_EQ(DataHandler::data->savePCbackgroundPath, png.string());
    // Read back through the store, because the record in memory alone would not show that a save
    // took place.
    const std::optional<GameData> saved = store->LoadGame();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->savePCbackgroundPath, png.string()) << "the record is saved";
}

TEST_F(WebTest, RefusedAndFailedPictures) {
    // A bare record is enough here: it lets the loop check that a refused picture leaves the path
    // unset although saving was requested.
    DataHandler::data = std::make_unique<GameData>();
    writePng(dir / "photo.PNG", 4, 4);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load starts.
    std::ofstream(dir / "broken.png") << "not a picture at all";
    const std::pair<std::string, std::string> cases[] = {
        {"photo.PNG", kWrongType}, // loads, but the extension is compared exactly
        {"missing.png", "Errore nella selezione dello sfondo: ConnectionError errore 0"},
        {"broken.png", "Errore nella selezione dello sfondo: DataProcessingError errore 0"},
        {"", "Errore nella selezione dello sfondo: ConnectionError errore 0"}, // the folder itself
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        textures.clear();
        // Joining the folder with an empty name gives the folder's path with a trailing separator,
        // not an empty string. An empty path would open the picker instead.
        loadPicture((dir / name).string(), true);
        ASSERT_EQ(textures.size(), 1u);
        EXPECT_FALSE(textures[0].picture);
        EXPECT_EQ(textures[0].error, message);
        EXPECT_EQ(DataHandler::data->savePCbackgroundPath, std::nullopt);
    }
}

TEST_F(WebTest, PickerChoiceIsLoadedAndSaved) {
    DataHandler::data = std::make_unique<GameData>();
    fs::create_directories(dir / "Foto");
    writePng(dir / "Foto" / "mare.png", 6, 6);
    std::ofstream(dir / "Foto" / "note.txt") << "x";
    const char* oldHome = std::getenv("HOME");
    // Copied, since setenv may invalidate the text that getenv returned. Afterwards `oldHome` is
    // used only to tell a variable that was unset from one that was empty.
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", dir.c_str(), 1);

    net->startCoroutine(net->GetTexture("", true));
    frames(1);
    FilePicker* picker = eng::Runtime::get().findObjectOfType<FilePicker>();
    // HOME belongs to the whole process, so it is restored once the picker has opened and before
    // the first ASSERT, which could leave the test early.
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->titleText->text(), "Scegli un'immagine a piacere");
    EXPECT_EQ(picker->CurrentFolder(), dir) << "starts in the home folder";
    const FilePicker::Options& o = picker->GetOptions();
    ASSERT_EQ(o.filters.size(), 1u);
    EXPECT_EQ(o.filters[0].name, "Immagini");
    EXPECT_EQ(o.filters[0].extensions, (std::vector<std::string>{".jpg", ".png"}));
    EXPECT_FALSE(o.showAllFilesFilter);
    EXPECT_FALSE(o.allowMultiSelection);
    EXPECT_EQ(o.loadButtonText, "Load") << "the confirm button as the picture dialog names it";

    // The sole entry is the folder Foto. Choosing it enters the folder, while choosing the picture
    // inside only selects it; the load button then confirms.
    ASSERT_EQ(picker->Entries().size(), 1u);
    picker->Choose(0); // into Foto
    ASSERT_EQ(picker->Entries().size(), 1u) << "note.txt is filtered out";
    picker->Choose(0);
    picker->loadButton->onClick.invoke();
    framesUntil([this] { return !textures.empty(); });
    frames(2);
    ASSERT_EQ(textures.size(), 1u);
    ASSERT_TRUE(textures[0].picture);
    EXPECT_EQ(textures[0].picture->name, "mare.png");
    EXPECT_EQ(DataHandler::data->savePCbackgroundPath, (dir / "Foto" / "mare.png").string());
    EXPECT_EQ(eng::Runtime::get().findObjectOfType<FilePicker>(), nullptr) << "the panel closed";
}

TEST_F(WebTest, CancelledPickerStoresNothing) {
    DataHandler::data = std::make_unique<GameData>();
    net->startCoroutine(net->GetTexture("", true));
    frames(1);
    FilePicker* picker = eng::Runtime::get().findObjectOfType<FilePicker>();
    ASSERT_NE(picker, nullptr);
    picker->cancelButton->onClick.invoke();
    frames(3);
    // Cancelling still raises the event once, with an error and no picture, so listeners learn
    // that the choice has ended.
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_FALSE(textures[0].picture);
    EXPECT_EQ(textures[0].error, kPickerError);
    EXPECT_EQ(DataHandler::data->savePCbackgroundPath, std::nullopt);
}

TEST_F(WebTest, StoragePermission) {
    using P = InternetHandler::StoragePermission;
    // `first` is the state found at the start and `afterAsking` the state once the user has
    // answered. Still being at ShouldAsk after the answer counts as a refusal.
    struct Case {
        const char* name;
        P first;
        P afterAsking;
        bool pickerOpens;
    } cases[] = {
        {"granted", P::Granted, P::Granted, true},
        {"denied", P::Denied, P::Denied, false},
        {"asked and granted", P::ShouldAsk, P::Granted, true},
        {"asked and refused", P::ShouldAsk, P::Denied, false},
        {"asked and asked again", P::ShouldAsk, P::ShouldAsk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        bool asked = false, answered = false;
        int pickers = 0;
        network->permission = c.first;
        network->askPermission = [&] {
            asked = true;
            // The returned function is polled until it gives true. The new permission is stored
            // just before that, so the component finds it when it looks again. The captured flags
            // live for one pass of the loop.
            return std::function<bool()>([&] {
                if (answered) network->permission = c.afterAsking;
                return answered;
            });
        };
        network->picker = [&](const FilePicker::Options&) {
            ++pickers;
            // A finished result with nothing chosen acts like a cancelled dialog, which is why the
            // granted cases end with the picker error rather than a picture.
            auto cancelled = std::make_shared<FilePicker::Result>();
            cancelled->done = true;
            return cancelled;
        };
        net->startCoroutine(net->GetTexture("", true));
        frames(3);
        EXPECT_EQ(asked, c.first == P::ShouldAsk);
        if (asked) {
            EXPECT_EQ(pickers, 0) << "waits for the answer";
            answered = true;
            frames(3);
        }
        EXPECT_EQ(pickers, c.pickerOpens ? 1 : 0);
        if (c.pickerOpens) {
            EXPECT_TRUE(sent().empty());
            ASSERT_EQ(textures.size(), 1u);
            EXPECT_EQ(textures[0].error, kPickerError);
        } else {
            // A refusal reaches the player as a panel message only; OnTextureGot stays silent, so
            // code waiting for that event hears nothing.
            EXPECT_TRUE(textures.empty()) << "nothing is raised";
            ASSERT_EQ(sent().size(), 1u);
            EXPECT_EQ(sent()[0], kPermission);
            EXPECT_EQ(panel->mittentiInCoda[0], MittenteMessaggio::Banca);
            EXPECT_EQ(panel->tipiDiMessaggiInCoda[0], TipiDiMessaggio::Errore);
            EXPECT_EQ(panel->tempoVisibileMessaggiInCoda[0], 4);
        }
    }
}
