#pragma once
// The customer bus: a low-poly city bus about 11 m long, its origin on the ground at
// its centre, the nose along local -x and the kerb side (doors, right blinkers) along
// local +z, so that with a yaw of -90 degrees it drives toward world -z with its doors
// on the sidewalk side.
#include <vector>

namespace eng {
class GameObject;
class MeshRenderer;
} // namespace eng

struct BusModel {
    eng::GameObject* body = nullptr;
    /// Four wheels; each turns about its own y axis, which is the axle.
    std::vector<eng::GameObject*> wheels;
    eng::GameObject* brakeLights = nullptr;
    eng::GameObject* blinkerLeft = nullptr;
    eng::GameObject* blinkerRight = nullptr;
    /// The painted panels (one material slot each) that take a new colour every run.
    std::vector<eng::MeshRenderer*> paint;
    /// The solid part the traffic and the player bump into.
    eng::GameObject* collider = nullptr;

    static constexpr float kLength = 10.6f;
    static constexpr float kWidth = 2.5f;
    static constexpr float kHeight = 3.1f;

    /// Builds the bus under `parent`; the collider goes on `colliderLayer`.
    static BusModel Build(eng::GameObject* parent, int colliderLayer);
};
