/*
 * Ties a scene object to one agent slot in a Detour crowd. Enabling it looks for the mesh near the
 * object and takes a slot; disabling or destruction gives the slot back. A destination is checked
 * with a plain path search, then handed to the crowd, and crowdStepped later reads the agent's
 * state back, writes the Transform, measures the distance left and detects arrival. A non-negative
 * index_ means a slot is held, so methods test it before they touch the crowd. written_ lets a
 * move made by the game be told apart from one made by the crowd.
 */
#include "engine/nav/NavMeshAgent.h"

#include "engine/nav/NavCrowd.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Transform.h"

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Without a margin an agent slowing toward its end point would never quite arrive.
constexpr float kArrivalMargin = 0.05f;
// A Transform moved by more than this since our last write was moved by the game.
constexpr float kMovedOutside = 1e-3f;
// How far from the agent the mesh is searched when it joins or warps.
constexpr float kPlacementReach = 2.0f;

// These three states lie between asking for a target and having a path; a valid or failed target
// is no longer pending.
bool pending(unsigned char state) {
    return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

} // namespace

NavMeshAgent::~NavMeshAgent() {
    leave();
}

void NavMeshAgent::onEnable() {
    join();
}

void NavMeshAgent::onDisable() {
    leave();
}

bool NavMeshAgent::join() {
    // Joining twice is harmless, so setDestination and warp can call this whenever no slot is
    // held.
    if (index_ >= 0) return true;
    crowd_ = NavCrowd::forScene(gameObject()->scene());
    if (!crowd_) {
        // The flag is not cleared on success or on disable, so a component gives this warning once
        // in its life.
        if (!warnedNoCrowd_) logWarning("NavMeshAgent on ", name(), ": no navigation crowd in its scene");
        warnedNoCrowd_ = true;
        return false;
    }
    const glm::vec3 at = transform().position();
    NavMeshHit hit;
    if (!crowd_->mesh()->samplePosition(at, kPlacementReach, hit)) {
        logWarning("NavMeshAgent on ", name(), ": not close enough to the navigation mesh");
        crowd_ = nullptr;
        return false;
    }
    dtCrowdAgentParams p{};
    p.radius = radius;
    p.height = height;
    p.maxAcceleration = acceleration;
    // A stop requested before joining takes effect here, because setIsStopped stores the flag even
    // without a slot.
    p.maxSpeed = stopped_ ? 0.0f : speed;
    // Both ranges grow with the agent: the default radius of 0.4 gives 4.8 m for neighbours and
    // walls and 12 m for path shortcuts.
    p.collisionQueryRange = radius * 12.0f;
    p.pathOptimizationRange = radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    index_ = crowd_->detourCrowd()->addAgent(&hit.position.x, &p);
    if (index_ < 0) {
        logWarning("NavMeshAgent on ", name(), ": the crowd is full");
        crowd_ = nullptr;
        return false;
    }
    crowd_->attach(this);
    // This is the Transform's own position, not the snapped one, so the first step does not
    // mistake the snap for a move by the game.
    written_ = at;
    moving_ = false;
    remaining_ = 0;
    velocity_ = glm::vec3(0.0f);
    return true;
}

void NavMeshAgent::leave() {
    if (crowd_ && index_ >= 0) {
        // The slot is released while crowd_ and index_ still name it; both are cleared below.
        if (dtCrowd* c = crowd_->detourCrowd()) c->removeAgent(index_);
        crowd_->detach(this);
    }
    crowd_ = nullptr;
    index_ = -1;
    moving_ = false;
    remaining_ = 0;
    velocity_ = glm::vec3(0.0f);
}

// Forgets the slot without calling into the crowd. warp uses it once the slot has been removed and
// the agent detached, when there is nothing left to release.
void NavMeshAgent::crowdGone() {
    crowd_ = nullptr;
    index_ = -1;
    moving_ = false;
    velocity_ = glm::vec3(0.0f);
}

void NavMeshAgent::applyParams() {
    if (!crowd_ || index_ < 0) return;
    dtCrowd* c = crowd_->detourCrowd();
    // Starting from the live parameters keeps what only join sets, such as the update flags and
    // the separation weight.
    dtCrowdAgentParams p = c->getAgent(index_)->params;
    p.radius = radius;
    p.height = height;
    p.maxAcceleration = acceleration;
    // A stopped agent keeps its path and brakes at its own acceleration.
    p.maxSpeed = stopped_ ? 0.0f : speed;
    c->updateAgentParameters(index_, &p);
}

bool NavMeshAgent::setDestination(glm::vec3 target) {
    if (index_ < 0 && isActiveAndEnabled()) join();
    if (index_ < 0) {
        status_ = NavMeshPathStatus::Invalid;
        return false;
    }
    // The public tuning fields are plain members, so a change to speed or radius reaches a joined
    // agent only through a call like this one.
    applyParams();
    const NavMesh& mesh = *crowd_->mesh();
    dtCrowd* c = crowd_->detourCrowd();
    const dtCrowdAgent* ag = c->getAgent(index_);
    const glm::vec3 from(ag->npos[0], ag->npos[1], ag->npos[2]);

    // The crowd plans over several steps; a plain search now tells the caller at
    // once whether the target can be reached at all.
    NavMeshPath path;
    status_ = mesh.calculatePath(from, target, path);
    if (status_ == NavMeshPathStatus::Invalid) return false;

    dtQueryFilter filter;
    const glm::vec3 ext = mesh.queryExtents();
    dtPolyRef ref = 0;
    glm::vec3 onMesh;
    // The search can succeed and still find no polygon, leaving ref at 0, so both are tested
    // before onMesh is used.
    if (dtStatusFailed(mesh.detourQuery()->findNearestPoly(&target.x, &ext.x, &filter, &ref, &onMesh.x)) ||
        !ref || !c->requestMoveTarget(index_, ref, &onMesh.x)) {
        status_ = NavMeshPathStatus::Invalid;
        return false;
    }
    // The snapped point is stored, so destination() can differ from the target that was passed in.
    destination_ = onMesh;
    // The plain search's length serves until the crowd's own path is valid and crowdStepped
    // measures it afresh.
    remaining_ = path.length();
    moving_ = true;
    return true;
}

bool NavMeshAgent::hasPath() const {
    if (!crowd_ || index_ < 0 || !moving_) return false;
    return crowd_->detourCrowd()->getAgent(index_)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshAgent::pathPending() const {
    if (!crowd_ || index_ < 0 || !moving_) return false;
    return pending(crowd_->detourCrowd()->getAgent(index_)->targetState);
}

void NavMeshAgent::setIsStopped(bool stopped) {
    stopped_ = stopped;
    applyParams();
}

void NavMeshAgent::resetPath() {
    if (crowd_ && index_ >= 0) crowd_->detourCrowd()->resetMoveTarget(index_);
    moving_ = false;
    remaining_ = 0;
}

bool NavMeshAgent::warp(glm::vec3 p) {
    if (index_ < 0 && isActiveAndEnabled()) join();
    if (index_ < 0) return false;
    // A point too far from the mesh is refused before anything is removed, so the agent and its
    // path stay as they were.
    NavMeshHit hit;
    if (!crowd_->mesh()->samplePosition(p, kPlacementReach, hit)) return false;
    dtCrowd* c = crowd_->detourCrowd();
    // Copied by value because the slot is about to be released; adding the agent again also drops
    // its old corridor and velocity.
    dtCrowdAgentParams params = c->getAgent(index_)->params;
    c->removeAgent(index_);
    // The slot just freed is the first free one, so the agent keeps its index.
    const int again = c->addAgent(&hit.position.x, &params);
    if (again < 0) {
        crowd_->detach(this);
        crowdGone();
        return false;
    }
    index_ = again;
    moving_ = false;
    remaining_ = 0;
    velocity_ = glm::vec3(0.0f);
    transform().setPosition(hit.position);
    written_ = hit.position;
    return true;
}

void NavMeshAgent::crowdStepped(float dt) {
    if (!crowd_ || index_ < 0) return;
    // The game placed the object itself (a spawn, a teleport): follow it.
    if (glm::distance(transform().position(), written_) > kMovedOutside) {
        const glm::vec3 target = destination_;
        // warp clears moving_, so it is read first; otherwise the walk to the old destination
        // would not resume. If warp fails, written_ is unchanged and the next step tries again.
        const bool wasMoving = moving_;
        if (warp(transform().position()) && wasMoving) setDestination(target);
        return;
    }
    dtCrowd* c = crowd_->detourCrowd();
    const dtCrowdAgent* ag = c->getAgent(index_);
    const glm::vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
    velocity_ = glm::vec3(ag->vel[0], ag->vel[1], ag->vel[2]);

    if (moving_) {
        if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            status_ = NavMeshPathStatus::Invalid;
            moving_ = false;
            remaining_ = 0;
        } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            status_ = ag->partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
            // Corners ahead, then straight on to the corridor's end when it lies beyond them.
            float d = 0;
            // Sums the legs from the agent through its corners. On a straight line with corners at
            // 3 and 5 m and the corridor's end at 9 m, that is 3 + 2 + 4 = 9.
            glm::vec3 prev = pos;
            for (int i = 0; i < ag->ncorners; ++i) {
                glm::vec3 cnr(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
                d += glm::distance(prev, cnr);
                prev = cnr;
            }
            const bool endSeen =
                ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
            if (!endSeen) {
                const float* t = ag->corridor.getTarget();
                d += glm::distance(prev, glm::vec3(t[0], t[1], t[2]));
            }
            remaining_ = d;
            // With stoppingDistance at 0 the margin of 0.05 m decides. A partial path arrives the
            // same way, at its reachable end.
            if (remaining_ <= std::max(stoppingDistance, kArrivalMargin)) {
                c->resetMoveTarget(index_);
                moving_ = false;
            }
        }
    }

    transform().setPosition(pos);
    // Read back rather than copied from pos, so rounding inside the Transform does not look like a
    // move by the game.
    written_ = transform().position();

    const glm::vec2 flat(velocity_.x, velocity_.z);
    // Below 0.05 m/s the direction of travel is mostly noise, and the agent keeps its heading.
    if (updateRotation && glm::length(flat) > 0.05f) {
        const float want = std::atan2(flat.x, flat.y);
        const glm::vec3 f = transform().forward();
        const float have = std::atan2(f.x, f.z);
        // Wrapping picks the shorter turn: from -170 to 170 degrees the difference is 340, which
        // becomes -20. At 120 degrees a second and a 0.02 s step, at most 2.4 of those are turned.
        float delta = want - have;
        while (delta > glm::pi<float>())
            delta -= glm::two_pi<float>();
        while (delta < -glm::pi<float>())
            delta += glm::two_pi<float>();
        const float maxTurn = glm::radians(angularSpeed) * dt;
        delta = std::clamp(delta, -maxTurn, maxTurn);
        transform().setRotation(glm::angleAxis(delta, glm::vec3(0, 1, 0)) * transform().rotation());
    }
}

} // namespace eng
