/*
 * Checks the file picker against a small folder tree that SetUp builds on disk for each test and
 * TearDown deletes. Static ListFolder calls test filtering and order on their own. The other tests
 * open a picker through open(), drive it with Choose, GoUp and the load button's click event, and
 * read back the rows, the selection and the outcome. The runtime is reset before and after each
 * test, so no picker outlives the one that opened it.
 */
#include "game/online/FilePicker.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The filter extensions are in lower case, while the tree also holds a.JPG and photo.PNG, so a
// match has to ignore letter case.
const std::vector<FilePicker::Filter> kImages = {{"Immagini", {".jpg", ".png"}}};

std::vector<std::string> names(const std::vector<FilePicker::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.folder ? e.name + "/" : e.name);
    return out;
}

/// Labels of the list's rows as shown (active rows only).
std::vector<std::string> rowLabels(FilePicker* picker) {
    std::vector<std::string> out;
    for (eng::Transform* row : picker->listContent->gameObject()->transform().children()) {
        // A hidden row object may still hang under the list, so counting children without this
        // check could report rows the player does not see.
        if (!row->gameObject()->activeSelf()) continue;
        out.push_back(row->gameObject()->getComponentInChildren<eng::ui::Text>()->text());
    }
    return out;
}

class FilePickerTest : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        eng::Runtime::reset();
        // The process id keeps two test programs running at once out of each other's folder.
        dir = fs::temp_directory_path() / ("autosalone-picker-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Zeta");
        fs::create_directories(dir / "Alfa");
        fs::create_directories(dir / ".nascosta");
        for (const char* f :
             {"b.png", "a.JPG", "photo.PNG", "c.jpeg", "note.txt", "png", ".segreta.png", "x.png.txt"})
            std::ofstream(dir / f) << "x";
        fs::create_directories(dir / "cartella.png"); // a folder, whatever its name says
    }
    void TearDown() override {
        eng::Runtime::reset();
        fs::remove_all(dir);
    }
    FilePicker* open(const fs::path& start) {
        FilePicker::Options o;
        o.filters = kImages;
        o.title = "Scegli un'immagine a piacere";
        o.initialPath = start.string();
        FilePicker* p = FilePicker::Show(o);
        // One frame runs before the picker is handed back, so the tests look at it after its first
        // update.
        eng::Runtime::get().step(1.0 / 60.0);
        return p;
    }
};

} // namespace

TEST_F(FilePickerTest, FoldersFirstThenImagesOnly) {
    EXPECT_EQ(names(FilePicker::ListFolder(dir, kImages, false)),
              (std::vector<std::string>{"Alfa/", "Zeta/", "cartella.png/", "a.JPG", "b.png", "photo.PNG"}));
    // Three folders and seven files: b.png, a.JPG, photo.PNG, c.jpeg, note.txt, png and x.png.txt.
    // The two names that start with a dot stay out even when all files are asked for.
    EXPECT_EQ(FilePicker::ListFolder(dir, kImages, true).size(), 10u) << "all files: every visible entry";
}

TEST_F(FilePickerTest, UnreadableFoldersAreEmpty) {
    EXPECT_TRUE(FilePicker::ListFolder(dir / "non-esiste", kImages, false).empty());
    EXPECT_TRUE(FilePicker::ListFolder(dir / "b.png", kImages, false).empty()) << "a file is no folder";
    EXPECT_TRUE(FilePicker::ListFolder("", kImages, false).empty());

    // A start folder that cannot be read still shows the ".." row, so the player can climb out to
    // its parent.
    FilePicker* picker = open(dir / "non-esiste");
    EXPECT_TRUE(picker->Entries().empty());
    EXPECT_EQ(rowLabels(picker), (std::vector<std::string>{".."}));
    picker->GoUp();
    EXPECT_EQ(picker->CurrentFolder(), dir);
}

TEST_F(FilePickerTest, BrowsingAndSingleSelection) {
    FilePicker* picker = open(dir);
    EXPECT_EQ(picker->pathText->text(), dir.string());
    EXPECT_EQ(rowLabels(picker), (std::vector<std::string>{"..", "[ Alfa ]", "[ Zeta ]", "[ cartella.png ]",
                                                           "a.JPG", "b.png", "photo.PNG"}));
    EXPECT_FALSE(picker->loadButton->interactable()) << "nothing to load yet";
    // The click event is raised directly although the button is not interactable, so the load
    // handler itself has to ignore an empty selection.
    picker->loadButton->onClick.invoke();
    EXPECT_FALSE(picker->Outcome()->done);

    // Choose counts entries, not rows: the ".." row has no index, so Alfa is 0, a.JPG is 3 and
    // photo.PNG is 5.
    picker->Choose(4); // b.png
    picker->Choose(3); // a.JPG replaces it
    EXPECT_EQ(picker->Selection(), (std::vector<fs::path>{dir / "a.JPG"}));
    EXPECT_TRUE(picker->loadButton->interactable());

    picker->Choose(0); // into Alfa: the selection goes with the folder
    EXPECT_EQ(picker->CurrentFolder(), dir / "Alfa");
    EXPECT_TRUE(picker->Selection().empty());
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_EQ(rowLabels(picker), (std::vector<std::string>{".."}));

    picker->GoUp();
    picker->Choose(5); // photo.PNG
    // The shared outcome is taken before loading, because the picker is gone one frame later and
    // must not be used to reach it.
    auto outcome = picker->Outcome();
    picker->loadButton->onClick.invoke();
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(outcome->paths, (std::vector<std::string>{(dir / "photo.PNG").string()}));
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_EQ(eng::Runtime::get().findObjectOfType<FilePicker>(), nullptr);
}

TEST_F(FilePickerTest, RootHasNoParentAndClosingWithoutAnswerIsACancel) {
    FilePicker* picker = open("/");
    EXPECT_EQ(picker->CurrentFolder(), fs::path("/"));
    picker->GoUp();
    EXPECT_EQ(picker->CurrentFolder(), fs::path("/"));
    ASSERT_FALSE(rowLabels(picker).empty());
    EXPECT_NE(rowLabels(picker).front(), "..");

    auto outcome = picker->Outcome();
    // Whoever polls the outcome would wait for ever if a destroyed picker left it undone, so it
    // has to end as done with no paths.
    eng::destroy(picker->gameObject()); // the scene closed under it
    eng::Runtime::get().step(1.0 / 60.0);
    EXPECT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->paths.empty());
}
