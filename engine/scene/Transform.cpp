/*
 * Stores each pose relative to the parent and derives world values from it. Setters change the
 * local fields and mark the whole subtree dirty; localToWorldMatrix rebuilds its cached matrix
 * when next asked. World-space setters first convert their target into the parent's space. Parent
 * and sibling changes also bump the global hierarchy version.
 */
#include "engine/scene/Transform.h"

#include "engine/math/Rotation.h"
#include "engine/scene/GameObject.h"

#include "engine/scene/Check.h"
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {
namespace {
glm::quat fromEuler(glm::vec3 e) {
    return math::quatFromEuler(e);
}
glm::vec3 toEuler(glm::quat q) {
    return math::eulerFromQuat(q);
}
} // namespace

// There is no early return for a transform that is already dirty: the version and the watch hook
// must register each change, not just the first since the last matrix rebuild. The cost grows with
// the size of the subtree.
void Transform::markDirty() {
    dirty_ = true;
    ++version_;
    changedForWatchers();
    for (Transform* c : children_)
        c->markDirty();
}

void Transform::setLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    markDirty();
}
void Transform::setLocalRotation(glm::quat q) {
    // Normalized because the matrix conversion and the products in rotation() expect a unit
    // quaternion.
    localRotation_ = glm::normalize(q);
    markDirty();
}
void Transform::setLocalPositionAndRotation(glm::vec3 p, glm::quat q) {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
    markDirty();
}
void Transform::setLocalScale(glm::vec3 s) {
    localScale_ = s;
    markDirty();
}
glm::vec3 Transform::localEulerAngles() const {
    return toEuler(localRotation_);
}
void Transform::setLocalEulerAngles(glm::vec3 degrees) {
    setLocalRotation(fromEuler(degrees));
}

const glm::mat4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        // T · R · S written out: the two products with mostly-zero matrices add nothing
        // but zeros, and a moved car remakes this for every object it carries.
        glm::mat4 local = glm::mat4_cast(localRotation_);
        local[0] *= localScale_.x;
        local[1] *= localScale_.y;
        local[2] *= localScale_.z;
        local[3] = glm::vec4(localPosition_, 1.0f);
        // Recursion stops at the first clean ancestor. That is enough because markDirty reaches
        // all descendants, so a clean matrix never sits below a changed one.
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        dirty_ = false;
    }
    return world_;
}

glm::vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    return glm::vec3(localToWorldMatrix()[3]);
}

// Multiplies the local rotations up the chain instead of reading the matrix, whose axes also carry
// scale.
glm::quat Transform::rotation() const {
    glm::quat q = localRotation_;
    for (Transform* p = parent_; p; p = p->parent_)
        q = p->localRotation_ * q;
    return q;
}

// A per-axis product that ignores rotation: 2 under a parent of 3 gives 6. Below a rotated parent
// with uneven scale it only approximates the true world scale.
glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_)
        s *= p->localScale_;
    return s;
}

void Transform::setPosition(glm::vec3 p) {
    if (!parent_) {
        setLocalPosition(p);
        return;
    }
    setLocalPosition(glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(p, 1.0f)));
}

void Transform::setRotation(glm::quat q) {
    if (!parent_) {
        setLocalRotation(q);
        return;
    }
    // Solves parent * local = q for the local rotation.
    setLocalRotation(glm::inverse(parent_->rotation()) * q);
}

glm::vec3 Transform::eulerAngles() const {
    return toEuler(rotation());
}
void Transform::setEulerAngles(glm::vec3 degrees) {
    setRotation(fromEuler(degrees));
}

// Both from the parent's pose, which neither changes: one pass over the children.
void Transform::setPositionAndRotation(glm::vec3 p, glm::quat q) {
    if (parent_) {
        localPosition_ = glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(p, 1.0f));
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
    }
    markDirty();
}

void Transform::setForward(glm::vec3 f) {
    // A near-zero direction has no heading, so the rotation is kept.
    if (glm::length(f) < 1e-6f) return;
    lookAt(position() + f);
}

glm::vec3 Transform::transformPoint(glm::vec3 p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::inverseTransformPoint(glm::vec3 p) const {
    return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::transformVector(glm::vec3 v) const {
    // With w = 0 the translation drops out, but scale still applies, unlike in transformDirection.
    return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f));
}
glm::vec3 Transform::inverseTransformVector(glm::vec3 v) const {
    return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(v, 0.0f));
}

void Transform::translate(glm::vec3 delta, bool relativeToSelf) {
    // The delta is turned but not scaled, so a move of 1 covers one world unit whatever the
    // object's scale.
    setPosition(position() + (relativeToSelf ? transformDirection(delta) : delta));
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::rotate(glm::vec3 eulerDegrees, bool relativeToSelf) {
    const glm::quat r = fromEuler(eulerDegrees);
    if (relativeToSelf)
        setLocalRotation(localRotation_ * r);
    else
        setRotation(r * rotation());
}

void Transform::rotate(glm::vec3 axis, float degrees, bool relativeToSelf) {
    if (glm::length(axis) < 1e-9f) return;
    const glm::quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (relativeToSelf)
        setLocalRotation(localRotation_ * r);
    else
        setRotation(r * rotation());
}

// Swings the position about the point and turns the object by the same angle. From (1, 0, 0), 90
// degrees about +y through the origin leads to (0, 0, -1).
void Transform::rotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    if (glm::length(axis) < 1e-9f) return;
    const glm::quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

void Transform::lookAt(glm::vec3 target, glm::vec3 worldUp) {
    const glm::vec3 f = target - position();
    if (glm::length(f) < 1e-6f) return;
    setRotation(math::lookRotation(glm::normalize(f), worldUp));
}

// Leaves the local pose and the dirty flag untouched; setParent updates both afterwards.
void Transform::detachFromParent() {
    if (!parent_) return;
    hierarchyChanged();
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A cycle would make the walks up to the root and down through the children endless.
    ENG_FAIL_COND_MSG(parent && (parent == this || parent->isChildOf(this)),
                      "Transform::setParent: a transform cannot become its own descendant");
    // World pose, activity and scene are read before detaching, since they can depend on the old
    // parent.
    const glm::vec3 wp = position();
    const glm::quat wr = rotation();
    const glm::vec3 ws = lossyScale();
    const bool wasActive = owner_->activeInHierarchy();
    Scene* scene = owner_->scene();
    detachFromParent();
    owner_->scene_ = scene;
    parent_ = parent;
    // Needed although detachFromParent bumps the version too, because that returns early for a
    // root.
    hierarchyChanged();
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        Transform* p = parent_;
        if (p) {
            localPosition_ = glm::vec3(glm::inverse(p->localToWorldMatrix()) * glm::vec4(wp, 1.0f));
            localRotation_ = glm::normalize(glm::inverse(p->rotation()) * wr);
            const glm::vec3 ps = p->lossyScale();
            // Divides out the parent's scale: world 6 under a parent of 3 gives local 2. An axis
            // with parent scale 0 gets 0 instead of a division by zero.
            localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0,
                                    ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    markDirty();
    // Comes last, so the owner reacts with the new links and pose in place.
    owner_->parentChanged(wasActive);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    hierarchyChanged();
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index counts positions after this transform was taken out: moving A to 1 in A, B, C
    // gives B, A, C. A negative or too large index means the end, which setAsLastSibling relies
    // on.
    if (index < 0 || index > static_cast<int>(s.size())) index = static_cast<int>(s.size());
    s.insert(s.begin() + index, this);
}

// A transform counts as its own child here.
bool Transform::isChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::find(const std::string& path) const {
    const auto slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject()->name() == head) {
            if (slash == std::string::npos) return c;
            // If the rest of the path fails below this child, the loop goes on, so a later sibling
            // of the same name can still match.
            if (Transform* t = c->find(path.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}

} // namespace eng
