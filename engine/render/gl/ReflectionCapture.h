#pragma once
// The cube maps of the scene's reflection probes. A probe asks for a render;
// the next frame draws its six faces through the probe's hidden camera into a
// small target and copies each, mirrored to the cube map's own orientation,
// into the probe's cube map (with mipmaps, so rough paint reads a blurrier one).
#include "engine/render/gl/RenderTarget.h"

#include <functional>
#include <glm/glm.hpp>
#include <unordered_map>

namespace eng {
class Camera;
class ReflectionProbe;
} // namespace eng

namespace eng::gl {

class ReflectionCapture {
  public:
    ReflectionCapture() = default;
    ~ReflectionCapture();
    ReflectionCapture(const ReflectionCapture&) = delete;
    ReflectionCapture& operator=(const ReflectionCapture&) = delete;

    /// Draws one face with the probe's camera and returns the framebuffer it drew into.
    using DrawFace = std::function<GLuint(Camera&)>;
    /// Renders every enabled probe that asked for it; returns how many were rendered.
    int update(int defaultFaceSize, const DrawFace& draw);

    /// The cube map of the enabled probe whose box holds `point`, with its intensity; 0 for none.
    GLuint cubeAt(glm::vec3 point, float& intensity) const;
    /// Face size of the last cube map rendered (0 before any).
    int lastFaceSize() const { return lastFaceSize_; }

  private:
    struct Cube {
        GLuint texture = 0;
        int size = 0;
        bool ready = false;
    };
    std::unordered_map<const ReflectionProbe*, Cube> cubes_;
    GLuint copyFbo_ = 0;
    int lastFaceSize_ = 0;
};

} // namespace eng::gl
