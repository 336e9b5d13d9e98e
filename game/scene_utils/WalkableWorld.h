#pragma once
// The scene's navigation: the navmesh baked from the town's walkable floors
// (read back from the disk cache when the town has not changed) and the crowd
// that moves the walking customers on it, for as long as the scene lives.
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

class WalkableWorld : public eng::Component {
  public:
    static eng::Ref<WalkableWorld> SINGLETON;

    /// Bakes (or reads from the cache under the data folder) the mesh for this scene.
    void Bake(const std::vector<eng::NavGeometry>& geometry);
    const std::shared_ptr<eng::NavMesh>& Mesh() const { return mesh; }

    void awake() override;
    void onDestroy() override;

  private:
    std::shared_ptr<eng::NavMesh> mesh;
    std::unique_ptr<eng::NavCrowd> crowd;
};
