/*
 * Flies the camera along the waypoints and then hands over to AnimationHandler. Each update picks
 * a new target when the current one is near, moves toward it and turns the heading to the waypoint
 * after it. finishPath starts preparing the video; SwitchAnimation, called by the video's events
 * or a delayed call, waits out the minimum time before starting the animated part. The titles run
 * beside this on their own chain of delayed calls.
 */
#include "game/startup/CameraFollow.h"

#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/video/VideoPlayer.h"
#include "game/core/SoundHandler.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/startup/AnimationHandler.h"
#include "game/startup/TargetsHandler.h"
#include "game/startup/TitlesUIHandler.h"

#include <cmath>

namespace {

constexpr float kMinimumPreparation = 3.0f; // seconds from the end of the path to the video

// Without a TargetsHandler this gives the origin and the count is 0, so the path ends on the first
// update.
glm::vec3 waypoint(int index) {
    return TargetsHandler::SINGLETON ? TargetsHandler::SINGLETON->GetNextWaypoint(index) : glm::vec3(0.0f);
}

int waypointCount() {
    return TargetsHandler::SINGLETON ? TargetsHandler::SINGLETON->WaypointCount() : 0;
}

} // namespace

void CameraFollow::start() {
    currentWaypointIndex = 0;
    positionTarget = waypoint(currentWaypointIndex);
    rotationTarget = waypoint(currentWaypointIndex + 1);
    transform().setPosition(positionTarget);
    transform().setRotation(glm::quat(1, 0, 0, 0));
    titleIndex = 0;
    ShowNextTitle();
}

// Shows one title and queues the next for when this one has been read; after the last, the queued
// call clears the canvas instead. With no titles nothing is queued.
void CameraFollow::ShowNextTitle() {
    if (titleIndex >= static_cast<int>(titles.size())) return;
    const std::string& title = titles[static_cast<size_t>(titleIndex)];
    if (TitlesUIHandler::SINGLETON) TitlesUIHandler::SINGLETON->AnimateText(title);
    ++titleIndex;
    const float shown = SubtitlesHandler::GetTimeToRead(title);
    if (titleIndex < static_cast<int>(titles.size())) {
        invoke("ShowNextTitle", shown, [this] { ShowNextTitle(); });
    } else {
        invoke("AskTitlesHandlerToClearText", shown, [] {
            if (TitlesUIHandler::SINGLETON) TitlesUIHandler::SINGLETON->ClearCanvas();
        });
    }
}

void CameraFollow::update() {
    eng::Transform& t = transform();
    if (glm::distance(t.position(), positionTarget) < static_cast<float>(cameraReachDistance)) {
        // Waypoints left beyond the one being looked at. With 5 waypoints, index 1 gives 2 and the
        // next leg flies at 10, index 2 gives 1 and flies at 5, and index 3 gives 0, which ends
        // the path. The last waypoint is looked at but not flown to.
        const int remaining = waypointCount() - currentWaypointIndex - 2;
        if (remaining >= 1) {
            if (remaining <= 2) cameraMoveSpeed = remaining * 5;
            ++currentWaypointIndex;
            positionTarget = waypoint(currentWaypointIndex);
            rotationTarget = waypoint(currentWaypointIndex + 1);
        } else if (!hasFinishedPath) {
            finishPath();
        }
    }
    const float dt = eng::Time::deltaTime();
    t.setPosition(
        eng::math::moveTowards(t.position(), positionTarget, static_cast<float>(cameraMoveSpeed) * dt));

    const glm::vec3 to = rotationTarget - t.position();
    // With the target straight above or below there is no heading to compute, so the rotation
    // stays as it is.
    if (to.x * to.x + to.z * to.z > 1e-8f) {
        const glm::vec3 euler = t.eulerAngles();
        // Measured from +Z: a target along +X gives 90 degrees. Pitch and roll keep their current
        // values.
        const float heading = glm::degrees(std::atan2(to.x, to.z));
        const glm::quat wanted = eng::math::quatFromEuler({euler.x, heading, euler.z});
        t.setRotation(
            eng::math::rotateTowards(t.rotation(), wanted, static_cast<float>(cameraRotationSpeed) * dt));
    }
}

void CameraFollow::finishPath() {
    hasFinishedPath = true;
    AnimationHandler* director = AnimationHandler::SINGLETON.get();
    if (director) director->EnableAnimator();
    // Set before SwitchAnimation can run, because the wait is measured from here, even when there
    // is no video.
    loadStartTime = eng::Time::timeSinceLevelLoad();
    eng::VideoPlayer* video = director ? director->videoPlayer.get() : nullptr;
    if (!video) {
        SwitchAnimation();
        return;
    }
    // A clip that cannot be read is logged by the player; the intro goes on without it.
    video->prepareCompleted.add(this, &CameraFollow::SwitchAnimation);
    video->errorReceived.add(this, &CameraFollow::SwitchAnimation);
    // Called after both handlers are attached, so an event raised during the call itself is not
    // missed.
    video->prepare();
}

void CameraFollow::SwitchAnimation() {
    const float waited = eng::Time::timeSinceLevelLoad() - loadStartTime;
    if (waited < kMinimumPreparation) {
        // If the video is ready after 1 second, this comes back 2 seconds later.
        invoke("RecallSwitchAnimation", kMinimumPreparation - waited, [this] { SwitchAnimation(); });
        return;
    }
    if (AnimationHandler* director = AnimationHandler::SINGLETON.get()) {
        if (director->videoPlayer) {
            // Later video events must not call into this component, which is destroyed below.
            director->videoPlayer->prepareCompleted.removeAll(this);
            director->videoPlayer->errorReceived.removeAll(this);
        }
    }
    // Titles still due would die with this component's delayed calls and one would
    // stay on screen for good: they end with the flight.
    if ((isInvoking("ShowNextTitle") || isInvoking("AskTitlesHandlerToClearText")) &&
        TitlesUIHandler::SINGLETON)
        TitlesUIHandler::SINGLETON->ClearCanvas();
    gameObject()->setActive(false);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->SetMusicVolume(0.25f);
    if (AnimationHandler::SINGLETON) AnimationHandler::SINGLETON->StartAnimating();
    // Destroys only the component; its object stays behind, inactive.
    eng::destroy(this);
}
