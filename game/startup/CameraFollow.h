#pragma once
// The intro's flight: the camera flies from waypoint to waypoint, turning toward
// the one after, while the titles take turns on screen. At the end of the path the
// video is prepared and, once it is ready and at least 3 seconds have passed, the
// animated part takes over and this component removes itself.
#include "engine/scene/Component.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

class CameraFollow : public eng::Component {
  public:
    glm::vec3 positionTarget{0.0f};
    glm::vec3 rotationTarget{0.0f};
    /// Units per second; lowered for the last two legs.
    int cameraMoveSpeed = 10;
    /// Degrees per second.
    int cameraRotationSpeed = 40;
    /// A waypoint closer than this counts as reached.
    int cameraReachDistance = 1;
    std::vector<std::string> titles;

    void start() override;
    void update() override;

    /// The video is ready (or could not be read): hands over to the animated part.
    void SwitchAnimation();
    void ShowNextTitle();

    bool HasFinishedPath() const { return hasFinishedPath; }
    int CurrentWaypointIndex() const { return currentWaypointIndex; }

  private:
    void finishPath();

    int currentWaypointIndex = 0;
    int titleIndex = 0;
    bool hasFinishedPath = false;
    float loadStartTime = 0;
};
