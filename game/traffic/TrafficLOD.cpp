#include "game/traffic/TrafficLOD.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Time.h"
#include "game/core/GameConfig.h"
#include "game/driving/PlayerController.h"
#include "game/driving/VehicleControl.h"
#include "game/traffic/AICarManager.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kMaxPlayerSpeed = 70; // m/s
} // namespace

void TrafficLOD::awake() {
    reachDistance = GameConfig().getFloat("traffic.lodReach", reachDistance);
    viewDistance = GameConfig().getFloat("traffic.lodDistance", viewDistance);
}

bool TrafficLOD::Watchers(std::vector<Watcher>& out) {
    out.clear();
    glm::vec3 at;
    if (eng::GameObject* stand = player.get()) {
        at = stand->transform().position();
    } else if (PlayerController* pc = PlayerController::SINGLETON.get()) {
        VehicleControl* car = pc->isDriving ? pc->personalCar.get() : nullptr;
        at = car ? car->transform().position() : pc->transform().position();
    } else {
        hasLast_ = false;
        return false;
    }
    // The player's velocity from its last step; a jump (a new scene, a respawn) counts as
    // fast, so the traffic about the new place wakes at once.
    const float dt = eng::Time::fixedDeltaTime();
    glm::vec3 velocity{0.0f};
    if (hasLast_ && dt > 0) {
        velocity = (at - last_) / dt;
        const float v = glm::length(velocity);
        if (v > kMaxPlayerSpeed) velocity *= kMaxPlayerSpeed / v;
    }
    last_ = at;
    hasLast_ = true;
    out.push_back({at, velocity, reachDistance, false});
    // Only a renderer makes the cameras' pictures: headless, nothing is seen.
    if (eng::RenderSystem::get().backend())
        for (eng::Camera* c : eng::Camera::all())
            if (c->isActiveAndEnabled() && !c->isDestroyPending())
                out.push_back({c->transform().position(), velocity, viewDistance, true});
    return true;
}

void TrafficLOD::fixedUpdate() {
    const bool watched = Enabled() && Watchers(watchers_);
    const bool rendering = eng::RenderSystem::get().backend() != nullptr;
    ++step_;
    // Waking and sleeping neither add nor remove cars.
    const std::vector<AICarManager*>& cars = AICarManager::Traffic();
    for (size_t i = 0; i < cars.size(); ++i) {
        AICarManager* car = cars[i];
        if (!car->IsReady()) continue;
        // A car that moves only every few steps is looked at as often, each in its turn:
        // the closing speed's lead covers the steps between.
        if (watched && car->IsGhost() && !rendering &&
            (step_ + i) % static_cast<size_t>(std::max(1, farInterval)))
            continue;
        if (!watched) {
            car->Wake();
            continue;
        }
        const glm::vec3 p = car->GetCurrentPosition();
        const glm::vec3 v = car->transform().forward() * car->ForwardSpeed();
        bool near = false, drawn = false;
        for (const Watcher& w : watchers_) {
            const glm::vec3 d = p - w.at;
            const float d2 = glm::dot(d, d);
            if (w.camera && d2 < drawnDistance * drawnDistance) drawn = true;
            if (w.distance <= 0) continue;
            // Woken `wakeLead` seconds before the two could meet.
            const float closing =
                d2 > 0 ? std::max(0.0f, -glm::dot(v - w.velocity, d) / std::sqrt(d2)) : 0.0f;
            const float reach = w.distance + wakeLead * closing + (car->IsGhost() ? 0.0f : sleepMargin);
            if (d2 < reach * reach) near = true;
        }
        if (near) {
            car->Wake();
            continue;
        }
        car->SetGhostInterval(rendering && drawn ? 1 : farInterval);
        if (!car->IsGhost()) car->Sleep();
    }
}

void TrafficLOD::update() {
    if (!eng::RenderSystem::get().backend()) return; // nothing is drawn
    const float dt = eng::Time::deltaTime();
    std::vector<glm::vec3> cameras;
    for (eng::Camera* c : eng::Camera::all())
        if (c->isActiveAndEnabled() && !c->isDestroyPending()) cameras.push_back(c->transform().position());
    for (AICarManager* car : AICarManager::Traffic()) {
        if (!car->IsGhost() || !car->vehicleControl) continue;
        const glm::vec3 p = car->GetCurrentPosition();
        for (const glm::vec3& c : cameras)
            if (glm::dot(p - c, p - c) < drawnDistance * drawnDistance) {
                car->vehicleControl->UpdateWithoutPhysics(dt, car->ForwardSpeed());
                break;
            }
    }
}
