/*
 * Turns a transform and lens settings into matrices, and maps points between world, viewport and
 * pixels. pixelRect() is the base: aspect() comes from it, the projection uses that aspect, and
 * the pixel conversions use both. Every camera also sits in one shared list from constructor to
 * destructor, and main() searches that list in order.
 */
#include "engine/render/Camera.h"

#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {
namespace {
std::vector<Camera*>& registry() {
    // Allocated once and never freed, so a camera destroyed during program exit can still take
    // itself off the list.
    static auto* r = new std::vector<Camera*>();
    return *r;
}
} // namespace

Camera::Camera() {
    registryIndex_ = registry().size();
    registry().push_back(this);
}

Camera::~Camera() {
    // Order matters for main(), so erase in place.
    auto& r = registry();
    r.erase(r.begin() + long(registryIndex_));
    // The cameras behind the gap moved down one slot; with a stale index, a later destructor would
    // erase the wrong entry.
    for (size_t i = registryIndex_; i < r.size(); ++i)
        r[i]->registryIndex_ = i;
}

const std::vector<Camera*>& Camera::all() {
    return registry();
}

Camera* Camera::main() {
    for (Camera* c : registry())
        if (c->isActiveAndEnabled() && !c->isDestroyPending() && c->gameObject()->compareTag("MainCamera"))
            return c;
    return nullptr;
}

glm::vec2 Camera::targetSize() const {
    if (targetTexture) return {float(targetTexture->width()), float(targetTexture->height())};
    return {float(Screen::width()), float(Screen::height())};
}

glm::vec4 Camera::pixelRect() const {
    const glm::vec2 s = targetSize();
    const glm::vec4 r(std::clamp(rect.x, 0.0f, 1.0f), std::clamp(rect.y, 0.0f, 1.0f),
                      std::clamp(rect.z, 0.0f, 1.0f), std::clamp(rect.w, 0.0f, 1.0f));
    // Width and height are cut to what remains past x and y: rect (0.5, 0, 1, 1) on an 800x600
    // target gives (400, 0, 400, 600).
    return {r.x * s.x, r.y * s.y, std::min(r.z, 1.0f - r.x) * s.x, std::min(r.w, 1.0f - r.y) * s.y};
}

float Camera::aspect() const {
    const glm::vec4 p = pixelRect();
    return p.w > 0 && p.z > 0 ? p.z / p.w : 1.0f;
}

glm::mat4 Camera::projectionMatrix() const {
    // Both projections divide by far minus near, and the perspective one needs near above zero.
    const float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic) {
        const float h = orthographicSize, w = h * aspect();
        return glm::ortho(-w, w, -h, h, n, f);
    }
    return glm::perspective(glm::radians(std::clamp(fieldOfView, 0.1f, 179.0f)), aspect(), n, f);
}

glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Only position and rotation go in, so scaling the object does not stretch the view.
    glm::mat4 world = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    // Flip z: our objects look along +z, GL views look along -z.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(world);
}

glm::vec3 Camera::worldToViewportPoint(glm::vec3 world) const {
    const glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projectionMatrix() * view;
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -view.z};
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world) const {
    const glm::vec3 v = worldToViewportPoint(world);
    const glm::vec4 r = pixelRect();
    return {r.x + v.x * r.z, r.y + v.y * r.w, v.z};
}

glm::vec3 Camera::screenToWorldPoint(glm::vec3 screen) const {
    const glm::vec4 r = pixelRect();
    const float nx = r.z > 0 ? (screen.x - r.x) / r.z * 2 - 1 : 0;
    const float ny = r.w > 0 ? (screen.y - r.y) / r.w * 2 - 1 : 0;
    glm::vec3 local; // in the camera's own axes (+z forward)
    if (orthographic) {
        local = {nx * orthographicSize * aspect(), ny * orthographicSize, screen.z};
    } else {
        const float ty = std::tan(glm::radians(std::clamp(fieldOfView, 0.1f, 179.0f)) * 0.5f);
        // Half the view's height at this depth is ty * z: with 60 degrees and z = 10 it is about
        // 5.77, so ny = 1 lands 5.77 above the axis.
        local = {nx * ty * aspect() * screen.z, ny * ty * screen.z, screen.z};
    }
    return transform().position() + transform().rotation() * local;
}

Ray Camera::screenPointToRay(glm::vec2 screen) const {
    // Two points under the same pixel, one unit apart in depth, give the direction in either
    // projection. Off-centre in perspective they lie more than one unit apart, hence the division
    // by the length.
    const glm::vec3 a = screenToWorldPoint({screen, nearClipPlane});
    const glm::vec3 b = screenToWorldPoint({screen, nearClipPlane + 1.0f});
    Ray ray;
    ray.origin = a;
    const glm::vec3 d = b - a;
    const float l = glm::length(d);
    ray.direction = l > 1e-12f ? d / l : transform().forward();
    return ray;
}

} // namespace eng
