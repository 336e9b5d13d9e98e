#pragma once
// A node of the scene: a name, tag, layer, activity flag, a Transform and components.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

#include "engine/scene/Check.h"
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace eng {

class Scene;

namespace detail {
enum HookBit : unsigned { kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4, kVisibilityHooks = 8 };
// A type overrides a hook when &T::hook no longer names Component's member.
template <class T> constexpr unsigned hookMaskOf() {
    unsigned m = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= kUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) m |= kFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) m |= kLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onBecameVisible), void (Component::*)()> ||
                  !std::is_same_v<decltype(&T::onBecameInvisible), void (Component::*)()>)
        m |= kVisibilityHooks;
    return m;
}
} // namespace detail

class GameObject final : public Object {
  public:
    /// Creates an empty object in the scene being built, else in the active scene.
    /// The pointer is valid until the object is destroyed; keep a Ref across frames.
    static GameObject* create(const std::string& name = "GameObject", Transform* parent = nullptr);
    /// First active object with this name, or nullptr.
    static GameObject* find(const std::string& name);
    static std::vector<GameObject*> findGameObjectsWithTag(const std::string& tag);
    static GameObject* findWithTag(const std::string& tag);

    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(const std::string& t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int layer) {
        // Layers become bit masks (1u << layer): outside 0..31 the shift is undefined.
        ENG_FAIL_COND_MSG(layer < 0 || layer > 31,
                          "GameObject::setLayer: layers are 0..31; the layer is unchanged");
        if (layer == layer_) return;
        layer_ = layer;
        transform_.changedForWatchers();
    }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    /// Adds a component. Its awake (and onEnable) run at once when the object is
    /// active and no scene or template is being built; else when that ends.
    template <class T, class... A> T* addComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "addComponent<T>: T must derive from eng::Component");
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        raw->typeId_ = detail::componentTypeId<T>();
        attach(std::move(c), detail::hookMaskOf<T>());
        return raw;
    }
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = c->as<T>(); t && !c->isDestroyPending()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = c->as<T>(); t && !c->isDestroyPending()) out.push_back(t);
        return out;
    }
    template <class T> T* getComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* c : transform_.children())
            if (T* t = c->gameObject()->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T> T* getComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject()->getComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// The scene this object belongs to (its root's scene).
    Scene* scene() const;
    /// Whether a component ever added here overrides onBecameVisible or onBecameInvisible.
    bool hasVisibilityListeners() const { return visibilityListeners_; }

  private:
    friend class Runtime;
    friend class Transform;
    explicit GameObject(std::string name);
    void attach(std::unique_ptr<Component> c, unsigned hookMask);
    void parentChanged(bool wasActiveInHierarchy);
    template <class T> void collectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy_) return;
        for (T* t : getComponents<T>())
            out.push_back(t);
        for (Transform* c : transform_.children())
            c->gameObject()->collectInChildren<T>(out, includeInactive);
    }

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr; // meaningful on roots
    size_t index_ = 0;       // position in the runtime's object list
    bool visibilityListeners_ = false;
};

template <class T> T* Component::getComponent() const {
    return owner_->getComponent<T>();
}
template <class T> T* Component::getComponentInChildren(bool includeInactive) const {
    return owner_->getComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::getComponentInParent() const {
    return owner_->getComponentInParent<T>();
}

} // namespace eng
