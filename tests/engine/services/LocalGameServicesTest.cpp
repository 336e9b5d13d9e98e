/*
 * Runs the file-backed leaderboard and save slots against real files in a temporary folder. A
 * session must be activated and then signed in before its calls work, and results arrive through
 * callbacks that have already run when the call returns, so the tests read the captured locals
 * straight away. Sessions share nothing in memory: a second one sees the first one's scores or
 * slot only through the files, the board in its own folder and the slots in a cloud folder that
 * several sessions may use.
 */
#include "engine/services/LocalGameServices.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace eng;

namespace {

// The process id and the test's name make the path, so test processes running side by side don't
// share a folder. It has to be built inside a running test, because GoogleTest has no current test
// info outside one. Tests declare it first, so it is destroyed last, after the sessions that use
// the folder.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("gs-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Signing in comes after activate(), since it fails on a platform that isn't active. The three
// rivals, 900, 300 and 100, are the seed that the rank checks count on.
LocalGameServices signedIn(const fs::path& dir, const std::string& name, const fs::path& cloud) {
    LocalGameServices s(name, dir / "leaderboard.json", cloud,
                        {{"Rossi Auto", 900}, {"Bianchi", 300}, {"Verdi", 100}});
    s.activate();
    s.signIn(nullptr);
    return s;
}

} // namespace

TEST(LocalGameServices, SignInNeedsActivationAndAName) {
    TempDir d;
    LocalGameServices unnamed("", d.path / "lb.json", d.path / "Cloud", {});
    unnamed.activate();
    // Starts as the opposite of the expected answer, so a callback that never ran would fail the
    // check.
    bool result = true;
    unnamed.signIn([&](bool ok) { result = ok; });
    EXPECT_FALSE(result);
    LocalGameServices idle("Mario", d.path / "lb.json", d.path / "Cloud", {});
    idle.signIn([&](bool ok) { result = ok; });
    EXPECT_FALSE(result) << "not the active platform yet";
    idle.activate();
    idle.signIn([&](bool ok) { result = ok; });
    EXPECT_TRUE(result);
    EXPECT_EQ(idle.localUserName(), "Mario");
}

TEST(LocalGameServices, BoardIsSeededWithRivalsRanksThePlayerAndKeepsTheBest) {
    TempDir d;
    auto s = signedIn(d.path, "Mario", d.path / "Cloud");
    LeaderboardPage page;
    s.loadTopScores("value", 3, [&](const LeaderboardPage& p) { page = p; });
    ASSERT_EQ(page.top.size(), 3u);
    EXPECT_EQ(page.top[0].value, 900);
    EXPECT_FALSE(page.hasOwn);

    s.reportScore(500, "value", nullptr);
    s.reportScore(200, "value", nullptr); // lower: the board keeps 500
    s.loadTopScores("value", 3, [&](const LeaderboardPage& p) { page = p; });
    ASSERT_TRUE(page.hasOwn);
    EXPECT_EQ(page.own.value, 500);
    // Ranks count from 1: 500 falls between 900 and 300, giving rank 2 at index 1 of the page.
    EXPECT_EQ(page.own.rank, 2);
    EXPECT_EQ(page.top[1].userId, s.localUserId());

    std::vector<std::string> names;
    // An unknown id yields an empty name in its place, which keeps the names lined up with the ids
    // asked for.
    s.loadUserNames({page.top[0].userId, "nobody"}, [&](const std::vector<std::string>& n) { names = n; });
    EXPECT_EQ(names, (std::vector<std::string>{"Rossi Auto", ""}));

    // A second run reads the same file: the score survived.
    auto again = signedIn(d.path, "Mario", d.path / "Cloud");
    // Only one row is requested and Rossi Auto fills it, yet the player's own entry is still
    // reported beside the page.
    again.loadTopScores("value", 1, [&](const LeaderboardPage& p) { page = p; });
    EXPECT_EQ(page.own.value, 500);
    EXPECT_EQ(page.top.size(), 1u);
}

TEST(LocalGameServices, DamagedBoardIsSetAsideAndSeededAgain) {
    TempDir d;
    // The unnamed stream closes at the end of this statement, so the broken text is on disk before
    // the session reads the file.
    std::ofstream(d.path / "leaderboard.json") << "{\"boards\": [[[[";
    auto s = signedIn(d.path, "Mario", d.path / "Cloud");
    LeaderboardPage page;
    s.loadTopScores("value", 3, [&](const LeaderboardPage& p) { page = p; });
    EXPECT_EQ(page.top.size(), 3u);
    EXPECT_TRUE(fs::exists(d.path / "leaderboard.json.damaged"));
}

TEST(LocalGameServices, SlotIsSharedThroughItsFolderAndWrittenWhole) {
    TempDir d;
    const fs::path cloud = d.path / "Shared";
    auto first = signedIn(d.path / "a", "Mario", cloud);
    SlotMeta opened;
    SlotStatus st = SlotStatus::Failed;
    first.openSlot("GameCloudSave", [&](SlotStatus s, const SlotMeta* m) {
        st = s;
        if (m) opened = *m;
    });
    ASSERT_EQ(st, SlotStatus::Success);
    // A non-empty start shows that the empty result came from the callback.
    std::string read = "x";
    first.readSlot(opened, [&](SlotStatus, const std::string& b) { read = b; });
    EXPECT_EQ(read, "") << "a slot never written reads empty";
    first.commitSlot(opened, "Update of : now", "6000|1|1|||",
                     [&](SlotStatus s, const SlotMeta*) { st = s; });
    ASSERT_EQ(st, SlotStatus::Success);
    EXPECT_FALSE(fs::exists(first.slotPath("GameCloudSave").string() + ".tmp"));

    auto second = signedIn(d.path / "b", "Mario", cloud);
    second.openSlot("GameCloudSave", [&](SlotStatus, const SlotMeta* m) { opened = *m; });
    EXPECT_EQ(opened.description, "Update of : now");
    second.readSlot(opened, [&](SlotStatus, const std::string& b) { read = b; });
    EXPECT_EQ(read, "6000|1|1|||");

    // Not signed in: nothing is read or written.
    LocalGameServices out("Mario", d.path / "lb.json", cloud, {});
    // st still holds Success from the commit, so NotSignedIn can only come from this call.
    out.readSlot(opened, [&](SlotStatus s, const std::string&) { st = s; });
    EXPECT_EQ(st, SlotStatus::NotSignedIn);
}

TEST(LocalGameServices, DamagedSlotIsKeptAsideAndTheSlotStartsEmpty) {
    TempDir d;
    auto s = signedIn(d.path, "Mario", d.path / "Cloud");
    fs::create_directories(d.path / "Cloud");
    std::ofstream(s.slotPath("GameCloudSave")) << "garbage";
    SlotStatus st = SlotStatus::Failed;
    SlotMeta meta;
    s.openSlot("GameCloudSave", [&](SlotStatus x, const SlotMeta* m) {
        st = x;
        if (m) meta = *m;
    });
    ASSERT_EQ(st, SlotStatus::Success);
    std::string read = "x";
    s.readSlot(meta, [&](SlotStatus, const std::string& b) { read = b; });
    EXPECT_EQ(read, "");
    int aside = 0;
    // The name goes on after ".damaged-", so the copy is found by searching the folder for that
    // part instead of by an exact path.
    for (const auto& e : fs::directory_iterator(d.path / "Cloud"))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 1) << "the damaged copy is kept";
}

TEST(LocalGameServices, SlotNamesStayInsideTheFolder) {
    TempDir d;
    auto s = signedIn(d.path, "Mario", d.path / "Cloud");
    // The parent must be the cloud folder itself, so neither the slashes nor the ".." in the name
    // may lead elsewhere.
    EXPECT_EQ(s.slotPath("../../etc/passwd").parent_path(), d.path / "Cloud");
}
