/*
 * Steps a Detour crowd over one scene's navigation mesh and passes each step on to its agents.
 * Crowds sit in a process-wide list from constructor to destructor, and forScene searches that
 * list. A crowd that fails to start stays listed with a null crowd_, so lookups pass over it and
 * its steps do nothing.
 */
#include "engine/nav/NavCrowd.h"

#include "engine/nav/NavMeshAgent.h"
#include "engine/scene/Log.h"
#include "engine/scene/Scene.h"

#include <DetourCrowd.h>

#include <algorithm>

namespace eng {

namespace {
std::vector<NavCrowd*>& crowds() {
    static std::vector<NavCrowd*> all;
    return all;
}
} // namespace

NavCrowd::NavCrowd(Scene* scene, std::shared_ptr<NavMesh> mesh, int maxAgents)
    : scene_(scene), mesh_(std::move(mesh)) {
    crowd_ = dtAllocCrowd();
    // The radius bounds the neighbour search and placement extents, not agent size.
    const float maxRadius = mesh_ ? mesh_->settings().agentRadius * 2.5f : 1.0f;
    if (!mesh_ || !crowd_ || !crowd_->init(maxAgents, maxRadius, mesh_->detourMesh())) {
        logError("NavCrowd: could not start a crowd", mesh_ ? "" : " without a navigation mesh");
        dtFreeCrowd(crowd_);
        crowd_ = nullptr;
    }
    crowds().push_back(this);
    Runtime::get().addSystem(this, 100);
}

NavCrowd::~NavCrowd() {
    Runtime::get().removeSystem(this);
    std::erase(crowds(), this);
    // The loop runs over a copy, so a detach() during the callback can't invalidate the iteration.
    for (NavMeshAgent* a : std::vector<NavMeshAgent*>(agents_))
        a->crowdGone();
    // Freed last, so the Detour crowd still exists while agents handle crowdGone().
    dtFreeCrowd(crowd_);
}

NavCrowd* NavCrowd::forScene(Scene* scene) {
    auto& all = crowds();
    for (NavCrowd* c : all)
        if (c->scene_ == scene && c->crowd_) return c;
    // Objects kept across loads belong to the persistent scene; they walk in the active one.
    Scene* active = &SceneManager::activeScene();
    for (NavCrowd* c : all)
        if (c->scene_ == active && c->crowd_) return c;
    if (all.size() == 1 && all[0]->crowd_) return all[0];
    return nullptr;
}

void NavCrowd::detach(NavMeshAgent* a) {
    std::erase(agents_, a);
}

void NavCrowd::physicsStep(float dt) {
    if (!crowd_ || agents_.empty() || dt <= 0) return;
    crowd_->update(dt, nullptr);
    // Agents are called only after the whole crowd has been updated, so each sees the finished
    // step.
    for (NavMeshAgent* a : std::vector<NavMeshAgent*>(agents_))
        a->crowdStepped(dt);
}

void NavCrowd::sceneUnloading(Scene& s) {
    if (&s != scene_) return;
    for (NavMeshAgent* a : std::vector<NavMeshAgent*>(agents_))
        a->crowdGone();
    agents_.clear();
}

} // namespace eng
