// Autosalone: the desktop program. Parses the command line, prepares the data
// folder and runs the frame loop (a window, or headless with a fixed step).
#include "engine/audio/AudioSystem.h"
#include "engine/audio/al/OpenALBackend.h"
#include "engine/input/InputScript.h"
#include "engine/math/Random.h"
#include "engine/platform/Application.h"
#include "engine/platform/SystemLinkOpener.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "game/content/IconArt.h"
#include "game/content/SoundBank.h"
#include "game/content/TownDefinition.h"
#include "game/core/Catalogue.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/LaunchOptions.h"
#include "game/core/SaveStress.h"
#include "game/customers/NpcDialogScripObj.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/ServicesBuilder.h"
#include "game/ui/TutorialHandler.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace {

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "autosalone";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "autosalone";
    return std::filesystem::temp_directory_path() / "autosalone";
}

volatile std::sig_atomic_t g_quitSignal = 0;

void onQuitSignal(int) {
    g_quitSignal = 1;
}

// Ends the run at the end of a frame when a quit signal came or the save store
// had to stop (a save it may not read).
struct QuitWatch : eng::System {
    void endFrame() override {
        const bool storeStopped = DataHandler::SINGLETON && !DataHandler::SINGLETON->LoadFailure().empty();
        if (g_quitSignal || storeStopped) eng::Application::quit();
    }
};

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Autosalone: run a car dealership."};
    eng::ApplicationOptions app;
    std::string dataDir;
    std::vector<std::string> sets;
    long long seed = -1;
    bool printSave = false;
    std::string scriptPath;
    cli.add_flag("--headless", app.headless, "No window, sound or GPU; fixed 1/60 s frames");
    cli.add_option("--seconds", app.seconds, "Quit after this many seconds of play (paused time counts)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--seed", seed, "Seed the random generator")->check(CLI::Range(0LL, 4294967295LL));
    cli.add_option("--data-dir", dataDir, "Persistent data folder (default $XDG_DATA_HOME/autosalone)");
    cli.add_option("--set", sets, "Override a config setting (key=value); repeatable")->take_all();
    cli.add_option("--screenshot", app.screenshotPath, "Write the last frame to this PNG, then quit");
    cli.add_flag("--print-save", printSave, "Decrypt the save file and print its JSON");
    cli.add_option("--script", scriptPath, "Play the touches and keys of this input script (see README)");
    std::string windowSize;
    cli.add_option("--window", windowSize, "Window size in pixels, WIDTHxHEIGHT (default 1280x720)");
    CLI11_PARSE(cli, argc, argv);
    if (!windowSize.empty()) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        if (std::sscanf(windowSize.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') ||
            w < 160 || h < 120 || w > 16384 || h > 16384) {
            std::fprintf(stderr, "autosalone: --window expects WIDTHxHEIGHT (at least 160x120), got '%s'\n",
                         windowSize.c_str());
            return 2;
        }
        app.width = w;
        app.height = h;
    }
    // The window's icon is the game's own emblem.
    const Image2D icon = CarEmblem(128);
    app.iconWidth = icon.width;
    app.iconHeight = icon.height;
    app.iconRgba = icon.rgba;

    if (app.headless && !app.screenshotPath.empty()) {
        std::fprintf(stderr, "autosalone: --screenshot needs rendering; it cannot be used with --headless\n");
        return 2;
    }

    LaunchOptions& launch = LaunchOptions::get();
    if (seed >= 0) {
        launch.seed = static_cast<uint32_t>(seed);
        eng::Random::seed(static_cast<uint64_t>(seed));
    }
    for (const std::string& kv : sets)
        if (!launch.addSetting(kv)) {
            std::fprintf(stderr, "autosalone: --set expects key=value, got '%s'\n", kv.c_str());
            return 2;
        }

    const std::filesystem::path data = dataDir.empty() ? defaultDataDir() : std::filesystem::path(dataDir);
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (ec || !std::filesystem::is_directory(data)) {
        std::fprintf(stderr, "autosalone: cannot create the data folder %s: %s\n", data.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    eng::Paths::setPersistentDataPath(data);
    // The designer data: beside the program in a build tree, under the install prefix once installed.
    const std::vector<std::filesystem::path> candidates = eng::Paths::dataFolderCandidates(
        eng::Paths::executablePath(argv[0]), "autosalone", AUTOSALONE_INSTALLED_DATA_DIR);
    const std::optional<std::filesystem::path> gameData =
        eng::Paths::findDataFolder(candidates, "config.json");
    if (!gameData) {
        std::string looked;
        for (const std::filesystem::path& c : candidates)
            looked += (looked.empty() ? "" : ", ") + c.string();
        std::fprintf(stderr, "autosalone: cannot find the game's data folder (looked in %s)\n",
                     looked.c_str());
        return 1;
    }
    eng::Paths::setDataPath(*gameData);

    // Settings: data/config.json, then the --set overrides in order. Without
    // them the pass phrase is unknown and every save would look damaged, so the
    // program stops here, before any save is touched.
    Config& config = GameConfig();
    if (std::string problem = config.LoadFile(eng::Paths::dataPath() / "config.json"); !problem.empty()) {
        std::fprintf(stderr, "autosalone: %s\n", problem.c_str());
        return 1;
    }
    {
        std::vector<std::string> keys;
        for (const auto& [key, value] : launch.settings)
            keys.push_back(key);
        for (const std::string& key : config.UnknownKeys(keys, SettingsWithDefaults()))
            std::fprintf(stderr, "autosalone: warning: --set %s: no setting has this name (a typo?)\n",
                         key.c_str());
    }
    for (const auto& [key, value] : launch.settings)
        config.Set(key, value);
    if (std::string problem = SavePassphraseProblem(config); !problem.empty()) {
        std::fprintf(stderr, "autosalone: %s; saves are left untouched\n", problem.c_str());
        return 1;
    }

    if (printSave) {
        std::string why;
        auto json = DataHandler::DescribeSave(data / "Saves", config.getString("save.passphrase"), why);
        if (!json) {
            std::fprintf(stderr, "autosalone: %s\n", why.c_str());
            return 1;
        }
        std::printf("%s\n", json->c_str());
        return 0;
    }

    // A broken catalogue is a broken build of the game's data: stop with the reason.
    if (auto cars = LoadCarCatalogue(eng::Paths::dataPath() / "cars.json"); !cars.ok()) {
        std::fprintf(stderr, "autosalone: %s\n", cars.error.c_str());
        return 1;
    }
    if (auto cars = LoadPersonalCarCatalogue(eng::Paths::dataPath() / "personal_cars.json"); !cars.ok()) {
        std::fprintf(stderr, "autosalone: %s\n", cars.error.c_str());
        return 1;
    }
    if (auto dialogs = LoadNpcDialogs(eng::Paths::dataPath() / "dialogs.json"); !dialogs.ok()) {
        std::fprintf(stderr, "autosalone: %s\n", dialogs.error.c_str());
        return 1;
    }
    if (auto town = LoadTownDefinition(eng::Paths::dataPath() / "town.json"); !town.ok()) {
        std::fprintf(stderr, "autosalone: %s\n", town.error.c_str());
        return 1;
    }

    if (auto tutorial = TutorialHandler::LoadTutorialMessages(eng::Paths::dataPath() / "tutorial.json");
        !tutorial.ok()) {
        std::fprintf(stderr, "autosalone: %s\n", tutorial.error.c_str());
        return 1;
    }

    app.frameReportSeconds = double(config.getFloat("debug.frameReport", 0.0f));
    if (config.Has("debug.holdFrames")) app.holdFrames = config.getBool("debug.holdFrames") ? 1 : 0;
    app.shaderWarmupThreads = config.getInt("debug.shaderWarmup", app.shaderWarmupThreads);
    // The game's sounds are made while the window and the renderer open.
    SoundBank::prepareInBackground();
    eng::Application application(app);
    if (!application.init()) return 1;
    // The renderer draws whatever canvases the UI layer has this frame.
    eng::RenderSystem::get().setOverlaySource(eng::ui::Canvas::collectBatches);
    // Screen canvases follow the window as it is resized or goes full screen.
    eng::ui::Canvas::setScreenSizeSource(
        [] { return glm::vec2(float(eng::Screen::width()), float(eng::Screen::height())); });

    std::unique_ptr<eng::AudioSystem> audio;
    if (!app.headless) {
        audio = std::make_unique<eng::AudioSystem>(eng::createOpenALBackend());
        audio->install();
    }

    eng::InputScript script;
    if (!scriptPath.empty()) {
        std::string problem;
        if (!script.load(scriptPath, problem)) {
            std::fprintf(stderr, "autosalone: %s: %s\n", scriptPath.c_str(), problem.c_str());
            return 2;
        }
        script.install([] { return glm::vec2(eng::Screen::width(), eng::Screen::height()); });
    }

    // Links open in the desktop's browser or mail program; a headless run opens nothing.
    if (!app.headless) services::SetLinkOpener(std::make_shared<eng::SystemLinkOpener>());
    // SIGTERM and SIGINT only raise a flag; the frame ends, then the game saves
    // on the main thread and quits.
    std::signal(SIGTERM, onQuitSignal);
    std::signal(SIGINT, onQuitSignal);
    QuitWatch watch;
    eng::Runtime::get().addSystem(&watch, 1000);
    SaveStress stress; // the kill test's buying and saving
    if (config.getBool("debug.saveStress")) stress.install();

    RegisterGameScenes();
    eng::SceneManager::loadScene(0);
    int code = application.run();
    eng::Runtime::get().removeSystem(&watch);
    stress.uninstall();
    if (DataHandler::SINGLETON && !DataHandler::SINGLETON->LoadFailure().empty()) {
        std::fprintf(stderr, "autosalone: %s\n", DataHandler::SINGLETON->LoadFailure().c_str());
        code = 1;
    } else if (DataHandler::SINGLETON && DataHandler::data) {
        DataHandler::SINGLETON->SaveGame(); // the window closed, time is up or we were told to quit
    }
    // Tear the scene down while every layer is still alive (static destructors
    // run in no useful order).
    eng::Runtime::reset();
    DataHandler::ForgetRecord();
    return code;
}
