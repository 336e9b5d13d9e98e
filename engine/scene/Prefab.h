#pragma once
// Templates: a prefab is a factory that builds a fresh object tree.
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>

namespace eng {

class GameObject;
class Transform;
class Component;

struct Prefab {
    std::string name;
    std::function<GameObject*()> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

/// Builds the prefab; its components awake after the whole tree exists, so
/// fields set by the factory are in place when awake runs.
GameObject* instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* instantiate(const Prefab& prefab, glm::vec3 position, glm::quat rotation,
                        Transform* parent = nullptr);

/// Destroys the object (with its children) at the end of the frame, or after `delay` seconds.
void destroy(GameObject* obj, float delay = 0);
/// Removes one component at the end of the frame.
void destroy(Component* c);

/// Holds back awake/onEnable of everything created while it lives; nested guards
/// release at the outermost one.
class ConstructionGuard {
  public:
    ConstructionGuard();
    ~ConstructionGuard();
    ConstructionGuard(const ConstructionGuard&) = delete;
    ConstructionGuard& operator=(const ConstructionGuard&) = delete;
};

} // namespace eng
