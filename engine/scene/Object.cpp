/*
 * Ties an object's lifetime to the slot its Refs check.
 */
#include "engine/scene/Object.h"

namespace eng {

Object::Object() : slot_(std::make_shared<detail::ObjectSlot>()) {
    slot_->object = this;
}

Object::~Object() {
    slot_->object = nullptr;
}

} // namespace eng
