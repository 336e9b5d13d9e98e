#include "engine/physics/Queries.h"

#include "engine/physics/BodyLink.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

namespace eng::detail {

bool QueryFilter::objectOk(const btCollisionObject* o) const {
    if (!o || o == ignoreObject) return false;
    const BodyLink* l = linkOf(o);
    if (!l || l->trigger) return false;
    if (ignoreBody && l->rigidbody.get() == ignoreBody) return false;
    if (!l->children.empty()) return true; // decided per child shape
    return (1u << l->layer) & mask;
}

Collider* QueryFilter::colliderOk(const BodyLink& link, int childIndex) const {
    Collider* c = link.colliderAt(link.children.empty() ? -1 : childIndex);
    if (!c || c->isTrigger() || c->isDestroyPending()) return nullptr;
    if (!((1u << c->gameObject()->layer()) & mask)) return nullptr;
    return c;
}

namespace {

int childIndexOf(const btCollisionWorld::LocalShapeInfo* info) {
    return info ? info->m_triangleIndex : -1;
}

struct ClosestRay final : btCollisionWorld::RayResultCallback {
    const QueryFilter& f;
    RaycastHit hit;
    explicit ClosestRay(const QueryFilter& filter) : f(filter) {
        m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.objectOk(static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const BodyLink* l = linkOf(r.m_collisionObject);
        Collider* c = l ? f.colliderOk(*l, childIndexOf(r.m_localShapeInfo)) : nullptr;
        if (!c || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit.normal = toGlm(n.normalized());
        hit.collider = c;
        hit.rigidbody = l->rigidbody.get();
        return r.m_hitFraction;
    }
};

struct ClosestSweep final : btCollisionWorld::ConvexResultCallback {
    const QueryFilter& f;
    bool skipStart;
    bool skipGrazing = false;
    btVector3 motion{0, 0, 0};
    RaycastHit hit;
    bool found = false;
    ClosestSweep(const QueryFilter& filter, bool skip) : f(filter), skipStart(skip) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.objectOk(static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const BodyLink* l = linkOf(r.m_hitCollisionObject);
        Collider* c = l ? f.colliderOk(*l, childIndexOf(r.m_localShapeInfo)) : nullptr;
        if (!c || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        if (skipStart && r.m_hitFraction <= 0) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Sliding along a surface touches it all the way; that is not a hit.
        if (skipGrazing && n.dot(motion) >= -1e-3f * motion.length()) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit.normal = toGlm(n.length2() > 0 ? n.normalized() : btVector3(0, 1, 0));
        hit.point = toGlm(r.m_hitPointLocal); // world space for convex results
        hit.collider = c;
        hit.rigidbody = l->rigidbody.get();
        found = true;
        return r.m_hitFraction;
    }
};

struct Contacts final : btCollisionWorld::ContactResultCallback {
    const QueryFilter& f;
    const btCollisionObject* probe;
    float slop;
    const std::function<void(Collider&, btVector3, float)>& fn;
    Contacts(const QueryFilter& filter, const btCollisionObject* p, float s,
             const std::function<void(Collider&, btVector3, float)>& cb)
        : f(filter), probe(p), slop(s), fn(cb) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return f.objectOk(static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > slop) return 0;
        const bool probeIs0 = w0->getCollisionObject() == probe;
        const btCollisionObject* other = probeIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
        const BodyLink* l = linkOf(other);
        Collider* c = l ? f.colliderOk(*l, probeIs0 ? index1 : index0) : nullptr;
        if (!c) return 0;
        // m_normalWorldOnB points from B toward A.
        fn(*c, probeIs0 ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB, cp.getDistance());
        return 0;
    }
};

} // namespace

bool rayClosest(btVector3 from, btVector3 to, const QueryFilter& f, RaycastHit& hit, float& fraction) {
    auto& world = PhysicsWorld::get().bullet();
    ClosestRay cb(f);
    world.rayTest(from, to, cb);
    if (!cb.hit.collider) return false;
    fraction = cb.m_closestHitFraction;
    hit = cb.hit;
    hit.point = toGlm(from.lerp(to, fraction));
    hit.distance = (to - from).length() * fraction;
    return true;
}

namespace {

// An object a batch of rays may hit, with its bounds at hand.
struct Candidate {
    btVector3 lo, hi;
    const btCollisionObject* object;
};

// The filtered objects whose bounds overlap a box.
struct Candidates final : btBroadphaseAabbCallback {
    const QueryFilter& f;
    std::vector<Candidate>& out;
    Candidates(const QueryFilter& filter, std::vector<Candidate>& list) : f(filter), out(list) {}
    bool process(const btBroadphaseProxy* p) override {
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        if (f.objectOk(o)) out.push_back({p->m_aabbMin, p->m_aabbMax, o});
        return true;
    }
};

// The segment's entry into a box of these half extents, both in the box's frame: the
// fraction and the outward normal of the face it enters. A segment starting inside
// enters nothing.
bool segmentEntersBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& fraction,
                      btVector3& normal) {
    const btVector3 d = to - from;
    btScalar enter = 0, leave = 1;
    int axis = -1;
    btScalar side = 0;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < SIMD_EPSILON) {
            if (from[k] < -half[k] || from[k] > half[k]) return false;
            continue;
        }
        btScalar t0 = (-half[k] - from[k]) / d[k], t1 = (half[k] - from[k]) / d[k];
        btScalar s = -1; // moving up the axis: in through the lower face
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = k;
            side = s;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (axis < 0) return false;
    fraction = enter;
    normal.setZero();
    normal[axis] = side;
    return true;
}

// Boxes, and compounds made only of boxes, answered exactly by slabs instead of Bullet's
// iterative convex cast. False when the object is of another shape (the caller asks Bullet).
bool rayBoxes(const btVector3& from, const btVector3& to, const btCollisionObject& o, ClosestRay& cb) {
    const btCollisionShape* shape = o.getCollisionShape();
    const btTransform& world = o.getWorldTransform();
    auto test = [&](const btBoxShape& box, const btTransform& at, int child) {
        const btTransform inv = at.inverse();
        btScalar fraction;
        btVector3 normal;
        if (!segmentEntersBox(inv * from, inv * to, box.getHalfExtentsWithMargin(), fraction, normal) ||
            fraction >= cb.m_closestHitFraction)
            return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        btCollisionWorld::LocalRayResult r(&o, child >= 0 ? &info : nullptr, at.getBasis() * normal,
                                           fraction);
        cb.addSingleResult(r, true);
    };
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        test(*static_cast<const btBoxShape*>(shape), world, -1);
        return true;
    }
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int c = 0; c < compound->getNumChildShapes(); ++c)
        if (compound->getChildShape(c)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    for (int c = 0; c < compound->getNumChildShapes(); ++c)
        test(*static_cast<const btBoxShape*>(compound->getChildShape(c)),
             world * compound->getChildTransform(c), c);
    return true;
}

// Meshes up to this many triangles are walked triangle by triangle (the town's ground
// pieces are boxes of twelve); bigger ones go through Bullet's tree.
constexpr int kSmallMesh = 64;

// Hands Bullet's triangle test's hits to the closest-hit callback, as Bullet's own bridge does.
struct MeshRay final : btTriangleRaycastCallback {
    ClosestRay& cb;
    const btCollisionObject& o;
    const btTransform& world;
    MeshRay(const btVector3& from, const btVector3& to, ClosestRay& closest, const btCollisionObject& obj,
            const btTransform& at)
        : btTriangleRaycastCallback(from, to, closest.m_flags), cb(closest), o(obj), world(at) {
        m_hitFraction = closest.m_closestHitFraction;
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int triangle) override {
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = part;
        info.m_triangleIndex = triangle;
        btCollisionWorld::LocalRayResult r(&o, &info, world.getBasis() * normal, fraction);
        return cb.addSingleResult(r, true);
    }
};

// A small mesh tested triangle by triangle with Bullet's own triangle test: the hits of
// its tree walk without the walk. False when the mesh keeps no triangles of its own (the
// caller asks Bullet).
// The inverse of the pose of the object last asked about: the rays of a batch mostly meet
// the same mesh. Valid for one batch, in which nothing moves.
struct LastInverse {
    const btCollisionObject* of = nullptr;
    btTransform inverse = btTransform::getIdentity();
    const btTransform& get(const btCollisionObject& o) {
        if (of != &o) {
            inverse = o.getWorldTransform().inverse();
            of = &o;
        }
        return inverse;
    }
};

bool raySmallMesh(const btVector3& from, const btVector3& to, const btCollisionObject& o, ClosestRay& cb,
                  LastInverse& last) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE || !shape->getUserPointer()) return false;
    const auto& mesh = *static_cast<const MeshTriangles*>(shape->getUserPointer());
    const btTransform& world = o.getWorldTransform();
    const btTransform& inv = last.get(o);
    MeshRay ray(inv * from, inv * to, cb, o, world);
    btVector3 lo = ray.m_from, hi = ray.m_from;
    lo.setMin(ray.m_to);
    hi.setMax(ray.m_to);
    // Rounding in the plane distances below stays far under this (metres).
    btVector3 far = lo.absolute();
    far.setMax(hi.absolute());
    const btScalar slack = btScalar(1e-3f) + btScalar(1e-5f) * std::max(far.x(), std::max(far.y(), far.z()));
    const bool frontOnly = (cb.m_flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0;
    for (const MeshTriangles::Triangle& t : mesh.triangles) {
        // Out of the widened bounds, Bullet's test cannot hit the triangle.
        if (lo.x() > t.hi.x() || hi.x() < t.lo.x() || lo.y() > t.hi.y() || hi.y() < t.lo.y() ||
            lo.z() > t.hi.z() || hi.z() < t.lo.z())
            continue;
        // Nor when the segment stays on one side of its plane, or starts behind a face that
        // is hit only from the front: the box's sides and bottom under a wheel's ray.
        const btScalar a = t.normal.dot(ray.m_from) - t.offset, b = t.normal.dot(ray.m_to) - t.offset;
        if ((a > slack && b > slack) || (a < -slack && (frontOnly || b < -slack))) continue;
        // Nor when it crosses the plane well outside an edge: of the two triangles of a face,
        // only the one the ray comes down on. Bullet allows 1e-4 of the triangle's size past
        // an edge; this allows a hundred times that, and the rounding of coordinates.
        if (a - b != 0) {
            const btVector3 p = ray.m_from.lerp(ray.m_to, a / (a - b));
            bool outside = false;
            for (int e = 0; e < 3 && !outside; ++e) {
                const btVector3& u = t.corner[e];
                const btVector3& v = t.corner[(e + 1) % 3];
                const btScalar side = (u - p).cross(v - p).dot(t.normal);
                outside = side < -(t.edgeSlack + slack * t.edgeLength[e]);
            }
            if (outside) continue;
        }
        btVector3 corner[3] = {t.corner[0], t.corner[1], t.corner[2]};
        ray.processTriangle(corner, t.part, t.index);
    }
    return true;
}

} // namespace

std::unique_ptr<MeshTriangles> MeshTriangles::of(const btStridingMeshInterface& mesh) {
    const int partCount = mesh.getNumSubParts();
    auto out = std::make_unique<MeshTriangles>();
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    const btVector3& scale = mesh.getScaling();
    for (int k = 0; k < partCount; ++k) {
        const unsigned char *vertices = nullptr, *indices = nullptr;
        int vertexCount = 0, vertexStride = 0, indexStride = 0, faces = 0;
        PHY_ScalarType vertexType, indexType;
        mesh.getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride, &indices,
                                              indexStride, faces, indexType, k);
        const bool plain = vertexType == PHY_FLOAT && (indexType == PHY_INTEGER || indexType == PHY_SHORT);
        if (!plain || out->triangles.size() + static_cast<size_t>(faces) > static_cast<size_t>(kSmallMesh)) {
            mesh.unLockReadOnlyVertexBase(k);
            return nullptr;
        }
        for (int f = 0; f < faces; ++f) {
            const unsigned char* at = indices + static_cast<size_t>(f) * static_cast<size_t>(indexStride);
            Triangle t;
            for (int v = 0; v < 3; ++v) {
                const auto index = indexType == PHY_INTEGER
                                       ? static_cast<size_t>(reinterpret_cast<const unsigned int*>(at)[v])
                                       : static_cast<size_t>(reinterpret_cast<const unsigned short*>(at)[v]);
                const auto* xyz =
                    reinterpret_cast<const float*>(vertices + index * static_cast<size_t>(vertexStride));
                t.corner[v] = btVector3(xyz[0] * scale.x(), xyz[1] * scale.y(), xyz[2] * scale.z());
            }
            const btVector3 n = (t.corner[1] - t.corner[0]).cross(t.corner[2] - t.corner[0]);
            // A degenerate triangle gets no plane to cull by: a zero normal culls nothing.
            t.normal = n.length2() > 0 ? n.normalized() : btVector3(0, 0, 0);
            t.edgeSlack = btScalar(0.01f) * n.length();
            for (int e = 0; e < 3; ++e)
                t.edgeLength[e] = (t.corner[(e + 1) % 3] - t.corner[e]).length();
            t.offset = t.normal.dot(t.corner[0]);
            t.lo = t.corner[0];
            t.hi = t.corner[0];
            for (int v = 1; v < 3; ++v) {
                t.lo.setMin(t.corner[v]);
                t.hi.setMax(t.corner[v]);
            }
            lo.setMin(t.lo);
            hi.setMax(t.hi);
            t.part = k;
            t.index = f;
            out->triangles.push_back(t);
        }
        mesh.unLockReadOnlyVertexBase(k);
    }
    if (out->triangles.empty()) return nullptr;
    // Bullet's test lets a hit lie past an edge by 1e-4 of the triangle's size; this
    // slack is far wider, and wide enough for rounding at the mesh's coordinates too.
    btVector3 reach = lo.absolute();
    reach.setMax(hi.absolute());
    const btVector3 extent = hi - lo;
    const btScalar slack =
        btScalar(0.01) * extent[extent.maxAxis()] + btScalar(1e-3) * reach[reach.maxAxis()] + btScalar(1e-4);
    const btVector3 widen(slack, slack, slack);
    for (Triangle& t : out->triangles) {
        t.lo -= widen;
        t.hi += widen;
    }
    return out;
}

namespace {

// The world's objects as batched rays look them up. Static colliders never move unless
// the world says so (its layout version), so they are kept, with their bounds, in a grid
// over the ground plane: a lookup reads a few cells instead of walking the broadphase's
// trees from the top. Everything else (bodies, characters) is looked at one by one, at
// its bounds of the moment.
class RayIndex {
  public:
    /// The filtered objects whose bounds overlap lo..hi, statics first, each group in the
    /// world's order. False when the index cannot be trusted now (the caller asks the
    /// broadphase instead).
    bool collect(const btCollisionWorld& world, const btVector3& lo, const btVector3& hi,
                 const QueryFilter& f, std::vector<Candidate>& out) {
        const PhysicsWorld& pw = PhysicsWorld::get();
        const std::uint64_t version = pw.layoutVersion();
        if (version != seenVersion_) {
            seenVersion_ = version;
            seenAtStep_ = pw.stepCount();
        }
        if (!built_ || version_ != version || objectCount_ != world.getNumCollisionObjects()) {
            // A layout that changes every step (something static being carried about)
            // would be rebuilt for nothing: wait until it has held for a step.
            if (pw.stepCount() - seenAtStep_ < 1) return false;
            build(world, version);
        }
        if (++query_ == 0) { // wrapped: no stamp may look current
            std::fill(stamp_.begin(), stamp_.end(), 0u);
            query_ = 1;
        }
        found_.clear();
        if (!fixed_.empty() && hi.x() >= x0_ && hi.z() >= z0_ && lo.x() <= x1_ && lo.z() <= z1_) {
            const int ix0 = cellOf(lo.x(), x0_, nx_), ix1 = cellOf(hi.x(), x0_, nx_);
            const int iz0 = cellOf(lo.z(), z0_, nz_), iz1 = cellOf(hi.z(), z0_, nz_);
            for (int iz = iz0; iz <= iz1; ++iz)
                for (int ix = ix0; ix <= ix1; ++ix) {
                    const auto cell = static_cast<size_t>(iz * nx_ + ix);
                    for (std::uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                        const std::uint32_t i = cellItems_[k];
                        if (stamp_[i] == query_) continue;
                        stamp_[i] = query_;
                        const Fixed& e = fixed_[i];
                        if (overlaps(lo, hi, e.lo, e.hi) && f.objectOk(e.object)) found_.push_back(i);
                    }
                }
            std::sort(found_.begin(), found_.end());
        }
        for (std::uint32_t i : found_)
            out.push_back({fixed_[i].lo, fixed_[i].hi, fixed_[i].object});
        // Bodies' bounds change only at a step or an explicit update: read from their
        // scattered proxies once for all the lookups until then.
        if (boundsVersion_ != pw.boundsVersion()) {
            boundsVersion_ = pw.boundsVersion();
            for (size_t k = 0; k < moving_.size(); ++k)
                movingNow_[k] = {moving_[k]->m_aabbMin, moving_[k]->m_aabbMax,
                                 static_cast<const btCollisionObject*>(moving_[k]->m_clientObject)};
        }
        for (size_t k = 0; k < movingNow_.size(); ++k) {
            const Fixed& e = movingNow_[k];
            assert(e.lo == moving_[k]->m_aabbMin && e.hi == moving_[k]->m_aabbMax); // no move unannounced
            if (overlaps(lo, hi, e.lo, e.hi) && f.objectOk(e.object)) out.push_back({e.lo, e.hi, e.object});
        }
        return true;
    }

  private:
    struct Fixed {
        btVector3 lo, hi;
        const btCollisionObject* object;
    };

    static bool overlaps(const btVector3& aLo, const btVector3& aHi, const btVector3& bLo,
                         const btVector3& bHi) {
        return aLo.x() <= bHi.x() && aHi.x() >= bLo.x() && aLo.y() <= bHi.y() && aHi.y() >= bLo.y() &&
               aLo.z() <= bHi.z() && aHi.z() >= bLo.z();
    }
    int cellOf(btScalar v, btScalar origin, int count) const {
        const btScalar c = (v - origin) * inv_;
        if (!(c >= 0)) return 0; // NaN too
        return c >= static_cast<btScalar>(count) ? count - 1 : static_cast<int>(c);
    }

    void build(const btCollisionWorld& world, std::uint64_t version) {
        built_ = true;
        version_ = version;
        objectCount_ = world.getNumCollisionObjects();
        fixed_.clear();
        moving_.clear();
        const btCollisionObjectArray& objects = world.getCollisionObjectArray();
        btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
        for (int i = 0; i < objects.size(); ++i) {
            const btCollisionObject* o = objects[i];
            const BodyLink* l = linkOf(o);
            const btBroadphaseProxy* p = o->getBroadphaseHandle();
            if (!l || !p) continue; // nothing a query can hit
            if (l->kind != BodyKind::Static) {
                moving_.push_back(p);
                continue;
            }
            fixed_.push_back({p->m_aabbMin, p->m_aabbMax, o});
            lo.setMin(p->m_aabbMin);
            hi.setMax(p->m_aabbMax);
        }
        movingNow_.resize(moving_.size());
        boundsVersion_ = ~std::uint64_t(0);
        stamp_.assign(fixed_.size(), 0u);
        query_ = 0;
        cellStart_.clear();
        cellItems_.clear();
        if (fixed_.empty()) return;
        x0_ = lo.x();
        z0_ = lo.z();
        x1_ = hi.x();
        z1_ = hi.z();
        // Cells of 8 m (a car and its look ahead span a few), fewer for a huge world.
        const btScalar extent = std::max(x1_ - x0_, z1_ - z0_);
        const btScalar cell = std::max(btScalar(8), extent / btScalar(256));
        inv_ = 1 / cell;
        nx_ = std::max(1, static_cast<int>((x1_ - x0_) * inv_) + 1);
        nz_ = std::max(1, static_cast<int>((z1_ - z0_) * inv_) + 1);
        const auto cells = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
        cellStart_.assign(cells + 1, 0u);
        auto eachCell = [&](const Fixed& e, auto&& fn) {
            const int ix0 = cellOf(e.lo.x(), x0_, nx_), ix1 = cellOf(e.hi.x(), x0_, nx_);
            const int iz0 = cellOf(e.lo.z(), z0_, nz_), iz1 = cellOf(e.hi.z(), z0_, nz_);
            for (int iz = iz0; iz <= iz1; ++iz)
                for (int ix = ix0; ix <= ix1; ++ix)
                    fn(static_cast<size_t>(iz * nx_ + ix));
        };
        for (const Fixed& e : fixed_)
            eachCell(e, [&](size_t c) { ++cellStart_[c + 1]; });
        for (size_t c = 0; c < cells; ++c)
            cellStart_[c + 1] += cellStart_[c];
        cellItems_.resize(cellStart_[cells]);
        std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
        for (size_t i = 0; i < fixed_.size(); ++i)
            eachCell(fixed_[i], [&](size_t c) { cellItems_[fill[c]++] = static_cast<std::uint32_t>(i); });
    }

    bool built_ = false;
    std::uint64_t version_ = 0, seenVersion_ = 0;
    long long seenAtStep_ = 0;
    int objectCount_ = -1;
    std::vector<Fixed> fixed_;
    std::vector<const btBroadphaseProxy*> moving_;
    std::vector<Fixed> movingNow_; // their bounds as of boundsVersion_
    std::uint64_t boundsVersion_ = 0;
    std::vector<std::uint32_t> stamp_;
    std::uint32_t query_ = 0;
    btScalar x0_ = 0, z0_ = 0, x1_ = 0, z1_ = 0, inv_ = 1;
    int nx_ = 0, nz_ = 0;
    std::vector<std::uint32_t> cellStart_, cellItems_;
    std::vector<std::uint32_t> found_;
};

} // namespace

void rayClosestBatch(const btVector3* from, const btVector3* to, int count, const QueryFilter& f,
                     RaycastHit* hits) {
    if (count <= 0) return;
    auto& world = PhysicsWorld::get().bullet();
    btVector3 lo = from[0], hi = from[0];
    for (int i = 0; i < count; ++i) {
        lo.setMin(from[i]);
        lo.setMin(to[i]);
        hi.setMax(from[i]);
        hi.setMax(to[i]);
    }
    // A hair wider, as each ray's own bounds below: the index may then find more, never less.
    const btVector3 margin(btScalar(1e-4), btScalar(1e-4), btScalar(1e-4));
    lo -= margin;
    hi += margin;
    // Reused across calls: a step of many cars allocates nothing once it has grown.
    static thread_local std::vector<Candidate> near;
    static thread_local RayIndex index;
    near.clear();
    if (!index.collect(world, lo, hi, f, near)) {
        Candidates collect(f, near);
        world.getBroadphase()->aabbTest(lo, hi, collect);
    }
    LastInverse last;
    for (int i = 0; i < count; ++i) {
        ClosestRay cb(f);
        // The ray's own bounds, a hair wider: objects clear of them cannot be hit, which is
        // cheaper to see than the segment test below.
        const btVector3 hair(btScalar(1e-4), btScalar(1e-4), btScalar(1e-4));
        btVector3 rayLo = from[i], rayHi = from[i];
        rayLo.setMin(to[i]);
        rayHi.setMax(to[i]);
        rayLo -= hair;
        rayHi += hair;
        for (const Candidate& c : near) {
            // The broadphase's test of each ray: its segment against the object's bounds.
            if (!TestAabbAgainstAabb2(rayLo, rayHi, c.lo, c.hi)) continue;
            const btCollisionObject* o = c.object;
            btScalar param = 1;
            btVector3 normal;
            if (!btRayAabb(from[i], to[i], c.lo, c.hi, param, normal) || param > cb.m_closestHitFraction)
                continue;
            if (!rayBoxes(from[i], to[i], *o, cb) && !raySmallMesh(from[i], to[i], *o, cb, last)) {
                btTransform a, b;
                a.setIdentity();
                b.setIdentity();
                a.setOrigin(from[i]);
                b.setOrigin(to[i]);
                btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(o),
                                                o->getCollisionShape(), o->getWorldTransform(), cb);
            }
        }
        hits[i] = cb.hit;
        if (!cb.hit.collider) continue;
        hits[i].point = toGlm(from[i].lerp(to[i], cb.m_closestHitFraction));
        hits[i].distance = (to[i] - from[i]).length() * cb.m_closestHitFraction;
    }
}

bool sweepClosest(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                  const QueryFilter& f, bool skipStartOverlap, RaycastHit& hit, float& fraction,
                  bool skipGrazing) {
    auto& world = PhysicsWorld::get().bullet();
    ClosestSweep cb(f, skipStartOverlap);
    cb.skipGrazing = skipGrazing;
    cb.motion = to.getOrigin() - from.getOrigin();
    world.convexSweepTest(&shape, from, to, cb, 0);
    if (!cb.found) return false;
    fraction = cb.m_closestHitFraction;
    hit = cb.hit;
    hit.distance = (to.getOrigin() - from.getOrigin()).length() * fraction;
    return true;
}

void contactsOf(btCollisionObject& probe, const QueryFilter& f, float slop,
                const std::function<void(Collider&, btVector3, float)>& fn) {
    auto& world = PhysicsWorld::get().bullet();
    Contacts cb(f, &probe, slop, fn);
    world.contactTest(&probe, cb);
}

} // namespace eng::detail
