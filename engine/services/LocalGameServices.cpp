/*
 * Keeps leaderboards in one JSON file and each saved-game slot in a JSON file of its own.
 * activate() must come before signIn(), and reporting scores or touching slots needs a signed-in
 * player, while reading boards and names does not. No board is cached: an operation loads the
 * whole file, changes the map in memory and stores it all again. Board and slot writes both go
 * through writeAtomically. Each callback runs before its method returns, so the SlotMeta pointers
 * passed to it are good only during the call.
 */
#include "engine/services/LocalGameServices.h"

#include "engine/scene/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace eng {
namespace {

constexpr std::uintmax_t kMaxFileBytes = 4u << 20; // far above any board or slot
constexpr int kMaxJsonDepth = 16;

// ok starts false, so each early return reports failure. The size is checked before reading, which
// keeps an oversized file out of memory. An empty file reads as ok with empty text and fails
// later, in the parser.
std::string readSmallFile(const std::filesystem::path& path, bool& ok) {
    ok = false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    ok = static_cast<bool>(in) || in.eof();
    return s.str();
}

// Throws on malformed text or nesting deeper than these files ever have.
nlohmann::json parseShallow(const std::string& text) {
    // Throwing from the callback abandons the parse at that point. Callers catch std::exception,
    // which covers this error and the library's own.
    return nlohmann::json::parse(text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMaxJsonDepth) throw std::runtime_error("nested too deep");
        return true;
    });
}

std::string safeSlotFileName(const std::string& name) {
    // Slot names come from the game, but a name must never reach outside the folder.
    std::string out;
    // Dots and slashes become underscores, so "../a" turns into "___a". The cast matters because
    // isalnum is undefined for negative char values.
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out.empty() ? "_" : out;
}

} // namespace

LocalGameServices::LocalGameServices(std::string playerName, std::filesystem::path leaderboardFile,
                                     std::filesystem::path slotDir, std::vector<LeaderboardRival> rivals)
    : name_(std::move(playerName)), boardFile_(std::move(leaderboardFile)), slotDir_(std::move(slotDir)),
      rivals_(std::move(rivals)) {}

void LocalGameServices::signIn(std::function<void(bool)> done) {
    // An earlier activate() is required as well as a name; without either, the player stays signed
    // out and done gets false.
    signedIn_ = active_ && !name_.empty();
    if (!signedIn_) logWarning("Game services: no player name to sign in with");
    if (done) done(signedIn_);
}

std::string LocalGameServices::localUserId() const {
    // The prefix keeps the player's row apart from the "rival:" rows, even when both bear the same
    // name.
    return signedIn_ ? "local:" + name_ : std::string();
}

bool LocalGameServices::writeAtomically(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    // An error here is not checked, because opening the temporary file then fails and reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path tmp = path.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    // write may take fewer bytes than asked: if 6 of 10 go out, the next round starts at offset 6
    // with 4 left.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            std::filesystem::remove(tmp, ec);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // The bytes must reach the disk before the rename; otherwise a crash could leave the final
    // name on a file with missing contents.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    // Syncing the folder makes the rename itself durable. It is best effort, since the new file is
    // already in place.
    const int dfd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Returns true with an empty map when there is no file yet. On any error the rows read so far are
// dropped too, so callers never see half a board.
bool LocalGameServices::load(std::map<std::string, Board>& out) const {
    out.clear();
    if (!std::filesystem::exists(boardFile_)) return true;
    bool ok = false;
    const std::string text = readSmallFile(boardFile_, ok);
    try {
        if (!ok) throw std::runtime_error("unreadable or too large");
        const nlohmann::json j = parseShallow(text);
        // Expected shape: "boards" maps a leaderboard id to an array of rows with id, name and
        // value. If a user id occurs twice in a board, the later row wins.
        for (const auto& [id, rows] : j.at("boards").items()) {
            Board& b = out[id];
            for (const auto& r : rows)
                b[r.at("id").get<std::string>()] =
                    Entry{r.at("name").get<std::string>(), r.at("value").get<std::int64_t>()};
        }
        return true;
    } catch (const std::exception& e) {
        logWarning("Leaderboard file ", boardFile_.string(), " is damaged (", e.what(), "); it is set aside");
        std::error_code ec;
        // Moving the file away frees its name, so the next store() does not write over the damaged
        // text.
        std::filesystem::rename(boardFile_, boardFile_.string() + ".damaged", ec);
        out.clear();
        return false;
    }
}

bool LocalGameServices::store(const std::map<std::string, Board>& all) const {
    nlohmann::json j;
    // Set explicitly so that a file without boards still holds the object load() asks for.
    j["boards"] = nlohmann::json::object();
    for (const auto& [id, board] : all) {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& [user, e] : board)
            rows.push_back({{"id", user}, {"name", e.name}, {"value", e.value}});
        j["boards"][id] = rows;
    }
    return writeAtomically(boardFile_, j.dump(1));
}

// The result of load() can be dropped: a damaged file yields an empty map, just like a missing
// one, and the callers then seed the board again.
std::map<std::string, LocalGameServices::Board> LocalGameServices::boards() const {
    std::map<std::string, Board> all;
    load(all);
    return all;
}

void LocalGameServices::reportScore(std::int64_t value, const std::string& leaderboard,
                                    std::function<void(bool)> done) {
    if (!signedIn_) {
        if (done) done(false);
        return;
    }
    auto all = boards();
    Board& b = all[leaderboard];
    // Rivals must go in before the player's row, since that row would make the board non-empty and
    // the seeding would be skipped.
    if (b.empty())
        for (const auto& r : rivals_)
            b["rival:" + r.name] = Entry{r.name, r.value};
    Entry& mine = b[localUserId()];
    mine.name = name_;
    mine.value = std::max(mine.value, value); // a board keeps each player's best
    const bool ok = store(all);
    if (done) done(ok);
}

void LocalGameServices::loadTopScores(const std::string& leaderboard, int rows,
                                      std::function<void(const LeaderboardPage&)> done) {
    auto all = boards();
    Board& b = all[leaderboard];
    if (b.empty()) {
        for (const auto& r : rivals_)
            b["rival:" + r.name] = Entry{r.name, r.value};
        // Stored at once so the seeded rows are on file for later calls; the page comes from
        // memory and does not depend on the write.
        store(all);
    }
    std::vector<std::pair<std::string, Entry>> sorted(b.begin(), b.end());
    // Equal scores stay in the map's id order, so a "local:" player stands above a "rival:" with
    // the same score. Ranks are plain positions: 100, 90, 90 rank 1, 2, 3.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return x.second.value > y.second.value; });
    LeaderboardPage page;
    // Runs past the requested rows on purpose, to find the player's own rank further down. Zero or
    // negative rows give an empty top list.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        LeaderboardScore s{sorted[i].first, sorted[i].second.value, static_cast<int>(i) + 1};
        if (static_cast<int>(i) < rows) page.top.push_back(s);
        if (signedIn_ && s.userId == localUserId()) {
            page.own = s;
            page.hasOwn = true;
        }
    }
    if (done) done(page);
}

void LocalGameServices::loadUserNames(const std::vector<std::string>& ids,
                                      std::function<void(const std::vector<std::string>&)> done) {
    const auto all = boards();
    std::vector<std::string> names;
    // Adds one name per id, empty when no board knows it, so the result lines up with ids. If
    // several boards hold the id, the last in id order supplies the name.
    for (const auto& id : ids) {
        std::string found;
        for (const auto& [_, board] : all)
            if (auto it = board.find(id); it != board.end()) found = it->second.name;
        names.push_back(found);
    }
    if (done) done(names);
}

std::filesystem::path LocalGameServices::slotPath(const std::string& name) const {
    return slotDir_ / (safeSlotFileName(name) + ".json");
}

void LocalGameServices::openSlot(const std::string& name,
                                 std::function<void(SlotStatus, const SlotMeta*)> done) {
    if (!signedIn_) {
        if (done) done(SlotStatus::NotSignedIn, nullptr);
        return;
    }
    // With no file the slot opens successfully with an empty description; nothing is written until
    // commitSlot().
    SlotMeta meta{name, {}};
    if (std::filesystem::exists(slotPath(name))) {
        bool ok = false;
        const std::string text = readSmallFile(slotPath(name), ok);
        // An unreadable or oversized file is left where it is and the open fails; only text that
        // does not parse, or lacks a description, is set aside.
        if (!ok) {
            logWarning("Cloud slot ", slotPath(name).string(), " cannot be read");
            if (done) done(SlotStatus::Failed, nullptr);
            return;
        }
        try {
            meta.description = parseShallow(text).at("description").get<std::string>();
        } catch (const std::exception& e) {
            // A damaged slot (a half-synced copy, say) is kept aside, never written over,
            // and the slot starts empty so cloud saves go on.
            const std::string aside =
                slotPath(name).string() + ".damaged-" + std::to_string(std::time(nullptr));
            logWarning("Cloud slot ", slotPath(name).string(), " is damaged (", e.what(), "); kept as ",
                       aside);
            std::error_code ec;
            std::filesystem::rename(slotPath(name), aside, ec);
            // Success here would invite a commit over the damaged file that could not be moved.
            if (ec) {
                if (done) done(SlotStatus::Failed, nullptr);
                return;
            }
        }
    }
    if (done) done(SlotStatus::Success, &meta);
}

void LocalGameServices::readSlot(const SlotMeta& slot,
                                 std::function<void(SlotStatus, const std::string&)> done) {
    if (!signedIn_) {
        if (done) done(SlotStatus::NotSignedIn, {});
        return;
    }
    const auto path = slotPath(slot.name);
    if (!std::filesystem::exists(path)) {
        if (done) done(SlotStatus::Success, {}); // a slot never written is empty
        return;
    }
    bool ok = false;
    const std::string text = readSmallFile(path, ok);
    std::string data;
    try {
        // Joins the read failure to the parse failures, so both end in the same warning and Failed
        // status. Unlike openSlot(), this leaves the file in place.
        if (!ok) throw std::runtime_error("unreadable");
        data = parseShallow(text).at("data").get<std::string>();
    } catch (const std::exception& e) {
        logWarning("Cloud slot ", path.string(), " cannot be read: ", e.what());
        if (done) done(SlotStatus::Failed, {});
        return;
    }
    if (done) done(SlotStatus::Success, data);
}

void LocalGameServices::commitSlot(const SlotMeta& slot, const std::string& description,
                                   const std::string& bytes,
                                   std::function<void(SlotStatus, const SlotMeta*)> done) {
    if (!signedIn_) {
        if (done) done(SlotStatus::NotSignedIn, nullptr);
        return;
    }
    nlohmann::json j{{"description", description}, {"data", bytes}};
    std::string text;
    // The text is built before the file is touched, so data that JSON cannot hold leaves the old
    // slot as it was.
    try {
        text = j.dump(1);
    } catch (const std::exception& e) { // bytes that are not UTF-8
        logWarning("Cloud slot: cannot store the data: ", e.what());
        if (done) done(SlotStatus::Failed, nullptr);
        return;
    }
    if (!writeAtomically(slotPath(slot.name), text)) {
        logWarning("Cloud slot ", slotPath(slot.name).string(), " could not be written");
        if (done) done(SlotStatus::Failed, nullptr);
        return;
    }
    SlotMeta meta{slot.name, description};
    if (done) done(SlotStatus::Success, &meta);
}

} // namespace eng
