// One headless frame of the game scene (the town, its 20 traffic cars, the player at the
// wheel of a personal car driven by the keys, wheel dust and smoke on) beside a bare
// Bullet world stepping the same number of car bodies with four wheel rays each on the
// town's ground. A frame here is one fixed step of 0.02 s, so both sides step once.
// Prints both times and their ratio; the game's frame should stay within 1.5 times.
#include "BareTown.h"

#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/content/TownLayout.h"
#include "game/core/Catalogue.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/driving/PlayerController.h"
#include "game/driving/VehicleControl.h"
#include "game/scenes/GameScenes.h"
#include "game/traffic/AICarManager.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTraffic = 20;
constexpr double kFrame = 0.02;
// Frames between the player's trips back to the start of the main street (4 s of driving).
constexpr int kTrip = 200;

void fail(const char* what) {
    std::fprintf(stderr, "bench_traffic: %s\n", what);
    std::exit(1);
}

int liveParticles() {
    int n = 0;
    for (eng::ParticleSystem* ps : eng::Runtime::get().findObjectsOfType<eng::ParticleSystem>())
        n += ps->particleCount();
    return n;
}

void BM_GameSceneFrame(benchmark::State& state) {
    eng::setLogLevel(eng::LogLevel::Warning);
    const auto root =
        std::filesystem::temp_directory_path() / ("autosalone-bench-traffic-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    eng::Runtime::reset();
    eng::PhysicsWorld::get().resetSettings();
    DataHandler::ForgetRecord();
    eng::Paths::setPersistentDataPath(root);
    eng::Paths::setDataPath(std::filesystem::path(AUTOSALONE_SOURCE_DIR) / "data");
    GameConfig().LoadFile(eng::Paths::dataPath() / "config.json");
    GameConfig().Set("net.reachable", "no");
    GameConfig().Set("traffic.cars", std::to_string(kTraffic));
    // Every car fully simulated: this is the physics' yardstick, far cars included.
    GameConfig().Set("traffic.lodDistance", "0");
    GameConfig().Set("traffic.lodReach", "0");
    RegisterGameScenes();
    eng::Runtime& rt = eng::Runtime::get();
    // The loading screen makes the record; the player then owns the first personal car.
    eng::SceneManager::loadScene(0);
    rt.run(60);
    if (!DataHandler::data || !GameManager::SINGLETON) fail("no record after the loading screen");
    DataHandler::data->hasNeverSeenAnimation = false;
    DataHandler::data->hasToTutorial = false;
    const auto catalogue = LoadPersonalCarCatalogue(eng::Paths::dataPath() / "personal_cars.json");
    if (catalogue.value.empty()) fail("no personal cars in the catalogue");
    DataHandler::data->AddPersonalCar(PersonalCar(catalogue.value.front().carIndex));
    eng::SceneManager::loadScene(2);
    rt.run(120); // the traffic starts and settles
    PlayerController* player = PlayerController::SINGLETON.get();
    if (!player || !player->personalCar) fail("the player has no personal car in the town");
    player->OnDriveListener();
    if (!player->isDriving) fail("the player did not get in");
    VehicleControl* car = player->personalCar.get();
    const glm::vec3 start{TownLayout::kLaneOffset, 0.3f, -60.0f};
    auto toStart = [&] {
        car->transform().setPositionAndRotation(start, glm::quat(1, 0, 0, 0));
        car->body()->setVelocity({0, 0, 0});
        car->body()->setAngularVelocity({0, 0, 0});
    };
    toStart();
    rt.run(25, kFrame);
    // Full throttle up the main street, a swerve now and then to make the tyres smoke.
    eng::Input::keyDown(eng::Key::W);
    float travelled = 0;
    long long particleFrames = 0;
    int frame = 0;
    glm::vec3 last = car->transform().position();
    eng::PhysicsWorld& physics = eng::PhysicsWorld::get();
    const double physicsBefore = physics.stepSeconds();
    const long long stepsBefore = physics.stepCount();
    for (auto _ : state) {
        if (++frame % kTrip == 0) {
            state.PauseTiming();
            travelled += glm::length(car->transform().position() - last);
            toStart();
            last = start;
            state.ResumeTiming();
        }
        const int inTrip = frame % kTrip;
        const bool swerve = inTrip > 120 && inTrip % 40 < 8;
        if (swerve)
            eng::Input::keyDown(eng::Key::D);
        else
            eng::Input::keyUp(eng::Key::D);
        rt.step(kFrame);
        if (frame % 10 == 0) {
            // The dust check walks the whole scene: the benchmark's, not the game's, work.
            state.PauseTiming();
            particleFrames += liveParticles() > 0;
            state.ResumeTiming();
        }
    }
    travelled += glm::length(car->transform().position() - last);
    eng::Input::reset();
    // The physics step alone, timed inside the frame by the world itself.
    state.counters["physics us"] = 1e6 * (physics.stepSeconds() - physicsBefore) /
                                   static_cast<double>(physics.stepCount() - stepsBefore);
    int traffic = 0;
    float trafficSpeed = 0;
    for (AICarManager* ai : rt.findObjectsOfType<AICarManager>()) {
        traffic += ai->IsReady();
        trafficSpeed += ai->GetSpeed() / kTraffic;
    }
    state.counters["traffic km/h"] = trafficSpeed;
    state.counters["player m"] = travelled;
    state.counters["traffic"] = traffic;
    state.counters["objects"] = eng::PhysicsWorld::get().bullet().getNumCollisionObjects();
    state.counters["pairs"] = eng::PhysicsWorld::get().bullet().getPairCache()->getNumOverlappingPairs();
    state.counters["dust %"] = 1000.0 * static_cast<double>(particleFrames) / std::max(1, frame);
    if (travelled < 20 * static_cast<float>(frame / kTrip + 1)) fail("the player's car hardly moved");
    if (traffic != kTraffic) fail("not all the traffic is driving");
    if (particleFrames == 0) fail("no wheel dust or smoke in the whole run");
    eng::Runtime::reset();
    DataHandler::ForgetRecord();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500); // 30 s of play

void BM_BareBulletFrame(benchmark::State& state) {
    bench::BareTown town(kTraffic + 1); // the traffic and the player's car
    for (int i = 0; i < 25; ++i)
        town.step(static_cast<float>(kFrame));
    for (auto _ : state)
        town.step(static_cast<float>(kFrame));
    state.counters["objects"] = town.objectCount();
    state.counters["pairs"] = town.pairCount();
    state.counters["upright"] = town.carsUpright();
    if (town.carsUpright() != town.carCount()) fail("a bare car fell over or off the road");
    state.counters["rays/car"] = static_cast<double>(town.rayCount()) / static_cast<double>(town.carCount()) /
                                 static_cast<double>(state.iterations() + 25);
}
BENCHMARK(BM_BareBulletFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500);

// Keeps each run's wall and CPU time per iteration for the ratios printed at the end.
class Reporter final : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, std::pair<double, double>> perIteration;
    double physics = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
            perIteration[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            if (auto it = r.counters.find("physics us"); it != r.counters.end()) physics = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Median of a list (by value: it sorts its copy).
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // AUTOSALONE_BENCH_ROUNDS=N runs the pair N times in turn: a busy machine's slow
    // spells then fall on both sides alike, and the median ratio is printed.
    const char* roundsText = std::getenv("AUTOSALONE_BENCH_ROUNDS");
    const int rounds = std::clamp(roundsText ? std::atoi(roundsText) : 1, 1, 100);
    std::vector<double> wallRatios, cpuRatios, physicsRatios;
    for (int round = 0; round < rounds; ++round) {
        Reporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::pair<double, double> game, bare;
        for (const auto& [name, t] : reporter.perIteration) {
            if (name.rfind("BM_GameSceneFrame", 0) == 0) game = t;
            if (name.rfind("BM_BareBulletFrame", 0) == 0) bare = t;
        }
        // CPU time as well: on a busy machine the wall clock also counts waiting for a core.
        if (game.first > 0 && bare.first > 0) {
            std::printf("game frame %.1f us, bare Bullet %.1f us, ratio %.2f (goal <= 1.5)\n", game.first,
                        bare.first, game.first / bare.first);
            std::printf("  in CPU time %.1f us against %.1f us, ratio %.2f\n", game.second, bare.second,
                        game.second / bare.second);
            wallRatios.push_back(game.first / bare.first);
            cpuRatios.push_back(game.second / bare.second);
        }
        if (reporter.physics > 0 && bare.first > 0) {
            std::printf("game physics step %.1f us, ratio %.2f (goal <= 1.5)\n", reporter.physics,
                        reporter.physics / bare.first);
            physicsRatios.push_back(reporter.physics / bare.first);
        }
    }
    if (rounds > 1 && !wallRatios.empty()) {
        const auto [low, high] = std::minmax_element(wallRatios.begin(), wallRatios.end());
        std::printf("%zu rounds: median ratio %.2f (range %.2f-%.2f), in CPU time %.2f, physics step %.2f\n",
                    wallRatios.size(), Median(wallRatios), *low, *high, Median(cpuRatios),
                    Median(physicsRatios));
    }
    benchmark::Shutdown();
    return 0;
}
