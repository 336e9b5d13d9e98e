/*
 * Forwards a component's calls to its owner or to the Runtime singleton, which keeps the timers
 * and coroutines under the component's pointer. The owner is set only when the component is
 * attached, so transform() and name() must not be called from a constructor.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}

void Component::setEnabled(bool on) {
    Runtime::get().setComponentEnabled(this, on);
}

// Reads the cached live_ flag, so it can still be false when enabled() is true, as on an inactive
// object.
bool Component::isActiveAndEnabled() const {
    return live_;
}

// The negative period marks a call that does not repeat.
void Component::invoke(const std::string& name, float delay, std::function<void()> fn) {
    Runtime::get().addInvoke(this, name, delay, -1.0, std::move(fn));
}

void Component::invokeRepeating(const std::string& name, float first, float period,
                                std::function<void()> fn) {
    Runtime::get().addInvoke(this, name, first, period, std::move(fn));
}

// A null name stands for every pending call of this component.
void Component::cancelInvoke() {
    Runtime::get().cancelInvokes(this, nullptr);
}
void Component::cancelInvoke(const std::string& name) {
    Runtime::get().cancelInvokes(this, &name);
}
bool Component::isInvoking(const std::string& name) const {
    return Runtime::get().hasInvoke(this, &name);
}
bool Component::isInvoking() const {
    return Runtime::get().hasInvoke(this, nullptr);
}

void Component::startCoroutine(Task task) {
    Runtime::get().addCoroutine(this, std::move(task));
}
void Component::stopAllCoroutines() {
    Runtime::get().stopCoroutines(this);
}

} // namespace eng
