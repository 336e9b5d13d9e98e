#pragma once
// Bakes the meshes of this object and everything below it into one mesh on this
// object when the scene starts, and switches the parts off: a many-piece static
// prop then costs one draw per material instead of one per piece.
#include "engine/scene/Component.h"

#include <memory>

namespace eng {
class Mesh;
class MeshRenderer;
} // namespace eng

class MeshCombiner : public eng::Component {
  public:
    void start() override;

    /// Combines now (start() calls it), once: a builder may call it early. Returns this
    /// object's renderer, or null when there was nothing to combine.
    eng::MeshRenderer* Combine();

  private:
    bool combined_ = false;
};
