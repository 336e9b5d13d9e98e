/*
 * Tests the save store against a real folder: finding the save at start, writing it, and what
 * happens when either fails. GetUserData starts a load that runs while the runtime steps and fills
 * the static record DataHandler::data; SaveGame takes that record back to disk. A readable
 * GameSave.json is preferred, then another readable file; unreadable ones met on the way move to
 * SavesDamaged, and if no save is found a default record is written. When a save cannot be read or
 * moved aside, data stays empty, LoadFailure() tells why and the file is not overwritten.
 */
#include "game/core/DataHandler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "game/core/RecordRepair.h"
#include "game/core/SaveCodec.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPhrase = "chiave dei test del salvataggio";

// Binary mode in both helpers keeps the bytes as they are, which the byte-for-byte comparisons
// rely on.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A fresh data folder and runtime per test; the store is made as the menu scene makes it.
class SaveStore : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        // The record is static and outlives the runtime's objects, so it needs clearing of its
        // own.
        DataHandler::ForgetRecord();
        // Process id and test name keep test processes that run side by side out of each other's
        // folders.
        root = fs::temp_directory_path() / ("autosalone-save-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Saves");
        eng::Paths::setPersistentDataPath(root);
    }
    void TearDown() override {
        eng::Runtime::reset();
        DataHandler::ForgetRecord();
        fs::remove_all(root);
    }
    DataHandler* makeStore() {
        auto* go = eng::GameObject::create("DataHandler");
        auto* d = go->addComponent<DataHandler>();
        d->hash = kPhrase;
        return d;
    }
    // Runs the load task to its end.
    DataHandler* load() {
        DataHandler* d = makeStore();
        d->GetUserData();
        // Steps until the record exists, at most 20 frames. The cap matters for loads that are
        // meant to fail: data then stays empty and the store is returned for a look at
        // LoadFailure().
        for (int i = 0; i < 20 && !DataHandler::data; ++i)
            eng::Runtime::get().step(1.0 / 60.0);
        return d;
    }
    fs::path saves() const { return root / "Saves"; }
    fs::path damaged() const { return root / "SavesDamaged"; }
    // The contents of every file moved aside, whatever its time-stamped name.
    std::vector<std::string> damagedContents() const {
        std::vector<std::string> out;
        if (fs::exists(damaged()))
            for (auto& e : fs::directory_iterator(damaged()))
                out.push_back(slurp(e.path()));
        // Directory order is unspecified and the names hold a time stamp, so sorting the contents
        // gives a stable list to compare.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(saves()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path root;
};

} // namespace

TEST_F(SaveStore, EmptyFolderCreatesDefaultSaveAtOnce) {
    load();
    ASSERT_TRUE(DataHandler::data);
    EXPECT_EQ(*DataHandler::data, GameData());
    EXPECT_EQ(names(), std::vector<std::string>{"GameSave.json"});
    const std::string text = slurp(saves() / "GameSave.json");
    // Base64 on one line: the length is a multiple of four, and neither a line break nor another
    // foreign character occurs.
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    auto back = SaveCodec::DecodeSave(text, kPhrase);
    ASSERT_TRUE(back);
    GameData expected;
    expected.savePCbackgroundPath = ""; // an unset path reads back as empty text
    EXPECT_EQ(*back, expected);
}

TEST_F(SaveStore, FolderScansFromTheLastFile) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // name, content ("@" = a readable save)
        std::vector<std::string> expectNames;
        // 6000 is the money of a default record, 4321 that of the "@" file and 1111 that of
        // gameSave, so the amount tells which file was loaded.
        int expectMoney;
        std::vector<std::string> expectDamaged; // contents moved aside, byte for byte
    };
    GameData other;
    other.moneyInWallet = 4321;
    const std::string readable = SaveCodec::EncodeSave(other, kPhrase);
    // A proper save under a different phrase: the shape is right, but kPhrase does not open it.
    const std::string otherPhrase = SaveCodec::EncodeSave(other, "another phrase");
    GameData first;
    first.moneyInWallet = 1111;
    const std::string gameSave = SaveCodec::EncodeSave(first, kPhrase);
    const std::vector<Case> cases = {
        {"random text is moved aside, then a default save",
         {{"junk.txt", "not a save at all"}},
         {"GameSave.json"},
         6000,
         {"not a save at all"}},
        {"a readable file under another name is kept and used",
         {{"Vecchio.json", "@"}},
         {"Vecchio.json"},
         4321,
         {}},
        {"another pass phrase counts as unreadable and is kept as it was",
         {{"GameSave.json", otherPhrase}},
         {"GameSave.json"},
         6000,
         {otherPhrase}},
        {"a trailing newline is no damage",
         {{"GameSave.json", readable + "\n"}},
         {"GameSave.json"},
         4321,
         {}},
        {"GameSave.json wins over any other readable file, and nothing else is touched",
         {{"a.json", "@"}, {"GameSave.json", gameSave}, {"z.json", "@"}, {"a.txt", "appunti"}},
         {"GameSave.json", "a.json", "a.txt", "z.json"},
         1111,
         {}},
        {"a damaged GameSave.json goes aside, then the scan finds the other save",
         {{"GameSave.json", "rotto"}, {"Vecchio.json", "@"}},
         {"Vecchio.json"},
         4321,
         {"rotto"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case an empty folder and no record. With the record of the case before still
        // in place, load() would stop without a single frame and the case would check old data.
        TearDown();
        SetUp();
        for (auto& [name, content] : c.files)
            put(saves() / name, content == "@" ? readable : content);
        DataHandler* d = load();
        ASSERT_TRUE(DataHandler::data);
        EXPECT_TRUE(d->LoadFailure().empty()) << d->LoadFailure();
        EXPECT_EQ(names(), c.expectNames);
        EXPECT_EQ(DataHandler::data->moneyInWallet, c.expectMoney);
        EXPECT_EQ(damagedContents(), c.expectDamaged);
    }
}

TEST_F(SaveStore, ReadableFirstUnreadableLastKeepsTheReadable) {
    GameData other;
    other.moneyInWallet = 777;
    put(saves() / "a.json", SaveCodec::EncodeSave(other, kPhrase));
    put(saves() / "b.json", "garbage");
    // Which one the listing puts last is the file system's business; both orders
    // must end with the readable file kept and in use.
    DataHandler* d = load();
    ASSERT_TRUE(DataHandler::data);
    EXPECT_EQ(DataHandler::data->moneyInWallet, 777);
    // The unreadable one was met first (moved aside) or never reached (left).
    const std::vector<std::string> left = names();
    EXPECT_TRUE(left == std::vector<std::string>{"a.json"} ||
                (left == std::vector<std::string>{"a.json", "b.json"}));
    // Both files must be accounted for: either one moved and one left, or none moved and two left.
    EXPECT_EQ(damagedContents().size() + left.size(), 2u);
    DataHandler::data->moneyInWallet = 778;
    d->SaveGame();
    // Saving goes back to the file that was loaded, here a.json, and does not start a
    // GameSave.json beside it.
    EXPECT_EQ(SaveCodec::DecodeSave(slurp(saves() / "a.json"), kPhrase)->moneyInWallet, 778);
    EXPECT_FALSE(fs::exists(saves() / "GameSave.json"));
}

TEST_F(SaveStore, SaveBeforeTheRecordExistsWritesNothing) {
    DataHandler* d = makeStore();
    // GetUserData was not called, so there is no record yet; writing here could replace a real
    // save with nothing.
    d->SaveGame();
    EXPECT_TRUE(names().empty());
}

TEST_F(SaveStore, GameSaveDecryptsWithOpenssl) {
    load();
    DataHandler::data->moneyInWallet = 123456;
    DataHandler::SINGLETON->SaveGame();
    const fs::path out = root / "plain.json";
    // Decodes the save without the game's own code. The key is the MD5 digest of the phrase, 32
    // hex digits or 16 bytes, which des-ede takes as two DES keys; -a -A reads Base64 in one line.
    // printf adds no newline, which would change the digest.
    const std::string cmd =
        "key=$(printf '%s' '" + std::string(kPhrase) +
        "' | openssl dgst -md5 -r | cut -c1-32) && openssl enc -d -des-ede -K $key -nosalt -a -A -in '" +
        (saves() / "GameSave.json").string() + "' -out '" + out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string json = slurp(out);
    EXPECT_EQ(json.rfind("{\"moneyInWallet\":123456,", 0), 0u) << json;
}

TEST_F(SaveStore, FailedWriteKeepsThePreviousSaveAndLogs) {
    DataHandler* d = load();
    const std::string before = slurp(saves() / "GameSave.json");
    // The temporary folder cannot be made: a plain file sits where it would go.
    fs::remove_all(root / "SavesTmp");
    put(root / "SavesTmp", "in the way");
    std::vector<std::string> errors;
    eng::setLogSink([&](eng::LogLevel l, std::string_view t) {
        if (l == eng::LogLevel::Error) errors.emplace_back(t);
    });
    DataHandler::data->moneyInWallet = 1;
    d->SaveGame();
    eng::setLogSink(nullptr);
    EXPECT_EQ(slurp(saves() / "GameSave.json"), before);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("the previous save is kept"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find(kPhrase), std::string::npos); // the pass phrase is never logged
    // A failed save must clear the busy flag too, or the store would seem to be saving for good.
    EXPECT_FALSE(d->IsSaving());
}

TEST_F(SaveStore, PlayerHearsOfFailingSavesOncePerRunOfFailures) {
    DataHandler* d = load();
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    auto breakFolder = [&] { // a plain file in place of the save folder: no save can be written
        fs::remove_all(saves());
        put(saves(), "in the way");
    };
    int raised = 0;
    // Added after the load, so it counts the notices of this test's own failures. The lambda
    // refers to a local, which is why removeAll is called at the end.
    DataHandler::OnNotice.add(this, 1, [&] { ++raised; });
    // Empties whatever the load may have left, so the next call returns news from the failed saves
    // alone.
    d->TakeNotices();
    breakFolder();
    d->SaveGame();
    std::vector<std::string> told = d->TakeNotices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("salvare"), std::string::npos) << told[0];
    d->SaveGame();
    d->SaveGame();
    EXPECT_TRUE(d->TakeNotices().empty()); // the same run of failures
    fs::remove(saves());
    fs::create_directories(saves());
    d->SaveGame(); // works again: the next failure is news
    breakFolder();
    d->SaveGame();
    eng::setLogSink(nullptr);
    EXPECT_EQ(d->TakeNotices().size(), 1u);
    // One for the first failure, none for the two repeats, one for the failure after a save that
    // worked.
    EXPECT_EQ(raised, 2);
    DataHandler::OnNotice.removeAll(this);
}

TEST_F(SaveStore, FirstSaveThatFailsDoesNotClaimAPreviousOne) {
    // A plain file where the save folder belongs: nothing to read, nothing to keep.
    fs::remove_all(saves());
    put(saves(), "in the way");
    std::vector<std::string> errors;
    eng::setLogSink([&](eng::LogLevel l, std::string_view t) {
        if (l == eng::LogLevel::Error) errors.emplace_back(t);
    });
    DataHandler* d = load();
    eng::setLogSink(nullptr);
    ASSERT_TRUE(DataHandler::data); // play goes on
    EXPECT_TRUE(d->LoadFailure().empty());
    ASSERT_FALSE(errors.empty());
    // The load may log other errors first, so the last one is checked, from the attempt to write
    // the default save.
    EXPECT_NE(errors.back().find("game not saved: "), std::string::npos) << errors.back();
    EXPECT_EQ(errors.back().find("previous save"), std::string::npos);
    EXPECT_EQ(slurp(saves()), "in the way");
}

TEST_F(SaveStore, ASaveThatCannotBeReadStopsTheLoadAndTouchesNothing) {
    // Tests run as root, where permissions do not stop a read: a folder in the
    // save's place fails the read the same way.
    fs::create_directories(saves() / "GameSave.json");
    put(saves() / "a.txt", "appunti");
    put(saves() / "b.json", "rotto");
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    DataHandler* d = load();
    eng::setLogSink(nullptr);
    EXPECT_FALSE(DataHandler::data);
    EXPECT_NE(d->LoadFailure().find((saves() / "GameSave.json").string()), std::string::npos)
        << d->LoadFailure();
    EXPECT_NE(d->LoadFailure().find("folder"), std::string::npos) << d->LoadFailure();
    // A normal scan could move b.json aside; it stays, because the failed read of GameSave.json
    // ends the load before other files are touched.
    EXPECT_EQ(names(), (std::vector<std::string>{"GameSave.json", "a.txt", "b.json"}));
    EXPECT_EQ(slurp(saves() / "b.json"), "rotto");
    EXPECT_FALSE(fs::exists(damaged()));
    d->SaveGame(); // and nothing is written over it later
    EXPECT_TRUE(fs::is_directory(saves() / "GameSave.json"));
}

TEST_F(SaveStore, AFileTooLargeToBeASaveIsMovedAsideUnread) {
    { std::ofstream big(saves() / "GameSave.json", std::ios::binary); }
    // Sparse: 17 MiB on paper, nothing on the disk.
    fs::resize_file(saves() / "GameSave.json", DataHandler::kMaxSaveBytes + 1);
    load();
    ASSERT_TRUE(DataHandler::data);
    EXPECT_EQ(DataHandler::data->moneyInWallet, 6000);
    ASSERT_TRUE(fs::exists(damaged()));
    const auto moved = fs::directory_iterator(damaged())->path();
    // One byte over the limit is enough to have the file put aside, and the unchanged size shows
    // it was moved whole.
    EXPECT_EQ(fs::file_size(moved), DataHandler::kMaxSaveBytes + 1);
    EXPECT_EQ(moved.filename().string().rfind("GameSave.json.", 0), 0u) << moved; // name and time stamp
}

TEST_F(SaveStore, WithoutAPlaceForDamagedFilesTheSaveStaysWhereItIs) {
    put(saves() / "GameSave.json", "rotto");
    put(damaged(), "a file where the folder should be");
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    DataHandler* d = load();
    eng::setLogSink(nullptr);
    // With no way to set the damaged file aside, a default record would later be saved over it, so
    // the load fails instead.
    EXPECT_FALSE(DataHandler::data);
    EXPECT_FALSE(d->LoadFailure().empty());
    EXPECT_EQ(slurp(saves() / "GameSave.json"), "rotto"); // never overwritten by a fresh record
}

TEST_F(SaveStore, WithoutAPassPhraseNoSaveIsTouched) {
    const std::string text = SaveCodec::EncodeSave(GameData(), kPhrase);
    put(saves() / "GameSave.json", text);
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    DataHandler* d = makeStore();
    // load() cannot serve here, as it makes its own store with the phrase set.
    d->hash.clear();
    d->GetUserData();
    eng::Runtime::get().run(5);
    eng::setLogSink(nullptr);
    EXPECT_FALSE(DataHandler::data);
    EXPECT_NE(d->LoadFailure().find("pass phrase"), std::string::npos);
    EXPECT_EQ(slurp(saves() / "GameSave.json"), text);
    // Without a phrase even a good save cannot be decoded; it must not be taken for a damaged one
    // and moved.
    EXPECT_FALSE(fs::exists(damaged()));
}

TEST_F(SaveStore, MovedAsideFilesAreToldToThePlayerOnce) {
    put(saves() / "a.txt", "appunti");
    put(saves() / "b.txt", "altri appunti");
    DataHandler* d = load();
    const std::vector<std::string> told = d->TakeNotices();
    // Two files moved in one load give one notice with the count, and taking it empties the list.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("2 file"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("SavesDamaged"), std::string::npos);
    EXPECT_NE(told[0].find("nuova partita"), std::string::npos);
    EXPECT_TRUE(d->TakeNotices().empty());
}

TEST_F(SaveStore, AnOverlongStoredMarketIsTrimmedOnLoad) {
    GameData stored;
    for (int i = 0; i < 20000; ++i)
        stored.usedCarsInShop.emplace_back(1, 1000, 5000, 50, 25, CarColor{});
    // An owned car with -5 km and a price of -9000: repair raises the price to 0 but does not drop
    // the car, unlike the surplus in the market.
    stored.carsInInventory.emplace_back(1, -5, -9000, 50, 25, CarColor{});
    put(saves() / "GameSave.json", SaveCodec::EncodeSave(stored, kPhrase));
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    load();
    eng::setLogSink(nullptr);
    ASSERT_TRUE(DataHandler::data);
    EXPECT_EQ(DataHandler::data->usedCarsInShop.size(), RecordRepair::kMarketCapacity);
    ASSERT_EQ(DataHandler::data->carsInInventory.size(), 1u); // owned cars are kept
    EXPECT_EQ(DataHandler::data->carsInInventory[0].price, 0);
}

TEST_F(SaveStore, SaveCutShortByAFullDiskKeepsThePreviousSave) {
    load();
    for (int i = 0; i < 2000; ++i)
        DataHandler::data->carsInInventory.emplace_back(i, i * 10, 5000 + i, 50, 25, CarColor{});
    DataHandler::SINGLETON->SaveGame();
    const std::string before = slurp(saves() / "GameSave.json");
    // In a child process the file size limit stands in for a full disk: the
    // write stops half-way, as it would when the device runs out of space.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // SIGXFSZ is ignored so that the write over the limit returns an error to SaveGame; by default
    // the signal would end the child. _exit leaves without running the fixture's TearDown or the
    // rest of the tests a second time.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Half the size of the old save. The new record holds one car more, so its text is bound
        // to hit the limit.
        rlimit limit{static_cast<rlim_t>(before.size() / 2), static_cast<rlim_t>(before.size() / 2)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        eng::setLogSink([](eng::LogLevel, std::string_view) {});
        DataHandler::data->carsInInventory.emplace_back(9999, 1, 1, 1, 1, CarColor{});
        DataHandler::SINGLETON->SaveGame();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // True if the child ended through _exit; a crash or signal in SaveGame shows up here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(slurp(saves() / "GameSave.json"), before);
    auto back = SaveCodec::DecodeSave(slurp(saves() / "GameSave.json"), kPhrase);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->carsInInventory.size(), 2000u);
    EXPECT_EQ(names(), std::vector<std::string>{"GameSave.json"}); // nothing left over in the save folder
}

TEST_F(SaveStore, SecondStoreDestroysItselfAndRecordSurvivesSceneLoads) {
    DataHandler* first = load();
    // A Ref turns false once its object is destroyed, where a plain pointer would dangle.
    eng::Ref<DataHandler> second(makeStore());
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_FALSE(second);
    EXPECT_EQ(DataHandler::SINGLETON, first);
    eng::SceneManager::registerScene(2, "Game", [](eng::SceneBuild&) {});
    eng::SceneManager::loadScene(2);
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_EQ(DataHandler::SINGLETON, first);
    EXPECT_TRUE(DataHandler::data);
}

TEST_F(SaveStore, RemovingAnExposedCarRaisesCarSoldOneFrameLater) {
    load();
    int sold = 0;
    int owner = 0;
    DataHandler::OnCarSold.add(&owner, 1, [&] { ++sold; });
    DataHandler::data->carsOnExposure.emplace_back(1, 0, 100, 50, 25, CarColor{});
    // Removing the car does not call the handlers itself; the event comes with the next frame, so
    // sold is still 0 right after.
    DataHandler::data->RemoveCarFromCarsOnExposureAt(size_t{0});
    EXPECT_EQ(sold, 0);
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_EQ(sold, 1);
}
