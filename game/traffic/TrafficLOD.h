#pragma once
// Takes the traffic the player can neither see nor touch out of the physics: a car
// farther than `reachDistance` from the player and than `viewDistance` from every
// camera that draws keeps to its lane without body, wheels or side rays (see
// AICarManager::Sleep), and is a physical car again, with its pose and speed, before it
// comes that near. Both distances grow with the speed the two close in at, so a car
// is woken `wakeLead` seconds before it could get there. Without a player nothing sleeps.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <vector>

class TrafficLOD : public eng::Component {
  public:
    /// m from the player (on foot or at the wheel) within which a car stays physical;
    /// 0 or less with `viewDistance` 0 or less keeps every car physical.
    float reachDistance = 12;
    /// m from each camera that draws (none without a renderer, as headless).
    float viewDistance = 60;
    float wakeLead = 1.5f; ///< s of closing speed added to both distances
    float sleepMargin = 5; ///< m further before a physical car goes to sleep
    /// m from a camera within which a sleeping car moves every step and its lamps and
    /// wheels go on; beyond, and headless, it moves every `farInterval` steps.
    float drawnDistance = 400;
    int farInterval = 10;
    /// Stands in for the player when set (tests); else the game's player.
    eng::Ref<eng::GameObject> player;

    /// Reads the settings `traffic.lodReach` and `traffic.lodDistance`.
    void awake() override;
    void fixedUpdate() override;
    void update() override;

    bool Enabled() const { return reachDistance > 0 || viewDistance > 0; }

  private:
    struct Watcher {
        glm::vec3 at, velocity;
        float distance; ///< m
        bool camera;
    };
    /// Where the player and the drawing cameras are; false when there is no player.
    bool Watchers(std::vector<Watcher>& out);
    std::vector<Watcher> watchers_;
    glm::vec3 last_{0.0f};
    bool hasLast_ = false;
    size_t step_ = 0;
};
