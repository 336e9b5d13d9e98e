#include "engine/render/Culling.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {

ShadowFit fitShadowMap(glm::vec3 eye, const glm::quat& rotation, float verticalFovDegrees, float aspect,
                       float near, float far, glm::vec3 sunDirection, int mapSize, float casterReach) {
    const float ty = std::tan(glm::radians(verticalFovDegrees) * 0.5f), tx = ty * aspect;
    glm::vec3 corners[8];
    int k = 0;
    for (float z : {near, far})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                corners[k++] = eye + rotation * glm::vec3(sx * tx * z, sy * ty * z, z);
    glm::vec3 centre(0.0f);
    for (const glm::vec3& c : corners)
        centre += c / 8.0f;
    float radius = 0;
    for (const glm::vec3& c : corners)
        radius = std::max(radius, glm::length(c - centre));
    radius = std::max(std::ceil(radius), 1.0f);

    const glm::vec3 dir = glm::normalize(sunDirection);
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), dir, up);
    glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.0f));
    const float size = static_cast<float>(std::max(mapSize, 1));
    const float texel = 2 * radius / size;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const float zNear = -c.z - radius - casterReach, zFar = -c.z + radius;
    ShadowFit fit;
    fit.texel = texel;
    fit.viewProjection =
        glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, zNear, zFar) * lightView;

    // The slice's own footprint in the map, widened by a few texels for the filter and the
    // receivers' normal offset, and snapped outwards to whole texels.
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& corner : corners) {
        const glm::vec2 p(lightView * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const glm::vec2 origin(c.x - radius, c.y - radius);
    glm::vec2 t0 = glm::floor((lo - origin) / texel) - 4.0f, t1 = glm::ceil((hi - origin) / texel) + 4.0f;
    t0 = glm::clamp(t0, glm::vec2(0.0f), glm::vec2(size));
    t1 = glm::clamp(t1, t0, glm::vec2(size));
    fit.region = glm::vec4(t0 / size, t1 / size);
    const glm::vec2 a = origin + t0 * texel, b = origin + glm::max(t1, t0 + 1.0f) * texel;
    fit.cullProjection = glm::ortho(a.x, b.x, a.y, b.y, zNear, zFar) * lightView;
    return fit;
}

bool isNegligibleCaster(glm::vec3 boxMin, glm::vec3 boxMax, glm::vec3 eye, float texel, float minAngle) {
    const float radius = glm::length(boxMax - boxMin) * 0.5f;
    if (radius < texel) return true;
    const glm::vec3 nearest = glm::clamp(eye, boxMin, boxMax);
    return radius < glm::length(nearest - eye) * minAngle;
}

} // namespace eng
