#pragma once
// Scene queries and global physics settings.
//
// Layer masks are one-sided: a collider is considered when the bit of its object's
// layer is set in the mask. Triggers are never hit, nor the back faces of meshes.
// Results point at components valid for this frame; keep Refs across frames.
#include "engine/scene/Object.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <vector>

namespace eng {

class Collider;
class Rigidbody;

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr; ///< the collider's body, nullptr when static
};

/// One ray of a batch: `direction` need not be unit; maxDistance in metres.
struct RayQuery {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    float maxDistance = std::numeric_limits<float>::infinity();
};

struct Physics {
    static constexpr std::uint32_t kIgnoreRaycastLayer = 2;
    static constexpr std::uint32_t kAllLayers = ~0u;
    /// Every layer but "Ignore Raycast" (2).
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// Nearest hit along the ray within maxDistance (metres); `direction` need not be unit.
    static bool raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        std::uint32_t layerMask = kDefaultRaycastLayers);
    static bool raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfinity,
                        std::uint32_t layerMask = kDefaultRaycastLayers);
    /// The nearest hit of each ray, as `raycast` finds it, from one broadphase query for
    /// all of them: for rays that start near each other (a car looking around it). A ray
    /// that hits nothing, or is no ray, gets a hit without a collider.
    static void raycastBatch(const RayQuery* rays, int count, RaycastHit* hits,
                             std::uint32_t layerMask = kDefaultRaycastLayers);
    /// Every hit, nearest first.
    static std::vector<RaycastHit> raycastAll(glm::vec3 origin, glm::vec3 direction,
                                              float maxDistance = kInfinity,
                                              std::uint32_t layerMask = kDefaultRaycastLayers);
    /// Sweeps a sphere; colliders it overlaps at the start are not reported.
    static bool sphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, std::uint32_t layerMask = kDefaultRaycastLayers);
    /// True when a collider touches or overlaps the sphere.
    static bool checkSphere(glm::vec3 position, float radius,
                            std::uint32_t layerMask = kDefaultRaycastLayers);
    /// The colliders touching or overlapping the sphere, each once, in world order.
    static std::vector<Collider*> overlapSphere(glm::vec3 position, float radius,
                                                std::uint32_t layerMask = kAllLayers);

    static glm::vec3 gravity();
    static void setGravity(glm::vec3 g);
    /// Symmetric: bodies on layers a and b stop colliding (queries are unaffected).
    static void ignoreLayerCollision(int a, int b, bool ignore = true);
    static bool getIgnoreLayerCollision(int a, int b);
};

} // namespace eng
