#pragma once
// Base of everything a canvas draws: a colour and whether it catches pointers.
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiMesh.h"

namespace eng::ui {

class RectTransform;

class Graphic : public Component {
  public:
    glm::vec4 color() const { return color_; }
    void setColor(glm::vec4 c) { color_ = c; }
    /// Whether the event system can hit this graphic (and so block what is below).
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    RectTransform* rectTransform() const;

    /// Appends this graphic's geometry for rectangle `r`; `tint` multiplies the
    /// colour (canvas-group alpha, selectable state colour).
    virtual void populate(UiMesh& mesh, const Rect& r, glm::vec4 tint) = 0;

    /// Colour tint set by a Selectable for its state (normal, pressed, ...).
    void setStateTint(glm::vec4 t) { stateTint_ = t; }
    glm::vec4 stateTint() const { return stateTint_; }

    void awake() override;

  protected:
    glm::vec4 color_{1.0f};
    glm::vec4 stateTint_{1.0f};
    bool raycastTarget_ = true;
};

} // namespace eng::ui
