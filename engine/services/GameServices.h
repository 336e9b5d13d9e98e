#pragma once
// The game-services platform a phone build gets from its store's plug-in: signing the
// local player in, a leaderboard, and one saved-game slot. The desktop hands in
// LocalGameServices (files under the data folder); tests hand in NullGameServices or
// their own. Callbacks run on the main thread, possibly before the call returns.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

struct LeaderboardScore {
    std::string userId;
    std::int64_t value = 0;
    int rank = 0; ///< 1 for the best
};

struct LeaderboardPage {
    std::vector<LeaderboardScore> top; ///< best first
    LeaderboardScore own;              ///< the local player's row
    bool hasOwn = false;               ///< false until the player has reported a score
};

enum class SlotStatus { Success, NotSignedIn, Failed };

struct SlotMeta {
    std::string name;
    std::string description;
};

class GameServices {
  public:
    virtual ~GameServices() = default;

    /// Makes this the active platform; idempotent.
    virtual void activate() = 0;
    virtual bool isSignedIn() const = 0;
    virtual void signIn(std::function<void(bool success)> done) = 0;
    virtual std::string localUserId() const = 0;
    virtual std::string localUserName() const = 0;

    virtual void reportScore(std::int64_t value, const std::string& leaderboard,
                             std::function<void(bool success)> done) = 0;
    /// The best `rows` scores of all time, and the local player's own row.
    virtual void loadTopScores(const std::string& leaderboard, int rows,
                               std::function<void(const LeaderboardPage&)> done) = 0;
    /// Display names for the ids, in the same order ("" for an unknown id).
    virtual void loadUserNames(const std::vector<std::string>& ids,
                               std::function<void(const std::vector<std::string>&)> done) = 0;

    /// Opens (or creates) the named slot.
    virtual void openSlot(const std::string& name, std::function<void(SlotStatus, const SlotMeta*)> done) = 0;
    virtual void readSlot(const SlotMeta& slot,
                          std::function<void(SlotStatus, const std::string& bytes)> done) = 0;
    /// Replaces the slot's bytes and description; a reader never sees half a write.
    virtual void commitSlot(const SlotMeta& slot, const std::string& description, const std::string& bytes,
                            std::function<void(SlotStatus, const SlotMeta*)> done) = 0;
};

/// Never signed in: every operation fails at once.
class NullGameServices : public GameServices {
  public:
    void activate() override {}
    bool isSignedIn() const override { return false; }
    void signIn(std::function<void(bool)> done) override {
        if (done) done(false);
    }
    std::string localUserId() const override { return {}; }
    std::string localUserName() const override { return {}; }
    void reportScore(std::int64_t, const std::string&, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void loadTopScores(const std::string&, int, std::function<void(const LeaderboardPage&)> done) override {
        if (done) done(LeaderboardPage{});
    }
    void loadUserNames(const std::vector<std::string>& ids,
                       std::function<void(const std::vector<std::string>&)> done) override {
        if (done) done(std::vector<std::string>(ids.size()));
    }
    void openSlot(const std::string&, std::function<void(SlotStatus, const SlotMeta*)> done) override {
        if (done) done(SlotStatus::NotSignedIn, nullptr);
    }
    void readSlot(const SlotMeta&, std::function<void(SlotStatus, const std::string&)> done) override {
        if (done) done(SlotStatus::NotSignedIn, {});
    }
    void commitSlot(const SlotMeta&, const std::string&, const std::string&,
                    std::function<void(SlotStatus, const SlotMeta*)> done) override {
        if (done) done(SlotStatus::NotSignedIn, nullptr);
    }
};

} // namespace eng
