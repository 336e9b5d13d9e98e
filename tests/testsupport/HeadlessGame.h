#pragma once
// The program as it stands at start, for tests that run the game's real scenes
// headless: a fresh runtime and physics settings, no record, a data folder of its
// own, the shipped data and settings with the network off, and the game's scenes
// registered. A test changes settings after making it; all of it is undone when it
// goes out of scope.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct GameData;

namespace testsupport {

/// "autosalone-<name>-<pid>" in the temporary folder: test programs run side by side.
std::filesystem::path TempFolder(std::string_view name);

class HeadlessGame {
  public:
    enum class Data {
        Shipped, ///< the source tree's data folder, saves in `folder`
        Copied,  ///< a copy in folder/data that a test may change, saves in folder/save
    };

    /// Empties `folder` and starts there.
    explicit HeadlessGame(std::filesystem::path folder, Data data = Data::Shipped);
    /// Resets the runtime, forgets the record and removes the folder.
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    /// As when the program is started again: the same folder and settings, a fresh
    /// runtime, the record only as the save holds it.
    void restart();

    const std::filesystem::path& root() const { return root_; }
    /// Where the game keeps its save.
    std::filesystem::path saves() const;
    /// Writes `record` as the save the game finds when it starts, sealed with the configured phrase.
    void writeSave(const GameData& record) const;
    /// The save on disk as JSON text; nothing, with `why`, when it cannot be read.
    std::optional<std::string> describeSave(std::string& why) const;

    /// Runs `s` seconds of frames, 60 a second.
    static void seconds(double s);
    /// Steps frames of 1/60 s until `done` holds after one; the frames before it, in
    /// seconds, or -1 when `maxSeconds` pass first.
    template <class F> static double secondsUntil(F done, double maxSeconds) {
        for (int i = 0; i < maxSeconds * 60; ++i) {
            step();
            if (done()) return i / 60.0;
        }
        return -1;
    }

  private:
    static void step();

    std::filesystem::path root_;
    std::filesystem::path persistent_;
};

} // namespace testsupport
