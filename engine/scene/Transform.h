#pragma once
// Position, rotation and scale of a scene object, relative to its parent.
// Axes: +x right, +y up, +z forward; angles in degrees.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace eng {

class GameObject;

class Transform {
  public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return owner_; }

    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void setLocalPosition(glm::vec3 p);
    void setLocalRotation(glm::quat q);
    void setLocalScale(glm::vec3 s);
    /// Both at once: children are told of the change once.
    void setLocalPositionAndRotation(glm::vec3 p, glm::quat q);
    /// Euler angles in degrees, applied z, then x, then y; read back in [0, 360).
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void setPosition(glm::vec3 p);
    void setRotation(glm::quat q);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(glm::vec3 degrees);
    void setPositionAndRotation(glm::vec3 p, glm::quat q);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    void setForward(glm::vec3 f);

    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    glm::vec3 transformPoint(glm::vec3 p) const;
    glm::vec3 inverseTransformPoint(glm::vec3 p) const;
    glm::vec3 transformDirection(glm::vec3 d) const { return rotation() * d; }
    glm::vec3 inverseTransformDirection(glm::vec3 d) const { return glm::inverse(rotation()) * d; }
    glm::vec3 transformVector(glm::vec3 v) const;
    glm::vec3 inverseTransformVector(glm::vec3 v) const;

    void translate(glm::vec3 delta, bool relativeToSelf = true);
    /// Rotates by Euler degrees about the object's own axes (or the world's).
    void rotate(glm::vec3 eulerDegrees, bool relativeToSelf = true);
    void rotate(glm::vec3 axis, float degrees, bool relativeToSelf = true);
    void rotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    void lookAt(glm::vec3 target, glm::vec3 worldUp = glm::vec3(0, 1, 0));

    Transform* parent() const { return parent_; }
    /// Reparents; with worldPositionStays the world pose is kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* getChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(-1); }
    bool isChildOf(const Transform* other) const;
    /// Finds a direct child by name; "a/b" paths go down step by step.
    Transform* find(const std::string& path) const;

    /// Bumped on every change of this transform or an ancestor; renderers use it
    /// to skip unchanged objects.
    unsigned version() const { return version_; }

    /// Bumped on any change of the scene's shape anywhere: a parent, sibling order, an object's
    /// activity, a component added, enabled, disabled or destroyed. A cached walk over the
    /// hierarchy walks again only when it moved.
    static std::uint64_t hierarchyVersion() { return hierarchyVersion_; }
    static void hierarchyChanged() { ++hierarchyVersion_; }

    /// A watched transform reports each change of itself, an ancestor or its object's
    /// layer to the watch hook, so a follower (the physics world) visits only what moved.
    using WatchHook = void (*)(Transform&);
    static void setWatchHook(WatchHook hook) { watchHook_ = hook; }
    void watch(bool on) { watchers_ += on ? 1 : -1; }
    void changedForWatchers() {
        if (watchers_ > 0 && watchHook_) watchHook_(*this);
    }

  private:
    friend class GameObject;
    friend class Runtime;
    void markDirty();
    void detachFromParent();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable bool dirty_ = true;
    unsigned version_ = 0;
    int watchers_ = 0;
    static inline WatchHook watchHook_ = nullptr;
    static inline std::uint64_t hierarchyVersion_ = 1;
};

} // namespace eng
