/*
 * Checks how the data folder is located: one function lists candidate folders in order of
 * preference, another returns the first that holds a marker file. The test builds a real directory
 * tree under the system's temporary folder and adds markers from the least preferred candidate to
 * the most preferred, so each new marker must displace the previous answer.
 */
#include "engine/scene/Paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(Paths, DataFolderBesideTheProgramThenUnderThePrefix) {
    // The process id keeps parallel runs apart; the removal below clears leftovers from an earlier
    // run with the same id.
    const fs::path root = fs::temp_directory_path() / ("autosalone-paths-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path exe = root / "prefix" / "bin" / "autosalone";
    const std::vector<fs::path> candidates =
        eng::Paths::dataFolderCandidates(exe, "autosalone", root / "fixed");
    ASSERT_EQ(candidates,
              (std::vector<fs::path>{root / "prefix" / "bin" / "data",
                                     root / "prefix" / "share" / "autosalone" / "data", root / "fixed"}));
    // An empty fixed folder is left out of the list.
    EXPECT_EQ(eng::Paths::dataFolderCandidates(exe, "autosalone", "").size(), 2u);

    const auto mark = [](const fs::path& folder) {
        fs::create_directories(folder);
        std::ofstream(folder / "config.json") << "{}";
    };
    EXPECT_EQ(eng::Paths::findDataFolder(candidates, "config.json"), std::nullopt);
    mark(root / "fixed");
    EXPECT_EQ(eng::Paths::findDataFolder(candidates, "config.json"), root / "fixed");
    fs::create_directories(root / "prefix" / "share" / "autosalone" / "data"); // a folder without the marker
    EXPECT_EQ(eng::Paths::findDataFolder(candidates, "config.json"), root / "fixed");
    mark(root / "prefix" / "share" / "autosalone" / "data");
    EXPECT_EQ(eng::Paths::findDataFolder(candidates, "config.json"), candidates[1]);
    mark(root / "prefix" / "bin" / "data");
    EXPECT_EQ(eng::Paths::findDataFolder(candidates, "config.json"), candidates[0]);
    fs::remove_all(root);
}
