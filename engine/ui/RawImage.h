#pragma once
// Draws any texture (a camera's render texture, a downloaded picture) with a uv rect.
#include "engine/ui/Graphic.h"

#include <memory>

namespace eng::ui {

class RawImage : public Graphic {
  public:
    /// Not owned; the caller keeps the texture alive while it is shown.
    const Texture* texture = nullptr;
    /// x, y, width, height in uv units; (0,0,1,1) shows the whole texture upright.
    glm::vec4 uvRect{0, 0, 1, 1};

    void populate(UiMesh& mesh, const Rect& r, glm::vec4 tint) override;
};

} // namespace eng::ui
