#pragma once
// A character that walks the navigation mesh. Adding it to the crowd of its
// scene happens on enable; disabling it drops the agent and its path.
//
// Movement is stepped by NavCrowd in the fixed step; the agent then writes the
// Transform's position and, with updateRotation, turns it toward its velocity at
// most angularSpeed degrees a second. Arrival is ours: within stoppingDistance of
// the destination (along the path) the path is cleared and hasPath turns false.
#include "engine/nav/NavMesh.h"
#include "engine/scene/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

namespace eng {

class NavCrowd;

class NavMeshAgent : public Component {
  public:
    ~NavMeshAgent() override;

    float speed = 3.5f;          ///< top speed, metres per second
    float angularSpeed = 120.0f; ///< turning, degrees per second
    float acceleration = 8.0f;   ///< metres per second squared
    float stoppingDistance = 0;  ///< metres short of the destination to stop
    float radius = 0.4f;
    float height = 1.8f;
    bool updateRotation = true;

    /// Starts walking to the point nearest to `target` on the mesh. Returns false
    /// (status invalid) when there is no mesh near the agent or the target. The
    /// status is known at once; the crowd's own path follows on the next fixed step.
    bool setDestination(glm::vec3 target);
    glm::vec3 destination() const { return destination_; }
    NavMeshPathStatus pathStatus() const { return status_; }
    /// A path is being followed (false once arrived or stopped by a reset).
    bool hasPath() const;
    /// The path is still being searched.
    bool pathPending() const;
    /// Metres left along the path to its end (the reachable point nearest the
    /// destination on a partial path); 0 with no path.
    float remainingDistance() const { return remaining_; }
    bool isStopped() const { return stopped_; }
    void setIsStopped(bool stopped);
    glm::vec3 velocity() const { return velocity_; }
    /// Moves the agent to `p` (snapped to the mesh) at once, dropping its path.
    bool warp(glm::vec3 p);
    void resetPath();
    /// On a mesh, in a crowd.
    bool isOnNavMesh() const { return index_ >= 0; }

    void onEnable() override;
    void onDisable() override;

    // internal: used by NavCrowd
    void crowdStepped(float dt);
    void crowdGone();

  private:
    bool join();
    void leave();
    void applyParams();

    NavCrowd* crowd_ = nullptr;
    int index_ = -1;
    glm::vec3 destination_{0.0f};
    glm::vec3 velocity_{0.0f};
    glm::vec3 written_{0.0f}; // the position we last gave the Transform
    NavMeshPathStatus status_ = NavMeshPathStatus::Invalid;
    float remaining_ = 0;
    bool moving_ = false; // a move target is set and not yet reached
    bool stopped_ = false;
    bool warnedNoCrowd_ = false;
};

} // namespace eng
