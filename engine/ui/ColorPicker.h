#pragma once
// A colour chosen by touch or mouse: a hue ring around a square of saturation (left to
// right) and brightness (bottom to top). It draws itself in its rect; a separate graphic
// can be set as the preview swatch. Alpha is not edited: the colour keeps the alpha it
// was given.
#include "engine/math/Color.h"
#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiEvent.h"

namespace eng::ui {

class ColorPicker : public Graphic, public PointerHandler {
  public:
    enum class Zone { None, Ring, Square };

    /// Raised on every change made by the pointer (not by setColor).
    UiEvent<Color> onColorChanged;
    /// Raised by confirm(): the player has settled on the colour.
    UiEvent<Color> onColorSelected;
    /// Tinted with the current colour (a swatch beside the picker); may be empty.
    Ref<Graphic> preview;
    /// Thickness of the hue ring as a share of its outer radius.
    float ringWidth = 0.18f;

    Color color() const { return fromHsv(hsv_, alpha_); }
    ColorHsv hsv() const { return hsv_; }
    /// Sets the colour without raising onColorChanged. A grey keeps the hue shown before.
    void setColor(Color c);
    void confirm() { onColorSelected.invoke(color()); }

    /// What a point (canvas pixels) falls on.
    Zone hitTest(glm::vec2 p) const;
    /// The hue of the ring's direction toward `p`: 0 to the right, rising counter-clockwise.
    float hueAt(glm::vec2 p) const;
    /// Saturation and value of `p` in the square, clamped to its edges.
    glm::vec2 saturationValueAt(glm::vec2 p) const;
    /// The inner square's rect (canvas pixels).
    Rect squareRect() const;

    bool wantsPress() const override { return true; }
    bool wantsDrag() const override { return true; }
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData&) override { dragging_ = Zone::None; }

    void populate(UiMesh& mesh, const Rect& r, glm::vec4 tint) override;

  private:
    void moveTo(glm::vec2 p);
    void refreshPreview();
    ColorHsv hsv_{0.0f, 0.0f, 1.0f};
    float alpha_ = 1.0f;
    Zone dragging_ = Zone::None; ///< the zone the press began on; a drag keeps it
};

} // namespace eng::ui
