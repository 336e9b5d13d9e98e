// The whole game, run three times from the same seed and the same input script,
// must end in the same record and with every car and the player in the same
// place, to the last bit: a replay, a bug report or a benchmark is only worth
// something if the game does not drift. Each run is a fresh process (forked
// before anything ran, as the program starts) with its own data folder.
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/Catalogue.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/SaveCodec.h"
#include "game/driving/PlayerController.h"
#include "game/driving/VehicleControl.h"
#include "tests/testsupport/HeadlessGame.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Beside the personal car the record owns, at the car lot: get in, drive off with
// some steering and a hand-brake turn, get out and walk. Times are seconds after
// the game scene is up.
constexpr const char* kScript = R"(
2.0 key tap E
2.5 key down W
4.4 key down D
5.3 key up D
14.0 key down Space
15.0 key up Space
17.0 key down A
18.5 key up A
24.0 key up W
25.0 key down S
28.0 key up S
36.0 key tap E
37.0 key down W
42.0 key down D
43.0 key up D
48.0 key up W
)";

/// The script with its times moved to start at `start` seconds of play.
std::string ScriptFrom(double start) {
    std::istringstream in(kScript);
    std::ostringstream out;
    double at = 0;
    std::string rest;
    while (in >> at && std::getline(in, rest))
        out << (start + at) << rest << "\n";
    return out.str();
}

struct Outcome {
    std::string save; ///< the record as JSON, without the wall-clock dates
    std::vector<glm::vec3> cars;
    glm::vec3 player{0};
    bool reachedGame = false;
    float carTravel = 0;    ///< metres the personal car ended from where the scene put it
    float playerTravel = 0; ///< the same for the player
};

/// Frames as the program's headless loop runs them: the input's "this frame" states
/// (a key just pressed) last one frame, so a tapped E gets in once and not every frame.
void PlayFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        eng::Input::beginFrame();
        eng::Runtime::get().step(1.0 / 60.0);
    }
}

Outcome RunGame(const fs::path& root) {
    const testsupport::HeadlessGame game(root);
    GameConfig().Set("debug.spawn", "shop.carSpawn");
    eng::Random::seed(20261223);
    Outcome out;

    // A new game owns no car to drive: the record is handed the first personal car as soon
    // as the loading screen has made it, before the town is built.
    const auto personalCars = LoadPersonalCarCatalogue(eng::Paths::dataPath() / "personal_cars.json");
    if (!personalCars.ok() || personalCars.value.empty()) return Outcome{};
    eng::SceneManager::loadScene(0);
    for (int f = 0; f < 3600 && eng::SceneManager::activeScene().buildIndex() != 2; ++f) {
        if (DataHandler::data && DataHandler::data->personalCars.empty())
            DataHandler::data->AddPersonalCar(PersonalCar(personalCars.value.front().carIndex));
        PlayFrames(1);
    }
    out.reachedGame = eng::SceneManager::activeScene().buildIndex() == 2;
    PlayFrames(60); // the player lands and is handed the personal car
    eng::InputScript script;
    std::string problem;
    if (!script.parse(ScriptFrom(eng::Runtime::get().realTime()), problem)) return Outcome{};
    script.install([] { return glm::vec2(1280, 720); });
    const eng::Ref<eng::GameObject> personalCar(eng::GameObject::find("PersonalCar"));
    const glm::vec3 carStart = personalCar ? personalCar->transform().position() : glm::vec3(0);
    const eng::Ref<PlayerController> player(PlayerController::SINGLETON.get());
    const glm::vec3 playerStart = player ? player->transform().position() : glm::vec3(0);
    PlayFrames(120 * 60);
    if (personalCar) out.carTravel = glm::distance(personalCar->transform().position(), carStart);
    if (player) out.playerTravel = glm::distance(player->transform().position(), playerStart);

    if (DataHandler::data) {
        nlohmann::json record = nlohmann::json::parse(SaveCodec::ToJson(*DataHandler::data));
        record.erase("lastShopRefreshDate"); // the device's clock, not the game's
        out.save = record.dump();
    }
    for (VehicleControl* car : eng::Runtime::get().findObjectsOfType<VehicleControl>())
        out.cars.push_back(car->transform().position());
    if (PlayerController* pc = PlayerController::SINGLETON.get()) out.player = pc->transform().position();

    GameConfig().Set("debug.spawn", "player.spawn");
    return out;
}

/// Exact text of an outcome: hexadecimal floats keep every bit.
std::string Describe(const Outcome& o) {
    std::ostringstream text;
    char buffer[64];
    auto put = [&](glm::vec3 v) {
        std::snprintf(buffer, sizeof buffer, "%a %a %a\n", static_cast<double>(v.x), static_cast<double>(v.y),
                      static_cast<double>(v.z));
        text << buffer;
    };
    text << (o.reachedGame ? "game\n" : "no game\n") << o.cars.size() << " cars\n";
    for (glm::vec3 c : o.cars)
        put(c);
    put(o.player);
    std::snprintf(buffer, sizeof buffer, "travel %.3f %.3f\n", static_cast<double>(o.carTravel),
                  static_cast<double>(o.playerTravel));
    text << buffer << o.save << "\n";
    return text.str();
}

/// Runs the game in a child process and returns its outcome's text.
std::string RunGameInChild(const fs::path& root) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string text = Describe(RunGame(root));
        std::size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = write(pipeEnds[1], text.data() + sent, text.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        close(pipeEnds[1]);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the run crashed";
    return text;
}

} // namespace

TEST(Determinism, SameSeedAndScriptGiveTheSameGameThreeTimes) {
    const fs::path base =
        fs::temp_directory_path() / ("autosalone-determinism-" + std::to_string(::getpid()));
    const std::string first = RunGameInChild(base / "1");
    ASSERT_EQ(first.rfind("game\n", 0), 0u) << first;
    EXPECT_EQ(first.find("\n0 cars"), std::string::npos) << first;
    // The script really drives: up the main street, some 65 m from the lot.
    float carTravel = 0, playerTravel = 0;
    const std::size_t travel = first.find("travel ");
    ASSERT_NE(travel, std::string::npos) << first;
    ASSERT_EQ(std::sscanf(first.c_str() + travel, "travel %f %f", &carTravel, &playerTravel), 2);
    EXPECT_GT(carTravel, 30.0f) << first.substr(travel, 40);
    for (int run = 2; run <= 3; ++run)
        EXPECT_EQ(RunGameInChild(base / std::to_string(run)), first) << "run " << run;
    fs::remove_all(base);
}
