#pragma once
// A piece of behaviour attached to a GameObject. Override the hooks you need;
// the runtime only calls update/fixedUpdate/lateUpdate on types that override them.
#include "engine/scene/ComponentType.h"
#include "engine/scene/Object.h"
#include "engine/scene/Task.h"

#include <functional>
#include <string>
#include <vector>

namespace eng {

class GameObject;
class Transform;
struct Collision;
class Collider;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// Enabled and on an object active in the hierarchy, after awake.
    bool isActiveAndEnabled() const;

    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;

    // Delayed calls by name. They run in scaled game time, keep running while the
    // component is disabled, and stop when it is destroyed.
    /// Calls fn once after `delay` seconds; a delay of one frame time fires on the next frame.
    void invoke(const std::string& name, float delay, std::function<void()> fn);
    /// Calls fn after `first` seconds, then every `period` seconds.
    void invokeRepeating(const std::string& name, float first, float period, std::function<void()> fn);
    void cancelInvoke();
    void cancelInvoke(const std::string& name);
    bool isInvoking(const std::string& name) const;
    bool isInvoking() const;

    /// Runs the task now up to its first co_await, then once per frame. The task is
    /// stopped when this component is destroyed or its object is deactivated.
    void startCoroutine(Task task);
    void stopAllCoroutines();

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onBecameVisible() {}
    virtual void onBecameInvisible() {}
    virtual void onApplicationPause(bool paused) {}
    virtual void onApplicationFocus(bool focused) {}
    /// The program is ending (window closed, the game's quit, a signal); the scene is still whole.
    virtual void onApplicationQuit() {}

    /// This component as a T (a base class or an interface it implements), or null.
    template <class T> T* as();

  private:
    friend class GameObject;
    friend class Runtime;
    GameObject* owner_ = nullptr;
    std::uint32_t typeId_ = 0; // of the concrete type, set when added
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false; // onEnable called and not yet onDisable
    unsigned hookMask_ = 0;
    int slots_[3] = {-1, -1, -1}; // positions in the runtime's update lists
    bool inStartQueue_ = false;
};

template <class T> T* Component::as() {
    if constexpr (std::is_same_v<T, Component>) {
        return this;
    } else {
        const std::uint32_t queried = detail::componentTypeId<T>();
        const detail::Castable known = detail::castable(typeId_, queried);
        if (known == detail::Castable::No) return nullptr;
        // Within the Component tree the cast needs no run-time search once the answer is known;
        // interfaces beside Component still need dynamic_cast to find their sub-object.
        if constexpr (std::is_base_of_v<Component, T>) {
            if (typeId_ == queried || known == detail::Castable::Yes) return static_cast<T*>(this);
        }
        T* t = dynamic_cast<T*>(this);
        if (known == detail::Castable::Unknown) detail::rememberCastable(typeId_, queried, t != nullptr);
        return t;
    }
}

} // namespace eng
