#include "game/core/DataHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "game/core/DateText.h"
#include "game/core/SaveCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

std::unique_ptr<GameData> DataHandler::data;
eng::Ref<DataHandler> DataHandler::SINGLETON;
eng::Event<> DataHandler::OnCarSold;
eng::Event<LocalDateTime> DataHandler::OnInizialize;
eng::Event<> DataHandler::OnResetRefreshTime;

namespace {

std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
}

// Writes `text` to `path` through a temporary file in `tmpDir` and a rename,
// flushing both the file and the folder entry. Returns the problem, or empty.
std::string writeAtomically(const fs::path& path, const std::string& text, const fs::path& tmpDir) {
    std::error_code ec;
    fs::create_directories(tmpDir, ec);
    if (ec) return "cannot create " + tmpDir.string() + ": " + ec.message();
    const fs::path tmp = tmpDir / (path.filename().string() + ".tmp");
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot open " + tmp.string() + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < text.size()) {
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
    if (::fsync(fd) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        fs::remove(tmp, ec);
        return "cannot flush " + tmp.string() + ": " + why;
    }
    ::close(fd);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        fs::remove(tmp, ec);
        return "cannot replace " + path.string() + ": " + why;
    }
    const int dfd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

// Files of the folder in the order the directory listing gives them.
std::vector<fs::path> listFiles(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) out.push_back(it->path().filename());
    return out;
}

} // namespace

void DataHandler::awake() {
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
    if (SINGLETON == this) {
        SINGLETON.reset();
        GameData::OnExposureRemoved.remove(this, 0);
    }
}

fs::path DataHandler::SaveFolder() {
    return eng::Paths::persistentDataPath() / "Saves";
}

void DataHandler::GetUserData() {
    filePath = SaveFolder();
    std::error_code ec;
    fs::create_directories(filePath, ec);
    if (ec) eng::logError("save folder ", filePath.string(), " cannot be created: ", ec.message());
    eng::logInfo("save folder: ", filePath.string());
    startCoroutine(GetData());
}

eng::Task DataHandler::GetData() {
    const fs::path folder = SaveFolder();
    const std::vector<fs::path> files = listFiles(folder);
    for (size_t i = files.size(); i-- > 0;) {
        const fs::path candidate = folder / files[i];
        if (CannotLoadPath(candidate)) {
            std::error_code ec;
            fs::remove(candidate, ec);
            eng::logWarning("unreadable save removed: ", candidate.filename().string());
            co_await eng::nextFrame();
            continue;
        }
        if (auto record = LoadGame(candidate)) {
            data = std::make_unique<GameData>(std::move(*record));
            filePath = candidate;
            break;
        }
        co_await eng::nextFrame();
    }
    if (!data) {
        filePath = folder / "GameSave.json";
        data = std::make_unique<GameData>();
        SaveGame();
    }
    // Volumes of the sound sources follow the record once the sound component exists.
}

bool DataHandler::CannotLoadPath(const fs::path& path) const {
    return !LoadGame(path).has_value();
}

std::optional<GameData> DataHandler::LoadGame(const fs::path& path) const {
    auto text = readFile(path);
    if (!text) return std::nullopt;
    return SaveCodec::DecodeSave(*text, hash);
}

void DataHandler::onApplicationQuit() {
    if (SINGLETON == this) SaveGame();
}

void DataHandler::SaveGame() {
    if (!data || isSaving) return;
    isSaving = true;
    const std::string text = SaveCodec::EncodeSave(*data, hash);
    // The temporary file sits beside the save folder, never inside it, so a
    // leftover can never be mistaken for a save by the start-up scan.
    const std::string problem =
        writeAtomically(filePath, text, filePath.parent_path().parent_path() / "SavesTmp");
    if (!problem.empty()) eng::logError("game not saved, the previous save is kept: ", problem);
    isSaving = false;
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
    // The dealership buildings are shown and filled here once they exist.
    if (!data) return;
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
    data->lastShopRefreshDate = NullDateText();
    OnResetRefreshTime.raise();
}

void DataHandler::InvokeCarSold() {
    if (OnCarSold.hasHandlers()) OnCarSold.raise();
}

std::optional<std::string> DataHandler::DescribeSave(const fs::path& folder, const std::string& passphrase,
                                                     std::string& why) {
    const auto files = listFiles(folder);
    if (files.empty()) {
        why = "no save file in " + folder.string();
        return std::nullopt;
    }
    for (size_t i = files.size(); i-- > 0;) {
        auto text = readFile(folder / files[i]);
        if (!text) continue;
        auto record = SaveCodec::DecodeSave(*text, passphrase);
        if (record) return SaveCodec::ToJson(*record);
    }
    why = "no readable save file in " + folder.string() + " (wrong pass phrase?)";
    return std::nullopt;
}

void DataHandler::ForgetRecord() {
    data.reset();
    OnCarSold.clear();
}
