/*
 * Owns the scene's navigation mesh and the crowd that runs on it. Bake() may come before or after
 * awake(): whichever finds a mesh and, for Bake(), a loaded scene creates the crowd, and the null
 * checks keep it to one.
 */
#include "game/scene_utils/WalkableWorld.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"

#include <chrono>

eng::Ref<WalkableWorld> WalkableWorld::SINGLETON;

void WalkableWorld::awake() {
    SINGLETON = this;
    if (mesh && !crowd) crowd = std::make_unique<eng::NavCrowd>(gameObject()->scene(), mesh);
}

void WalkableWorld::onDestroy() {
    crowd.reset();
    // Another instance may have taken SINGLETON over since, and its reference must not be cleared
    // by this one.
    if (SINGLETON.get() == this) SINGLETON.reset();
}

void WalkableWorld::Bake(const std::vector<eng::NavGeometry>& geometry) {
    const auto t0 = std::chrono::steady_clock::now();
    // The build bakes the town's mesh ahead (prebuilt/); a town changed since is baked
    // here once and kept in the data folder's cache.
    mesh = eng::NavMesh::bake(geometry, {}, eng::Paths::persistentDataPath() / "navcache",
                              eng::Paths::prebuiltPath());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!mesh) {
        eng::logError("the town has no walkable navigation mesh; customers cannot walk");
        return;
    }
    eng::logInfo("navigation mesh ready in ", static_cast<int>(ms), " ms",
                 mesh->loadedFromPrebuilt() ? " (prebuilt)"
                 : mesh->loadedFromCache()  ? " (from the cache)"
                                            : " (baked)");
    if (isActiveAndEnabled() || gameObject()->activeInHierarchy()) {
        // While the scene is still loading the crowd is left to awake(), which finds the mesh set
        // here.
        if (!crowd && gameObject()->scene()->isLoaded())
            crowd = std::make_unique<eng::NavCrowd>(gameObject()->scene(), mesh);
    }
}
