#pragma once
// A reflection probe: a small cube map of its surroundings, rendered from the
// probe's position when asked (RenderProbe), which the materials that reflect
// the environment sample while their object stands inside the probe's box.
// Headless there is no backend, so a request stays pending and nothing renders.
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace eng {

class ReflectionProbe : public Component {
  public:
    ReflectionProbe();
    ~ReflectionProbe() override;

    /// The box (centred on the probe, world axes) whose objects use this probe.
    glm::vec3 size{10.0f, 5.0f, 10.0f};
    /// Layers drawn into the probe (leave out what should not see itself).
    uint32_t cullingMask = 0xffffffffu;
    /// Cube face size in pixels; 0 takes the quality level's.
    int resolution = 0;
    /// How strongly the reflection shows on the surfaces that sample it.
    float intensity = 1.0f;

    void awake() override;

    /// Asks for the cube map to be rendered again at the next frame.
    void RenderProbe() { pending_ = true; }
    bool renderPending() const { return pending_; }
    /// Times the backend rendered the cube map.
    int renderCount() const { return renders_; }
    /// The backend's: the request is done.
    void markRendered() {
        pending_ = false;
        ++renders_;
    }
    /// The hidden camera the backend renders the six faces with.
    Camera* captureCamera() const { return camera_.get(); }
    bool contains(glm::vec3 point) const;

    /// Every existing probe, in creation order.
    static const std::vector<ReflectionProbe*>& all();

  private:
    bool pending_ = false;
    int renders_ = 0;
    Ref<Camera> camera_;
    size_t registryIndex_ = 0;
};

} // namespace eng
