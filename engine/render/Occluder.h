#pragma once
// A solid rectangle that hides what lies wholly behind it from a camera, so the renderer
// need not draw it: a screen, a wall panel. The rectangle is `size` in the object's local
// x/y plane, centred on it and scaled with it. Put it only inside (or flush against the face
// of) something that is really opaque wherever it spans, seen from any side the cameras may
// look from.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

#include <array>
#include <glm/glm.hpp>
#include <vector>

namespace eng {

class Occluder : public Component {
  public:
    Occluder();
    ~Occluder() override;

    glm::vec2 size{1.0f, 1.0f};
    /// The world-space picture (a screen's canvas) just in front of the rectangle that covers
    /// all of it. While that is active and enabled the rectangle's depth goes down before the
    /// opaque pass of the cameras that draw world-space overlays, so nothing behind it is
    /// shaded at all.
    Ref<Component> coveredBy;

    /// Whether the rectangle masks the depth now (see coveredBy).
    bool masksDepth() const;

    /// The rectangle's corners in world space, in order around it.
    std::array<glm::vec3, 4> worldCorners() const;

    /// Every occluder, enabled or not.
    static const std::vector<Occluder*>& all();

  private:
    size_t registryIndex_ = 0;
};

} // namespace eng
