#pragma once
// Game services that a desktop player really has: the player signs in under a name of
// their choosing, the leaderboard is a JSON file under the data folder (seeded once
// with rival entries), and the saved-game slot is a file in a folder the player may
// sync between machines, so the game travels with it.
#include "engine/services/GameServices.h"

#include <filesystem>
#include <map>

namespace eng {

struct LeaderboardRival {
    std::string name;
    std::int64_t value = 0;
};

class LocalGameServices : public GameServices {
  public:
    /// `leaderboardFile` is created on first use and seeded with `rivals`; a damaged one is
    /// set aside (".damaged") and seeded again. `slotDir` holds the saved-game slots.
    LocalGameServices(std::string playerName, std::filesystem::path leaderboardFile,
                      std::filesystem::path slotDir, std::vector<LeaderboardRival> rivals);

    void activate() override { active_ = true; }
    bool isSignedIn() const override { return signedIn_; }
    void signIn(std::function<void(bool)> done) override;
    std::string localUserId() const override;
    std::string localUserName() const override { return name_; }

    void reportScore(std::int64_t value, const std::string& leaderboard,
                     std::function<void(bool)> done) override;
    void loadTopScores(const std::string& leaderboard, int rows,
                       std::function<void(const LeaderboardPage&)> done) override;
    void loadUserNames(const std::vector<std::string>& ids,
                       std::function<void(const std::vector<std::string>&)> done) override;

    void openSlot(const std::string& name, std::function<void(SlotStatus, const SlotMeta*)> done) override;
    void readSlot(const SlotMeta& slot, std::function<void(SlotStatus, const std::string&)> done) override;
    void commitSlot(const SlotMeta& slot, const std::string& description, const std::string& bytes,
                    std::function<void(SlotStatus, const SlotMeta*)> done) override;

    /// The slot's file, for tests and messages.
    std::filesystem::path slotPath(const std::string& name) const;

    /// Writes `bytes` to `path` through a temporary file beside it, fsync and rename.
    static bool writeAtomically(const std::filesystem::path& path, const std::string& bytes);

  private:
    struct Entry {
        std::string name;
        std::int64_t value = 0;
    };
    using Board = std::map<std::string, Entry>; // by user id
    bool load(std::map<std::string, Board>& boards) const;
    bool store(const std::map<std::string, Board>& boards) const;
    std::map<std::string, Board> boards() const;

    std::string name_;
    std::filesystem::path boardFile_, slotDir_;
    std::vector<LeaderboardRival> rivals_;
    bool active_ = false, signedIn_ = false;
};

} // namespace eng
