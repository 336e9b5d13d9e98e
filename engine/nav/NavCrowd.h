#pragma once
// The walking crowd of one scene: a DetourCrowd over that scene's NavMesh,
// stepped in the fixed step (after fixedUpdate), which then moves each agent's
// Transform. Owned by whoever builds the scene (keep it in a component or a
// scene-lifetime holder); agents of that scene find it by their scene.
#include "engine/nav/NavMesh.h"
#include "engine/scene/Runtime.h"

#include <memory>
#include <vector>

class dtCrowd;

namespace eng {

class NavMeshAgent;
class Scene;

class NavCrowd : public System {
  public:
    /// Registers with the runtime; `scene` is the scene whose agents walk here.
    NavCrowd(Scene* scene, std::shared_ptr<NavMesh> mesh, int maxAgents = 128);
    ~NavCrowd() override;
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    /// The crowd of a scene; falls back to the active scene's, then to the only one.
    static NavCrowd* forScene(Scene* scene);

    const std::shared_ptr<NavMesh>& mesh() const { return mesh_; }
    dtCrowd* detourCrowd() const { return crowd_; }
    Scene* scene() const { return scene_; }
    int agentCount() const { return static_cast<int>(agents_.size()); }

    void physicsStep(float dt) override;
    void sceneUnloading(Scene& s) override;

    // internal: used by NavMeshAgent
    void attach(NavMeshAgent* a) { agents_.push_back(a); }
    void detach(NavMeshAgent* a);

  private:
    Scene* scene_;
    std::shared_ptr<NavMesh> mesh_;
    dtCrowd* crowd_ = nullptr;
    std::vector<NavMeshAgent*> agents_;
};

} // namespace eng
