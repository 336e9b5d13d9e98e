/*
 * Implements object lookup, activation and component attachment on top of the Runtime, which owns
 * the object list. A change of activity passes through parentChanged, which works out the new
 * state in the hierarchy and tells the Runtime only if something differs.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/Runtime.h"

namespace eng {

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(this) {}

// Components go first, while the name and transform they can reach through their owner still
// exist.
GameObject::~GameObject() {
    components_.clear();
}

GameObject* GameObject::create(const std::string& name, Transform* parent) {
    return Runtime::get().createObject(name, parent);
}

GameObject* GameObject::find(const std::string& name) {
    for (auto& o : Runtime::get().objects()) {
        if (o && !o->isDestroyPending() && o->activeInHierarchy() && o->name() == name &&
            o->scene()->isLoaded())
            return o.get();
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(const std::string& tag) {
    std::vector<GameObject*> out;
    for (auto& o : Runtime::get().objects())
        if (o && !o->isDestroyPending() && o->activeInHierarchy() && o->tag() == tag &&
            o->scene()->isLoaded())
            out.push_back(o.get());
    return out;
}

GameObject* GameObject::findWithTag(const std::string& tag) {
    auto all = findGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// Walks up to the root, because a child's own scene_ is not kept meaningful.
Scene* GameObject::scene() const {
    const Transform* t = &transform_;
    while (t->parent())
        t = t->parent();
    return t->gameObject()->scene_;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    Transform::hierarchyChanged(); // also under an inactive parent: layout skips inactive children
    const bool was = activeInHierarchy_;
    activeSelf_ = on;
    parentChanged(was);
}

// The caller passes the state from before its change. Switching an object on under an inactive
// parent gives false before and after, so only activeSelf_ changes and no activation is reported.
void GameObject::parentChanged(bool wasActiveInHierarchy) {
    const bool now =
        activeSelf_ && (!transform_.parent() || transform_.parent()->gameObject()->activeInHierarchy());
    if (now == wasActiveInHierarchy && now == activeInHierarchy_) return;
    Runtime::get().activationChanged(this, now);
}

void GameObject::attach(std::unique_ptr<Component> c, unsigned hookMask) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->hookMask_ = hookMask;
    if (hookMask & detail::kVisibilityHooks) visibilityListeners_ = true;
    components_.push_back(std::move(c));
    // Comes last because awake may run inside this call, and it needs the owner, the hook mask and
    // the component's place in the list.
    Runtime::get().componentAttached(raw);
}

} // namespace eng
