/*
 * Sets up the process-wide runtime, physics settings, record, paths and configuration for a game
 * run in a test, and clears the runtime, record and folder afterwards. Since that state is shared
 * by the whole process, two of these objects must not be alive together. Saves written and read
 * here use the passphrase of the loaded configuration.
 */
#include "tests/testsupport/HeadlessGame.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/SaveCodec.h"
#include "game/scenes/GameScenes.h"

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

fs::path TempFolder(std::string_view name) {
    return fs::temp_directory_path() / ("autosalone-" + std::string(name) + "-" + std::to_string(::getpid()));
}

HeadlessGame::HeadlessGame(fs::path folder, Data data) : root_(std::move(folder)) {
    eng::Runtime::reset();
    eng::PhysicsWorld::get().resetSettings();
    DataHandler::ForgetRecord();
    // Everything already in the folder is deleted, so pass one that belongs to the test alone.
    fs::remove_all(root_);
    if (data == Data::Copied) {
        fs::create_directories(root_);
        fs::copy(fs::path(AUTOSALONE_SOURCE_DIR) / "data", root_ / "data", fs::copy_options::recursive);
        persistent_ = root_ / "save";
        eng::Paths::setDataPath(root_ / "data");
    } else {
        persistent_ = root_;
        eng::Paths::setDataPath(fs::path(AUTOSALONE_SOURCE_DIR) / "data");
    }
    eng::Paths::setPersistentDataPath(persistent_);
    // The data path must be set by now, and the network override must follow the load, or the
    // file's value could replace it.
    GameConfig().LoadFile(eng::Paths::dataPath() / "config.json");
    GameConfig().Set("net.reachable", "no");
    RegisterGameScenes();
}

HeadlessGame::~HeadlessGame() {
    eng::Runtime::reset();
    DataHandler::ForgetRecord();
    std::error_code ignored; // a destructor must not throw; a leftover folder is harmless
    fs::remove_all(root_, ignored);
}

// Paths and configuration are left alone, so settings a test has changed survive.
void HeadlessGame::restart() {
    // Before the teardown, so the next start reads only what the game had already saved.
    DataHandler::ForgetRecord();
    eng::Runtime::reset();
    eng::PhysicsWorld::get().resetSettings();
    RegisterGameScenes();
}

fs::path HeadlessGame::saves() const {
    return persistent_ / "Saves";
}

void HeadlessGame::writeSave(const GameData& record) const {
    fs::create_directories(saves());
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the method returns.
    std::ofstream(saves() / "GameSave.json", std::ios::binary)
        << SaveCodec::EncodeSave(record, GameConfig().getString("save.passphrase"));
}

std::optional<std::string> HeadlessGame::describeSave(std::string& why) const {
    return DataHandler::DescribeSave(saves(), GameConfig().getString("save.passphrase"), why);
}

void HeadlessGame::seconds(double s) {
    // Part frames are dropped: 0.03 s is 1.8 frames and runs 1.
    eng::Runtime::get().run(static_cast<int>(s * 60));
}

void HeadlessGame::step() {
    eng::Runtime::get().step(1.0 / 60.0);
}

} // namespace testsupport
