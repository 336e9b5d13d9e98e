#pragma once
// Draws a sprite (or a plain colour when there is none): simple, 9-sliced, or
// filled (horizontal / vertical bars, radial spinners).
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

#include <optional>

namespace eng::ui {

class Image : public Graphic {
  public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    const std::optional<Sprite>& sprite() const { return sprite_; }
    void setSprite(std::optional<Sprite> s) { sprite_ = std::move(s); }

    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// 0..1 of the picture shown in Filled mode.
    float fillAmount = 1.0f;
    /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: start at the top.
    int fillOrigin = 0;
    /// Radial fills run clockwise when set.
    bool fillClockwise = true;

    void populate(UiMesh& mesh, const Rect& r, glm::vec4 tint) override;

  private:
    void sliced(UiMesh& mesh, const Rect& r, glm::vec4 color, const Texture* tex, glm::vec4 uv);
    void filled(UiMesh& mesh, const Rect& r, glm::vec4 color, const Texture* tex, glm::vec4 uv);
    std::optional<Sprite> sprite_;
};

} // namespace eng::ui
