/*
 * Answers ray, sphere-sweep and overlap queries against the Bullet world and forwards gravity and
 * layer settings to PhysicsWorld. A query first rejects unusable input, then calls flush so that
 * pending collider and body changes are applied, and then runs with a QueryFilter carrying the
 * caller's layer mask. Closest-hit work goes to the detail functions; raycastAll gathers hits
 * through its own Bullet callback, and both overlap queries share one contact routine.
 * raycastBatch and sphereCast keep static buffers or results between calls.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/BodyLink.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Queries.h"
#include "engine/physics/QueryMemo.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <cmath>

namespace eng {

using detail::linkOf;
using detail::toBt;
using detail::toGlm;

namespace {

// Rays longer than this are cut: Bullet's tree walk needs finite end points.
constexpr float kMaxRayLength = 100000.0f;
// Touching within rounding counts as touching.
constexpr float kTouchSlop = 1e-4f;

// Changes dir and maxDistance in place for the caller: (0, 0, 5) with an infinite reach becomes
// (0, 0, 1) with 100000. The negated comparison also rejects a NaN length, and one non-finite
// origin coordinate makes the whole sum non-finite.
bool validRay(glm::vec3 origin, glm::vec3& dir, float& maxDistance) {
    const float len = glm::length(dir);
    if (!(len > 1e-12f) || !std::isfinite(len) || !std::isfinite(origin.x + origin.y + origin.z))
        return false;
    if (!(maxDistance > 0)) return false; // also rejects NaN
    dir /= len;
    maxDistance = std::min(maxDistance, kMaxRayLength);
    return true;
}

// Collects hits instead of narrowing to the nearest. from and to must be set before the ray test,
// because points and distances are computed from them: a fraction of 0.25 on a 20 m ray is a
// distance of 5.
struct AllRays final : btCollisionWorld::RayResultCallback {
    detail::QueryFilter f;
    btVector3 from, to;
    std::vector<std::pair<float, RaycastHit>> hits;
    AllRays() { m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces; }
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.objectOk(static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const detail::BodyLink* l = linkOf(r.m_collisionObject);
        Collider* c =
            l ? f.colliderOk(*l, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1) : nullptr;
        // Returning the unchanged fraction skips this hit without shortening the ray, so whatever
        // lies behind a filtered collider is still found.
        if (!c) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        RaycastHit h;
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        h.normal = toGlm(n.normalized());
        h.point = toGlm(from.lerp(to, r.m_hitFraction));
        h.distance = (to - from).length() * r.m_hitFraction;
        h.collider = c;
        h.rigidbody = l->rigidbody.get();
        hits.emplace_back(r.m_hitFraction, h);
        return m_closestHitFraction; // keep going
    }
};

} // namespace

bool Physics::raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask) {
    if (!validRay(origin, direction, maxDistance)) return false;
    PhysicsWorld::get().flush();
    detail::QueryFilter f;
    f.mask = layerMask;
    float fraction = 0;
    return detail::rayClosest(toBt(origin), toBt(origin + direction * maxDistance), f, hit, fraction);
}

bool Physics::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance, std::uint32_t layerMask) {
    RaycastHit hit;
    return raycast(origin, direction, hit, maxDistance, layerMask);
}

void Physics::raycastBatch(const RayQuery* rays, int count, RaycastHit* hits, std::uint32_t layerMask) {
    if (count <= 0) return;
    // Reused: a car's look-around each step allocates nothing once these have grown.
    static thread_local std::vector<btVector3> from, to;
    static thread_local std::vector<RaycastHit> found;
    static thread_local std::vector<int> index;
    from.clear();
    to.clear();
    index.clear();
    // index maps the compacted valid rays back to the caller's slots. If the second of three rays
    // has no direction, index is {0, 2} and found[1] ends up in hits[2], while hits[1] keeps its
    // empty result.
    for (int i = 0; i < count; ++i) {
        hits[i] = RaycastHit{};
        glm::vec3 dir = rays[i].direction;
        float reach = rays[i].maxDistance;
        if (!validRay(rays[i].origin, dir, reach)) continue;
        from.push_back(toBt(rays[i].origin));
        to.push_back(toBt(rays[i].origin + dir * reach));
        index.push_back(i);
    }
    if (index.empty()) return;
    PhysicsWorld::get().flush();
    detail::QueryFilter f;
    f.mask = layerMask;
    found.resize(index.size());
    detail::rayClosestBatch(from.data(), to.data(), static_cast<int>(index.size()), f, found.data());
    for (size_t k = 0; k < index.size(); ++k)
        hits[index[k]] = found[k];
}

std::vector<RaycastHit> Physics::raycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            std::uint32_t layerMask) {
    std::vector<RaycastHit> out;
    if (!validRay(origin, direction, maxDistance)) return out;
    PhysicsWorld::get().flush();
    AllRays cb;
    cb.f.mask = layerMask;
    cb.from = toBt(origin);
    cb.to = toBt(origin + direction * maxDistance);
    PhysicsWorld::get().bullet().rayTest(cb.from, cb.to, cb);
    // Bullet reports hits in tree order, not by distance. The stable sort keeps that order for
    // equal fractions, and a collider struck on several triangles stays in the list once for each.
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& h : cb.hits)
        out.push_back(h.second);
    return out;
}

bool Physics::sphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                         float maxDistance, std::uint32_t layerMask) {
    if (!validRay(origin, direction, maxDistance) || !(radius > 0)) return false;
    PhysicsWorld::get().flush();
    // A camera resting behind the player casts the same sphere every frame.
    using detail::QueryMemo;
    static QueryMemo memo;
    static bool lastFound = false;
    static RaycastHit lastHit;
    const glm::vec3 end = origin + direction * maxDistance;
    // The key holds the end point rather than direction and distance, so directions (0, 0, 1) and
    // (0, 0, 2) with the same reach share one remembered answer. A miss is remembered too, through
    // lastFound.
    const QueryMemo::Key key = {QueryMemo::bits(origin.x), QueryMemo::bits(origin.y),
                                QueryMemo::bits(origin.z), QueryMemo::bits(end.x),
                                QueryMemo::bits(end.y),    QueryMemo::bits(end.z),
                                QueryMemo::bits(radius),   layerMask};
    if (memo.holds(key, nullptr)) {
        if (lastFound) hit = lastHit;
        return lastFound;
    }
    btSphereShape sphere(radius);
    detail::QueryFilter f;
    f.mask = layerMask;
    const btTransform from(btQuaternion::getIdentity(), toBt(origin));
    const btTransform to(btQuaternion::getIdentity(), toBt(end));
    float fraction = 0;
    lastFound = detail::sweepClosest(sphere, from, to, f, true, lastHit, fraction);
    if (lastFound) hit = lastHit;
    // The remembered box must enclose the whole sweep. From the origin to z = 10 with radius 0.5
    // the pad is 0.6, so the box runs from -0.6 to 10.6 along z.
    const glm::vec3 pad(radius + 0.1f);
    memo.remember(key, glm::min(origin, end) - pad, glm::max(origin, end) + pad, nullptr);
    return lastFound;
}

// Places a temporary sphere object that is never added to the world and reports its contacts
// through fn. An invalid radius or position makes no calls, so the callers answer false or an
// empty list.
static void sphereContacts(glm::vec3 position, float radius, std::uint32_t layerMask,
                           const std::function<void(Collider&, btVector3, float)>& fn) {
    if (!(radius > 0) || !std::isfinite(position.x + position.y + position.z + radius)) return;
    PhysicsWorld::get().flush();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(position)));
    detail::QueryFilter f;
    f.mask = layerMask;
    detail::contactsOf(probe, f, kTouchSlop, fn);
}

bool Physics::checkSphere(glm::vec3 position, float radius, std::uint32_t layerMask) {
    bool any = false;
    sphereContacts(position, radius, layerMask, [&](Collider&, btVector3, float) { any = true; });
    return any;
}

std::vector<Collider*> Physics::overlapSphere(glm::vec3 position, float radius, std::uint32_t layerMask) {
    std::vector<Collider*> out;
    sphereContacts(position, radius, layerMask, [&](Collider& c, btVector3, float) {
        // One collider can produce several contacts; the search keeps its first appearance and so
        // the order of the reports.
        if (std::find(out.begin(), out.end(), &c) == out.end()) out.push_back(&c);
    });
    return out;
}

glm::vec3 Physics::gravity() {
    return PhysicsWorld::get().gravity();
}
void Physics::setGravity(glm::vec3 g) {
    PhysicsWorld::get().setGravity(g);
}
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    PhysicsWorld::get().ignoreLayerCollision(a, b, ignore);
}
bool Physics::getIgnoreLayerCollision(int a, int b) {
    return PhysicsWorld::get().getIgnoreLayerCollision(a, b);
}

} // namespace eng
