#include "engine/ui/RawImage.h"

namespace eng::ui {

void RawImage::populate(UiMesh& mesh, const Rect& r, glm::vec4 tint) {
    if (!texture) return;
    // uv origin is the top-left, so the quad's bottom takes the larger v.
    const glm::vec4 uv{uvRect.x, uvRect.y + uvRect.w, uvRect.x + uvRect.z, uvRect.y};
    mesh.addQuad(texture, r, uv, color_ * tint);
}

} // namespace eng::ui
