#pragma once
// A view into the scene, drawn to the screen or into a render texture.
// Screen points are pixels with the origin at the bottom-left of the camera's target.
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace eng {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0, 0, 1}; ///< unit length
    glm::vec3 getPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClear { Skybox, SolidColor, DepthOnly, Nothing };

class Camera : public Component {
  public:
    Camera();
    ~Camera() override;

    float fieldOfView = 60.0f; ///< vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f; ///< half the view height in world units
    CameraClear clearFlags = CameraClear::Skybox;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    /// Cameras draw in increasing depth; render-texture cameras before screen ones.
    float depth = 0.0f;
    /// Bit i set: objects on layer i are drawn.
    uint32_t cullingMask = 0xffffffffu;
    /// Normalised viewport (x, y, width, height) of the target.
    glm::vec4 rect{0, 0, 1, 1};
    /// Draw into this render target instead of the screen (see Texture::createRenderTarget).
    /// Once drawn, the backend skips it while nothing shows the picture, until the frame after
    /// something does.
    std::shared_ptr<Texture> targetTexture;
    /// A render-texture camera draws every this many frames and its picture stays in
    /// between; it draws at once when it starts. Screen cameras draw every frame.
    int renderInterval = 1;

    /// The first enabled camera tagged "MainCamera", or null.
    static Camera* main();
    /// Every existing camera, enabled or not, in creation order.
    static const std::vector<Camera*>& all();

    /// Size of the target in pixels (the screen or the render texture).
    glm::vec2 targetSize() const;
    /// The viewport in target pixels: x, y, width, height.
    glm::vec4 pixelRect() const;
    float aspect() const;

    glm::mat4 projectionMatrix() const;
    /// World to view space, looking down -z as GL expects (the object looks along +z).
    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    /// A ray from the near plane through a screen pixel.
    Ray screenPointToRay(glm::vec2 screen) const;
    /// x, y in screen pixels; z = distance in front of the camera (negative behind).
    glm::vec3 worldToScreenPoint(glm::vec3 world) const;
    /// Inverse of worldToScreenPoint: z is the distance in front of the camera.
    glm::vec3 screenToWorldPoint(glm::vec3 screen) const;
    /// Like worldToScreenPoint with x, y in 0..1 of the viewport.
    glm::vec3 worldToViewportPoint(glm::vec3 world) const;

  private:
    size_t registryIndex_ = 0;
};

} // namespace eng
