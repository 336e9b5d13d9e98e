#include "engine/physics/CharacterController.h"

#include "engine/physics/BodyLink.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Queries.h"
#include "engine/physics/QueryMemo.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace eng {

using detail::toBt;
using detail::toGlm;

namespace {
constexpr int kDepenetrationPasses = 4;
constexpr int kSlidePasses = 4;
} // namespace

void CharacterController::setHeight(float h) {
    height_ = std::max(0.0f, h);
    changed();
}
void CharacterController::setRadius(float r) {
    radius_ = std::max(1e-3f, r);
    changed();
}
void CharacterController::setSlopeLimit(float d) {
    slopeLimit_ = std::clamp(d, 0.0f, 180.0f);
}
void CharacterController::setStepOffset(float m) {
    stepOffset_ = std::max(0.0f, m);
}
void CharacterController::setSkinWidth(float m) {
    skinWidth_ = std::max(1e-4f, m);
}
void CharacterController::setMinMoveDistance(float m) {
    minMoveDistance_ = std::max(0.0f, m);
}

// Bullet's capsule height is the distance between the cap centres.
std::unique_ptr<btCollisionShape> CharacterController::makeShape(glm::vec3) const {
    return std::make_unique<btCapsuleShape>(radius_, std::max(0.0f, height_ - 2 * radius_));
}
float CharacterController::volume(glm::vec3) const {
    return 3.14159265f * radius_ * radius_ * (std::max(0.0f, height_ - 2 * radius_) + 4.0f / 3.0f * radius_);
}

glm::vec3 CharacterController::capsuleCenter() const {
    return transform().position() + transform().rotation() * center();
}

void CharacterController::shapePose(glm::vec3& pos, glm::quat& rot) const {
    pos = capsuleCenter();
    rot = glm::quat(1, 0, 0, 0);
}

// The last move's answer, kept while its question and its surroundings stay the same.
struct CharacterController::Memo {
    detail::QueryMemo query;
    glm::vec3 end{0.0f}, delta{0.0f};
    unsigned flags = 0;
    bool grounded = false;
};

CharacterController::CharacterController() : memo_(std::make_unique<Memo>()) {}
CharacterController::~CharacterController() = default;

unsigned CharacterController::move(glm::vec3 motion) {
    flags_ = kCollisionNone;
    velocity_ = glm::vec3(0.0f);
    if (!isActiveAndEnabled()) return flags_;
    if (!std::isfinite(motion.x + motion.y + motion.z) || glm::length(motion) < minMoveDistance_)
        return flags_;
    auto& world = PhysicsWorld::get();
    world.flush();
    btCollisionObject* self = object();
    if (!self) return flags_;
    const glm::vec3 start = capsuleCenter();

    Memo& m = *memo_;
    using detail::QueryMemo;
    const QueryMemo::Key key = {
        QueryMemo::bits(start.x),     QueryMemo::bits(start.y),    QueryMemo::bits(start.z),
        QueryMemo::bits(motion.x),    QueryMemo::bits(motion.y),   QueryMemo::bits(motion.z),
        QueryMemo::bits(radius_),     QueryMemo::bits(height_),    QueryMemo::bits(slopeLimit_),
        QueryMemo::bits(stepOffset_), QueryMemo::bits(skinWidth_), world.collisionMask(gameObject()->layer()),
        link() ? link()->id : 0u};
    glm::vec3 delta;
    if (m.query.holds(key, self)) {
        delta = m.delta;
        flags_ = m.flags;
        grounded_ = m.grounded;
        self->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(m.end)));
    } else {
        glm::vec3 end, lo, hi;
        flags_ = sweepAndSlide(start, motion, end, lo, hi);
        delta = end - start;
        m.end = end;
        m.delta = delta;
        m.flags = flags_;
        m.grounded = grounded_;
        m.query.remember(key, lo, hi, self);
    }
    transform().setPosition(transform().position() + delta);
    world.updateBounds(self);
    const float dt = Time::deltaTime();
    velocity_ = dt > 0 ? delta / dt : glm::vec3(0.0f);
    return flags_;
}

// The move itself: returns the flags, sets grounded_, leaves the capsule at `end`, and
// widens lo..hi over everything its queries looked at.
unsigned CharacterController::sweepAndSlide(glm::vec3 start, glm::vec3 motion, glm::vec3& end, glm::vec3& lo,
                                            glm::vec3& hi) {
    btCollisionObject* self = object();
    auto* capsule = static_cast<btConvexShape*>(shape());

    detail::QueryFilter filter;
    filter.mask = PhysicsWorld::get().collisionMask(gameObject()->layer());
    filter.ignoreObject = self;
    const float cosLimit = std::cos(glm::radians(slopeLimit_));
    glm::vec3 pos = start;
    // Bounds of the capsule wherever a query puts it, with room for Bullet's margins.
    const glm::vec3 half = glm::vec3(radius_, std::max(height_ * 0.5f, radius_), radius_) + 0.1f;
    lo = start - half;
    hi = start + half;
    auto cover = [&](glm::vec3 p) {
        lo = glm::min(lo, p - half);
        hi = glm::max(hi, p + half);
    };
    cover(start);

    auto placeProbe = [&](glm::vec3 p) {
        cover(p);
        self->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(p)));
    };
    // Sweeps from `from` along `delta`; returns the distance moved, stopping `skin`
    // short of the surface measured along its normal.
    auto sweep = [&](glm::vec3 from, glm::vec3 delta, RaycastHit& hit) -> float {
        const float len = glm::length(delta);
        if (len < 1e-6f) return 0;
        cover(from);
        cover(from + delta);
        const btTransform a(btQuaternion::getIdentity(), toBt(from));
        const btTransform b(btQuaternion::getIdentity(), toBt(from + delta));
        float fraction = 1;
        if (!detail::sweepClosest(*capsule, a, b, filter, false, hit, fraction, true)) {
            hit.collider = nullptr;
            return len;
        }
        const glm::vec3 dir = delta / len;
        const float facing = std::max(0.2f, std::fabs(glm::dot(dir, hit.normal)));
        return std::max(0.0f, fraction * len - skinWidth_ / facing);
    };

    // 1. Out of anything we overlap (a door closed on us, a car drove into us).
    for (int pass = 0; pass < kDepenetrationPasses; ++pass) {
        placeProbe(pos);
        float deepest = 0;
        btVector3 outward(0, 0, 0);
        detail::contactsOf(*self, filter, 0.0f, [&](Collider&, btVector3 n, float d) {
            if (d < deepest) {
                deepest = d;
                outward = n;
            }
        });
        if (deepest >= -1e-4f) break;
        pos += toGlm(outward) * (-deepest + 1e-3f);
    }

    const glm::vec3 horizontal(motion.x, 0, motion.z);
    const float upWanted = std::max(0.0f, motion.y);
    const float downWanted = std::max(0.0f, -motion.y);
    const bool walking = glm::length(horizontal) > 1e-6f;
    RaycastHit hit;

    // 2. Up: the motion's own rise plus the step height while walking.
    const float stepUp = walking ? stepOffset_ : 0.0f;
    float rose = 0;
    if (upWanted + stepUp > 0) {
        rose = sweep(pos, glm::vec3(0, upWanted + stepUp, 0), hit);
        if (hit.collider && upWanted > 0 && rose < upWanted) flags_ |= kCollisionAbove;
        pos.y += rose;
    }
    const float stepped = std::max(0.0f, rose - upWanted);
    const glm::vec3 beforeWalk = pos;

    // 3. Across: anything hit stops us like a wall; the rest of the motion slides along it.
    glm::vec3 remaining = horizontal;
    for (int pass = 0; pass < kSlidePasses && glm::length(remaining) > 1e-6f; ++pass) {
        const float len = glm::length(remaining);
        const float moved = sweep(pos, remaining, hit);
        pos += remaining / len * moved;
        if (!hit.collider) break;
        flags_ |= kCollisionSides;
        glm::vec3 n(hit.normal.x, 0, hit.normal.z);
        if (glm::length(n) < 1e-4f) break;
        n = glm::normalize(n);
        remaining *= (len - moved) / len;
        remaining -= n * glm::dot(remaining, n);
        remaining.y = 0;
    }

    // 4. Down: give back the step, then fall by the motion's drop. Steep ground
    // under us is not standing ground: slide down along it.
    bool grounded = false;
    glm::vec3 down(0, -(stepped + downWanted), 0);
    for (int pass = 0; pass < kSlidePasses && glm::length(down) > 1e-6f; ++pass) {
        const float len = glm::length(down);
        // Look one skin width further than the drop: the last move stopped a skin short
        // of the ground, so a drop smaller than the skin would never touch it and a
        // walking character would read as airborne on most frames.
        const float reach = pass == 0 ? skinWidth_ : 0.0f;
        const float moved = std::min(len, sweep(pos, down * ((len + reach) / len), hit));
        pos += down / len * moved;
        if (!hit.collider) break;
        if (hit.normal.y >= cosLimit) {
            grounded = true;
            break;
        }
        down *= (len - moved) / len;
        down -= hit.normal * glm::dot(down, hit.normal);
        if (down.y > 0) down.y = 0; // sliding never lifts us
    }
    // Walking onto ground too steep to stand on does not climb it.
    if (walking && !grounded && pos.y > start.y + 1e-4f && hit.collider && hit.normal.y < cosLimit) {
        pos = glm::vec3(start.x, std::min(pos.y, start.y), start.z);
        (void)beforeWalk;
    }
    if (grounded) flags_ |= kCollisionBelow;
    grounded_ = grounded;

    placeProbe(pos);
    end = pos;
    return flags_;
}

} // namespace eng
