/*
 * Decides whether a repeated physics query may reuse its last answer, by comparing the objects
 * around it then and now. Each question must go through holds before remember, because holds sets
 * the flag that tells remember whether to take a snapshot. When the same question comes three
 * times, the first round stores only the key, the second takes the snapshot, and the third is the
 * first that can be answered from it.
 */
#include "engine/physics/QueryMemo.h"

#include "engine/physics/BodyLink.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>

namespace eng::detail {
namespace {

struct Gather final : btBroadphaseAabbCallback {
    const btCollisionObject* self = nullptr;
    std::vector<QueryMemo::Seen>* out = nullptr;
    bool comparable = true;
    bool process(const btBroadphaseProxy* p) override {
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        const BodyLink* l = linkOf(o);
        if (!o || o == self || !l) return true;
        Collider* c = l->collider.get();
        // A compound's children move inside it without moving it.
        if (!l->children.empty() || !c) {
            comparable = false;
            return true;
        }
        const btTransform& t = o->getWorldTransform();
        const btMatrix3x3& b = t.getBasis();
        const btVector3& x = t.getOrigin();
        out->push_back({o,
                        l->id,
                        {b[0].x(), b[0].y(), b[0].z(), b[1].x(), b[1].y(), b[1].z(), b[2].x(), b[2].y(),
                         b[2].z(), x.x(), x.y(), x.z()},
                        p->m_collisionFilterGroup,
                        p->m_collisionFilterMask,
                        c->gameObject()->layer(),
                        l->trigger || c->isTrigger() || c->isDestroyPending()});
        return true;
    }
};

// The objects whose bounds meet lo..hi, by id; false when one of them cannot be
// compared by its pose alone.
bool gather(glm::vec3 lo, glm::vec3 hi, const btCollisionObject* self, std::vector<QueryMemo::Seen>& out) {
    out.clear();
    Gather g;
    g.self = self;
    g.out = &out;
    PhysicsWorld::get().bullet().getBroadphase()->aabbTest(toBt(lo), toBt(hi), g);
    // The broadphase promises no order, so sorting by id lets two snapshots be compared element by
    // element.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return g.comparable;
}

} // namespace

bool QueryMemo::holds(const Key& key, const btCollisionObject* self) {
    askedAgain_ = valid_ && key == key_ && generation_ == PhysicsWorld::get().generation();
    return askedAgain_ && haveSeen_ && gather(lo_, hi_, self, now_) && now_ == seen_;
}

void QueryMemo::remember(const Key& key, glm::vec3 lo, glm::vec3 hi, const btCollisionObject* self) {
    key_ = key;
    generation_ = PhysicsWorld::get().generation();
    valid_ = true;
    lo_ = lo;
    hi_ = hi;
    // An object with children inside the bounds makes gather return false; no snapshot then
    // counts, and the next holds returns false as well.
    haveSeen_ = askedAgain_ && gather(lo, hi, self, seen_);
}

} // namespace eng::detail
