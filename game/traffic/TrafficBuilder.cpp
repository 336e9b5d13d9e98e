/*
 * Turns route layouts into spline objects and fills them with AI cars. SpawnTraffic picks model,
 * colour and position for each car and hands them to SpawnAICar, which instantiates a prefab from
 * AICarPrefab and then gives the follower its route and start distance. The prefab wires driver,
 * follower and signals to one another, so they work as a unit from the moment the car is built.
 */
#include "game/traffic/TrafficBuilder.h"

#include "engine/math/Random.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "game/content/CarModels.h"
#include "game/content/TownLayout.h"
#include "game/core/CarScripObj.h"
#include "game/core/Layers.h"
#include "game/core/PersCarScripObj.h"
#include "game/driving/DrivableCar.h"
#include "game/driving/VehicleControl.h"
#include "game/traffic/AICarManager.h"
#include "game/traffic/AICarSignals.h"
#include "game/traffic/AIPathFollower.h"
#include "game/traffic/RoutePath.h"
#include "game/traffic/TrafficLOD.h"

#include <algorithm>
#include <cmath>

namespace traffic {

namespace {

// Town traffic: a steady pace that takes the corners of the street grid without skidding.
constexpr int kCruiseSpeed = 40; // km/h
constexpr float kRayHeight = 0.6f;

// `local` is relative to the car, so the point travels and turns with it.
eng::GameObject* addPoint(eng::GameObject* car, const char* name, glm::vec3 local) {
    auto* p = eng::GameObject::create(name, &car->transform());
    p->transform().setLocalPosition(local);
    return p;
}

// Size and style come from the model, while power, capacity and mass are the same for all traffic.
PersCarScripObj drivable(const CarScripObj& model) {
    PersCarScripObj e;
    e.carIndex = model.carIndex;
    e.carName = model.carName;
    e.style = model.style;
    e.length = model.length;
    e.width = model.width;
    e.height = model.height;
    e.wheelbase = model.wheelbase;
    e.power = 30;
    e.capacity = 4;
    e.mass = 1200;
    return e;
}

} // namespace

std::uint32_t ObstacleMask() {
    return eng::Physics::kDefaultRaycastLayers & ~(1u << kGroundLayer);
}

// Built once and shared. The first entry is also the paint of models that cannot change colour, so
// the order matters.
const std::vector<eng::Color32>& TrafficColors() {
    static const std::vector<eng::Color32> colors{
        {236, 236, 232, 255}, {30, 30, 34, 255},   {160, 164, 170, 255}, {178, 28, 34, 255},
        {28, 64, 140, 255},   {22, 92, 60, 255},   {210, 170, 40, 255},  {96, 50, 30, 255},
        {70, 120, 170, 255},  {120, 124, 128, 255}};
    return colors;
}

// The builder captures its data by value, so the prefab does not depend on `model` outliving this
// call. No car exists until the prefab is built.
eng::Prefab AICarPrefab(const CarScripObj& model, eng::Color32 color, std::uint32_t notGroundMask) {
    const PersCarScripObj e = drivable(model);
    const eng::Prefab body = DrivableCarPrefab(e);
    return {"AICar", [body, e, color, notGroundMask] {
                eng::GameObject* car = body.build();
                car->setName("AICar " + e.carName);
                SetCarColor(car, color);
                // A 4 m car gets its ray points at 4 * 0.5 + 0.15 = 2.15 m ahead of its origin.
                const float front = e.length * 0.5f + 0.15f; // just ahead of the shell
                // A tighter lock than the player's cars: the lanes turn on a 5 m radius at the
                // junctions, inside a 25-degree car's turning circle.
                if (auto* vc = car->getComponent<VehicleControl>()) vc->carSetting.maxSteerAngle = 38;
                auto* ai = car->addComponent<AICarManager>();
                ai->carCollider = car->getComponent<eng::BoxCollider>();
                ai->carFrontPoint = addPoint(car, "FrontPoint", {0, kRayHeight, front});
                ai->carRightPoint = addPoint(car, "RightPoint", {e.width * 0.5f, kRayHeight, front});
                ai->carLeftPoint = addPoint(car, "LeftPoint", {-e.width * 0.5f, kRayHeight, front});
                ai->notGroundMask = notGroundMask;
                ai->maxSpeed = kCruiseSpeed;

                auto* follower = car->addComponent<AIPathFollower>();
                follower->carAI = ai;
                // The follower's start() copies this into its current offset, so it has to be set
                // before then.
                follower->minXOffset = TownLayout::kLaneOffset;
                // Shortens the waypoint's step: at a GetSpeed of 30 it is (30 + 10) / 4 = 10 m,
                // against 20 m with the default of 2.
                follower->pathStifness = 4;
                follower->maxRandomPullOver = 120;

                auto* signals = car->addComponent<AICarSignals>();
                signals->driver = ai;
                signals->follower = follower;
                // Comes after the ray points are added, so that they take the car's layer too.
                for (eng::Transform* c : car->transform().children())
                    c->gameObject()->setLayer(car->layer());
                return car;
            }};
}

// The result keeps the order of `routes`.
std::vector<RoutePath*> BuildRoutes(const std::vector<TownRoute>& routes) {
    std::vector<RoutePath*> out;
    auto* parent = eng::GameObject::create("Percorsi");
    for (const TownRoute& r : routes) {
        auto* go = eng::GameObject::create(r.name, &parent->transform());
        auto* path = go->addComponent<RoutePath>();
        path->path = eng::LoopSpline(r.points);
        out.push_back(path);
    }
    return out;
}

AICarManager* SpawnAICar(const CarScripObj& model, eng::Color32 color, RoutePath* route, float distance,
                         std::uint32_t notGroundMask) {
    // Without a route the car stands at the origin, facing +z.
    const glm::vec3 at = route ? route->GetPointAtDistance(distance) : glm::vec3(0.0f);
    const glm::vec3 f = route ? route->GetDirectionAtDistance(distance) : glm::vec3(0, 0, 1);
    // Yaw only, so a sloping route does not pitch the car: a direction along +z gives 0 degrees,
    // along +x 90.
    const glm::quat heading = eng::math::quatFromEuler({0, glm::degrees(std::atan2(f.x, f.z)), 0});
    eng::GameObject* car =
        eng::instantiate(AICarPrefab(model, color, notGroundMask), at + glm::vec3(0, 1, 0), heading);
    auto* follower = car->getComponent<AIPathFollower>();
    // The follower's SetupPath gives up when it has no path, so route and distance must be in
    // place before the car reports ready.
    follower->path = route;
    follower->currentDistance = distance;
    return car->getComponent<AICarManager>();
}

std::vector<AICarManager*> SpawnTraffic(const std::vector<RoutePath*>& routes,
                                        const std::vector<CarScripObj>& catalogue, int count,
                                        std::uint32_t notGroundMask) {
    std::vector<AICarManager*> cars;
    // With nothing to spread, the result is empty and no TrafficLOD is created.
    if (routes.empty() || catalogue.empty() || count <= 0) return cars;
    float total = 0;
    for (RoutePath* r : routes)
        total += r->length();
    if (total <= 0) return cars;
    // The far traffic out of the physics; it wakes before the player could tell.
    eng::GameObject::create("Traffico")->addComponent<TrafficLOD>();
    // Evenly spaced over all routes laid end to end, so longer routes get more cars.
    const float spacing = total / static_cast<float>(count);
    // Starting half a spacing in centres the cars in their shares. Routes of 100 m and 300 m with
    // 4 cars give a spacing of 100 and positions 50, 150, 250 and 350: one car on the first route,
    // three on the second.
    float offset = spacing * 0.5f;
    size_t route = 0;
    float routeStart = 0;
    for (int i = 0; i < count; ++i) {
        const float at = offset + spacing * static_cast<float>(i);
        // Positions only grow, so the search never steps back. The loop can pass several short
        // routes at once, and the bound on `route` keeps a position rounded past the end on the
        // last one.
        while (route + 1 < routes.size() && at >= routeStart + routes[route]->length()) {
            routeStart += routes[route]->length();
            ++route;
        }
        const CarScripObj& model =
            catalogue[static_cast<size_t>(eng::Random::range(0, static_cast<int>(catalogue.size())))];
        const auto& palette = TrafficColors();
        const eng::Color32 color =
            model.canChangeColor
                ? palette[static_cast<size_t>(eng::Random::range(0, static_cast<int>(palette.size())))]
                : palette[0];
        // Converts the position over all routes into one along this route: 250 with a route start
        // of 100 becomes 150 m.
        cars.push_back(SpawnAICar(model, color, routes[route], at - routeStart, notGroundMask));
    }
    return cars;
}

} // namespace traffic
