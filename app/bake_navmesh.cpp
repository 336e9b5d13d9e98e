// Bakes the town's navigation mesh while the game is built, so that a first start
// reads it instead of baking for most of a second. It builds the game scene with
// the game's own builders, so the mesh is made from exactly the geometry the game
// will hash at start; the game checks that hash and bakes again when they differ.
//   autosalone_bake_navmesh DATA_DIR OUT_DIR
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/scene_utils/WalkableWorld.h"
#include "game/scenes/GameScenes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    const fs::path data = argv[1], out = argv[2];
    std::error_code ec;
    // Older meshes of a town since changed would be shipped too.
    fs::create_directories(out, ec);
    for (const auto& f : fs::directory_iterator(out, ec))
        if (f.path().extension() == ".bin") fs::remove(f.path(), ec);

    const fs::path scratch = fs::temp_directory_path() / ("autosalone-bake-" + std::to_string(::getpid()));
    fs::remove_all(scratch, ec);
    eng::setLogLevel(eng::LogLevel::Warning);
    eng::Paths::setPersistentDataPath(scratch);
    eng::Paths::setDataPath(data);
    if (std::string problem = GameConfig().LoadFile(data / "config.json"); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], problem.c_str());
        return 1;
    }
    GameConfig().Set("net.reachable", "no");
    eng::Runtime::reset();
    eng::PhysicsWorld::get().resetSettings();
    DataHandler::data = std::make_unique<GameData>();
    RegisterGameScenes();
    eng::SceneManager::loadScene(2);
    eng::Runtime::get().step(1.0 / 60.0);

    int code = 1;
    const auto& mesh = WalkableWorld::SINGLETON ? WalkableWorld::SINGLETON->Mesh() : nullptr;
    if (!mesh) {
        std::fprintf(stderr, "%s: the game scene made no navigation mesh\n", argv[0]);
    } else {
        // The scene's bake stored its mesh under the scratch folder's cache, named by its key.
        for (const auto& f : fs::directory_iterator(scratch / "navcache", ec)) {
            if (f.path().extension() != ".bin") continue;
            fs::copy_file(f.path(), out / f.path().filename(), fs::copy_options::overwrite_existing, ec);
            if (ec) {
                std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0],
                             (out / f.path().filename()).string().c_str(), ec.message().c_str());
                break;
            }
            code = 0;
        }
        if (code != 0 && !ec) std::fprintf(stderr, "%s: the bake left no mesh file\n", argv[0]);
    }
    eng::Runtime::reset();
    DataHandler::ForgetRecord();
    fs::remove_all(scratch, ec);
    if (code == 0) std::ofstream(out / "navmesh.stamp") << "baked\n";
    return code;
}
