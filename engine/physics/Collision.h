#pragma once
// What a collision callback receives. The data is transient: read it inside the
// callback; keep the Refs if you need the objects later.
#include "engine/scene/Object.h"

#include <glm/glm.hpp>
#include <vector>

namespace eng {

class Collider;
class Rigidbody;
class GameObject;

struct ContactPoint {
    glm::vec3 point{0.0f};
    /// Unit normal pointing from the other object toward the receiver.
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    /// Negative when the shapes overlap (metres).
    float separation = 0;
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

struct Collision {
    /// The other object's velocity minus the receiver's at the first contact point,
    /// taken before the step resolved the impact (m/s).
    glm::vec3 relativeVelocity{0.0f};
    Ref<Collider> collider;   ///< the other collider that was touched
    Ref<Rigidbody> rigidbody; ///< the other rigid body, empty for a static collider
    /// The other rigid body's object, else the other collider's object.
    Ref<GameObject> gameObject;
    std::vector<ContactPoint> contacts;
};

} // namespace eng
