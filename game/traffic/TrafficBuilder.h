#pragma once
// Puts the town's traffic into the scene: one RoutePath object per route of the layout
// and AI cars of the catalogue's models spread over them, each with its driver, route
// follower and lights.
#include "engine/math/Color.h"
#include "engine/scene/Prefab.h"

#include <cstdint>
#include <vector>

struct CarScripObj;
struct TownRoute;
class AICarManager;
class RoutePath;

namespace traffic {

/// The AI car template: the catalogue model with the driving parts of a personal car,
/// the ray points, the driver, the route follower and the lights. `notGroundMask` is what
/// its obstacle rays may hit.
eng::Prefab AICarPrefab(const CarScripObj& model, eng::Color32 color, std::uint32_t notGroundMask);

/// One route object per route, under "Percorsi".
std::vector<RoutePath*> BuildRoutes(const std::vector<TownRoute>& routes);

/// An AI car on `route`, starting `distance` metres along it (it is placed there once ready).
AICarManager* SpawnAICar(const CarScripObj& model, eng::Color32 color, RoutePath* route, float distance,
                         std::uint32_t notGroundMask);

/// `count` cars of random catalogue models and colours, spread evenly over the routes
/// in proportion to their lengths, and the TrafficLOD that takes the far ones out of
/// the physics. Returns the drivers.
std::vector<AICarManager*> SpawnTraffic(const std::vector<RoutePath*>& routes,
                                        const std::vector<CarScripObj>& catalogue, int count,
                                        std::uint32_t notGroundMask);

/// What the AI cars' obstacle rays may hit: every layer but the town's ground.
std::uint32_t ObstacleMask();

/// Paint colours traffic is drawn in.
const std::vector<eng::Color32>& TrafficColors();

} // namespace traffic
