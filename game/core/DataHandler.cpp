/*
 * Holds the one game record and moves it between memory and an encrypted file in the save folder.
 * GetUserData starts the GetData coroutine, which tries the files in order, moves those it cannot
 * decode out of the folder and begins a new game when none is left. From then on SaveGame writes
 * to the file that filePath names. The pass phrase in `hash` must be set before loading starts, or
 * loading ends with loadFailure. Messages for the player wait in a queue from Notify until
 * TakeNotices fetches them.
 */
#include "game/core/DataHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "game/core/DateText.h"
#include "game/core/RecordRepair.h"
#include "game/core/SaveCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

// Static, so the record does not go away with the component; ForgetRecord releases it.
std::unique_ptr<GameData> DataHandler::data;
eng::Ref<DataHandler> DataHandler::SINGLETON;
eng::Event<> DataHandler::OnCarSold;
eng::Event<> DataHandler::OnNotice;
eng::Event<> DataHandler::OnGameVariablesInitialized;
eng::Event<LocalDateTime> DataHandler::OnInizialize;
eng::Event<> DataHandler::OnResetRefreshTime;

namespace {

// What reading one file of the save folder gave.
struct FileRead {
    // Starts as Failed, so an error branch in readFile needs to set no more than the reason.
    enum class Status { Ok, Missing, TooLarge, Failed } status = Status::Failed;
    std::string text;
    std::string why; ///< for Failed: the reason, as the system gives it
};

// Reads at most `limit` bytes. A missing file (or a missing folder, or a plain
// file where the folder should be) is Missing; anything else that stops the
// read is Failed, which is not the same as a damaged save.
FileRead readFile(const fs::path& path, std::uintmax_t limit) {
    FileRead r;
    // O_NONBLOCK: a pipe left in the folder must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            r.status = FileRead::Status::Missing;
        else
            r.why = std::strerror(errno);
        return r;
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so what is checked is what gets read even if
    // the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        r.why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        r.why = "it is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        r.why = "it is not a regular file";
    } else if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        // A file of exactly `limit` bytes is still read.
        r.status = FileRead::Status::TooLarge;
    } else {
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        char extra = 0;
        // Reads the bytes fstat promised, then asks for one more into `extra`. For a 100-byte file
        // that last read gives 0, the end, and the status is Ok; if it gives 1, the file has grown
        // and counts as TooLarge. A file that shrank meets its end early and the text is cut to
        // `done` bytes.
        for (;;) {
            char* dst = done < text.size() ? text.data() + done : &extra;
            const std::size_t want = done < text.size() ? text.size() - done : 1;
            const ssize_t n = ::read(fd, dst, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.why = std::strerror(errno);
                break;
            }
            if (n == 0) {
                text.resize(done);
                r.status = FileRead::Status::Ok;
                r.text = std::move(text);
                break;
            }
            if (done >= text.size()) { // the file grew while we read it
                r.status = FileRead::Status::TooLarge;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return r;
}

// Local time with the year first, so names sort by time. Two files moved within one second get the
// same stamp, which moveAside settles with a number.
std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves `file` into `folder` as "<name>.<time stamp>" (with "-2", "-3"... when
// taken). Returns the new path, or empty with the reason in `why`.
fs::path moveAside(const fs::path& file, const fs::path& folder, std::string& why) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        why = "cannot create " + folder.string() + ": " + ec.message();
        return {};
    }
    const std::string base = file.filename().string() + "." + timeStamp();
    fs::path target = folder / base;
    // rename would silently replace an existing file, so a free name has to be found first. exists
    // follows links and says no for a dangling one; is_symlink catches that case.
    for (int n = 2; fs::exists(target, ec) || fs::is_symlink(target, ec); ++n)
        target = folder / (base + "-" + std::to_string(n));
    if (std::rename(file.c_str(), target.c_str()) != 0) {
        why = "cannot move it to " + folder.string() + ": " + std::strerror(errno);
        return {};
    }
    return target;
}

// Writes `text` to `path` through a temporary file in `tmpDir` and a rename,
// flushing both the file and the folder entry. Returns the problem, or empty.
std::string writeAtomically(const fs::path& path, const std::string& text, const fs::path& tmpDir) {
    std::error_code ec;
    fs::create_directories(tmpDir, ec);
    if (ec) return "cannot create " + tmpDir.string() + ": " + ec.message();
    // The name is the same at each save, and O_TRUNC below empties a leftover from a run that was
    // cut short. The folder must be on the file system of `path`, because rename cannot cross from
    // one to another.
    const fs::path tmp = tmpDir / (path.filename().string() + ".tmp");
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot open " + tmp.string() + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so the loop goes on from `done`; a call broken
        // off by a signal is simply repeated.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string why = std::strerror(errno);
            ::close(fd);
            fs::remove(tmp, ec);
            return "cannot write " + tmp.string() + ": " + why;
        }
        done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename. The other way round, a power cut could leave the
    // save's name on an empty or partial file.
    if (::fsync(fd) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        fs::remove(tmp, ec);
        return "cannot flush " + tmp.string() + ": " + why;
    }
    ::close(fd);
    // Replaces the old save in one step: until this succeeds the previous file is untouched, and
    // afterwards the new one is there whole.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        fs::remove(tmp, ec);
        return "cannot replace " + path.string() + ": " + why;
    }
    // Flushes the folder so that the rename itself survives a power cut. A failure here is not
    // reported, since the new file is already in place.
    const int dfd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

// Files of the folder in the order the directory listing gives them.
std::vector<fs::path> listFiles(const fs::path& folder) {
    // A folder that is missing or cannot be listed gives an empty list, not an error.
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) out.push_back(it->path().filename());
    return out;
}

// The order in which a start tries the files: GameSave.json first, for it is
// the game's own; then the others from the last listed to the first.
std::vector<fs::path> candidates(const fs::path& folder) {
    // A listing of a, GameSave.json, b gives GameSave.json, b, a. GameSave.json is named even when
    // it does not exist, so callers must skip a Missing file.
    std::vector<fs::path> files = listFiles(folder);
    std::vector<fs::path> out;
    out.push_back("GameSave.json");
    for (size_t i = files.size(); i-- > 0;)
        if (files[i] != "GameSave.json") out.push_back(files[i]);
    return out;
}

} // namespace

void DataHandler::awake() {
    // A second handler removes its own object and returns before it touches the shared state or
    // subscribes to anything.
    if (SINGLETON && SINGLETON != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    isSaving = false;
    eng::dontDestroyOnLoad(gameObject());
    GameData::OnExposureRemoved.add(
        this, 0, [this] { invoke("InvokeCarSold", eng::Time::deltaTime(), [this] { InvokeCarSold(); }); });
}

void DataHandler::onDestroy() {
    // A duplicate must not clear the live handler's reference. The pair (this, 0) is the key awake
    // subscribed with.
    if (SINGLETON == this) {
        SINGLETON.reset();
        GameData::OnExposureRemoved.remove(this, 0);
    }
}

fs::path DataHandler::SaveFolder() {
    return eng::Paths::persistentDataPath() / "Saves";
}

fs::path DataHandler::DamagedFolder() {
    return eng::Paths::persistentDataPath() / "SavesDamaged";
}

void DataHandler::GetUserData() {
    // Names just the folder for now; GetData puts the file name in once it has loaded a save or
    // begun a new game.
    filePath = SaveFolder();
    std::error_code ec;
    fs::create_directories(filePath, ec);
    if (ec) eng::logError("save folder ", filePath.string(), " cannot be created: ", ec.message());
    eng::logInfo("save folder: ", filePath.string());
    startCoroutine(GetData());
}

eng::Task DataHandler::GetData() {
    if (hash.empty()) {
        // Every save would fail to decrypt and be taken for damaged.
        loadFailure = "the save pass phrase (save.passphrase) is empty; no save is read or written";
        co_return;
    }
    const fs::path folder = SaveFolder();
    int movedAside = 0;
    // The first file that decodes ends the search and the rest stay where they are. Text that does
    // not decode and a file that is too large both go on to moveAside, while a file that cannot be
    // read stops the whole load.
    for (const fs::path& name : candidates(folder)) {
        const fs::path candidate = folder / name;
        FileRead file = readFile(candidate, kMaxSaveBytes);
        if (file.status == FileRead::Status::Missing) continue;
        if (file.status == FileRead::Status::Failed) {
            // Not a damaged save: a save we may not read is still the player's.
            loadFailure = "cannot read the save " + candidate.string() + ": " + file.why;
            co_return; // the program prints the line and stops
        }
        if (file.status == FileRead::Status::Ok) {
            if (auto record = SaveCodec::DecodeSave(file.text, hash)) {
                data = std::make_unique<GameData>(std::move(*record));
                filePath = candidate;
                break;
            }
        }
        std::string why;
        const fs::path moved = moveAside(candidate, DamagedFolder(), why);
        // Going on would be a loss: a new game is written to GameSave.json and could replace the
        // very file that could not be moved.
        if (moved.empty()) {
            loadFailure = "the save " + candidate.string() + " cannot be read and " + why;
            co_return;
        }
        ++movedAside;
        eng::logWarning(file.status == FileRead::Status::TooLarge ? "a file too large to be a save"
                                                                  : "an unreadable save",
                        " was moved aside: ", candidate.filename().string(), " -> ", moved.string());
        // Gives the program a frame after each file moved, so `data` can stay null for several
        // frames after GetUserData returns.
        co_await eng::nextFrame();
    }
    const bool fresh = !data;
    if (fresh) {
        // Must come before SaveGame, as filePath still names the folder here.
        filePath = folder / "GameSave.json";
        data = std::make_unique<GameData>();
        SaveGame();
    } else if (const std::string repaired = RecordRepair::Repair(*data); !repaired.empty()) {
        // Nothing is saved at this point, so the file keeps its old content until the next
        // SaveGame.
        eng::logWarning("the save ", filePath.filename().string(), " was repaired: ", repaired);
    }
    if (movedAside > 0) {
        std::string text =
            movedAside == 1
                ? "Un file dei salvataggi non si poteva leggere: l'ho spostato"
                : std::to_string(movedAside) + " file dei salvataggi non si potevano leggere: li ho spostati";
        text += " nella cartella SavesDamaged, senza cancellare nulla.";
        if (fresh) text += " Si riparte con una nuova partita.";
        Notify(text);
    }
    // Volumes of the sound sources follow the record once the sound component exists.
}

// Reads and decodes the whole file, so it is as costly as a load. True also for a file that is
// missing, too large or written with another pass phrase.
bool DataHandler::CannotLoadPath(const fs::path& path) const {
    return !LoadGame(path).has_value();
}

// Hands back a separate record; the running game, filePath and the file itself stay as they are.
std::optional<GameData> DataHandler::LoadGame(const fs::path& path) const {
    const FileRead file = readFile(path, kMaxSaveBytes);
    if (file.status != FileRead::Status::Ok) return std::nullopt;
    return SaveCodec::DecodeSave(file.text, hash);
}

void DataHandler::onApplicationQuit() {
    if (SINGLETON == this) SaveGame();
}

void DataHandler::SaveGame() {
    // Without a record there is nothing to write, so a load that stopped with loadFailure cannot
    // overwrite the player's file. isSaving turns away a nested call, for instance from an
    // OnNotice handler while a failure is being reported.
    if (!data || isSaving) return;
    isSaving = true;
    const std::string text = SaveCodec::EncodeSave(*data, hash);
    // The temporary file sits beside the save folder, never inside it, so a
    // leftover can never be mistaken for a save by the start-up scan.
    std::error_code ec;
    // Asked before the write, to choose the wording of the log line. With filePath at
    // Saves/GameSave.json the temporary file becomes SavesTmp/GameSave.json.tmp beside that
    // folder.
    const bool hadSave = fs::is_regular_file(filePath, ec);
    const std::string problem =
        text.empty() ? std::string("the record could not be encrypted")
                     : writeAtomically(filePath, text, filePath.parent_path().parent_path() / "SavesTmp");
    if (!problem.empty()) {
        eng::logError(hadSave ? "game not saved, the previous save is kept: " : "game not saved: ", problem);
        // Each failure is logged, but the player hears of the first in a row: fail, fail, success,
        // fail gives two notices.
        if (!lastSaveFailed)
            Notify("Non riesco a salvare la partita: controlla lo spazio libero e i permessi della cartella "
                   "dei dati. Riproverò al prossimo salvataggio.");
    }
    lastSaveFailed = !problem.empty();
    isSaving = false;
}

void DataHandler::Notify(const std::string& text) {
    // Queued before the event, so a handler that calls TakeNotices at once finds the text.
    pendingNotices.push_back(text);
    OnNotice.raise();
}

std::vector<std::string> DataHandler::TakeNotices() {
    // Leaves the queue empty, so each notice is handed out once.
    return std::exchange(pendingNotices, {});
}

std::string DataHandler::Encrypt(const std::string& input) const {
    return SaveCodec::Encrypt(input, hash);
}

std::optional<std::string> DataHandler::Decrypt(const std::string& input) const {
    return SaveCodec::Decrypt(input, hash);
}

std::string DataHandler::GetFileName(const std::string& path) {
    return fs::path(path).filename().string();
}

void DataHandler::InizializeGameVariables() {
    if (!data) return;
    // Raised before the date is parsed, so a bad date holds back the market clock and nothing
    // else.
    OnGameVariablesInitialized.raise();
    auto when = ParseDateTime(data->lastShopRefreshDate);
    if (!when) {
        eng::logError("the last market refresh date cannot be read; the market clock is not armed");
        return;
    }
    OnInizialize.raise(*when);
}

void DataHandler::InizializeGameVariableOnNextFrame() {
    invoke("InizializeGameVariables", eng::Time::deltaTime(), [this] { InizializeGameVariables(); });
}

void DataHandler::ResetLastShopRefreshTime() {
    if (!data) return;
    // Set before the event, so handlers already see the null date in the record. The file follows
    // at the next save.
    data->lastShopRefreshDate = NullDateText();
    OnResetRefreshTime.raise();
}

void DataHandler::InvokeCarSold() {
    if (OnCarSold.hasHandlers()) OnCarSold.raise();
}

// The read-only counterpart of GetData: same order and size limit, but damaged files are skipped
// where they lie. Gives the first record that decodes as JSON; a file that cannot be read ends the
// search with the reason in `why`.
std::optional<std::string> DataHandler::DescribeSave(const fs::path& folder, const std::string& passphrase,
                                                     std::string& why) {
    bool anyFile = false;
    for (const fs::path& name : candidates(folder)) {
        const FileRead file = readFile(folder / name, kMaxSaveBytes);
        if (file.status == FileRead::Status::Missing) continue;
        anyFile = true;
        if (file.status == FileRead::Status::Failed) {
            why = "cannot read " + (folder / name).string() + ": " + file.why;
            return std::nullopt;
        }
        if (file.status != FileRead::Status::Ok) continue;
        if (auto record = SaveCodec::DecodeSave(file.text, passphrase)) return SaveCodec::ToJson(*record);
    }
    // A wrong pass phrase and a damaged file look alike here, hence the hint.
    why = anyFile ? "no readable save file in " + folder.string() + " (wrong pass phrase?)"
                  : "no save file in " + folder.string();
    return std::nullopt;
}

// Drops the record without saving it, so call SaveGame first if its changes matter. OnNotice,
// OnInizialize and OnResetRefreshTime keep their handlers.
void DataHandler::ForgetRecord() {
    data.reset();
    OnCarSold.clear();
    OnGameVariablesInitialized.clear();
}
