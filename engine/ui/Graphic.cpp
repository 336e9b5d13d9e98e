/*
 * Ties each graphic to its object's RectTransform, which both methods reach through rectOf.
 */
#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace eng::ui {

void Graphic::awake() {
    rectOf(gameObject());
}

RectTransform* Graphic::rectTransform() const {
    return rectOf(gameObject());
}

} // namespace eng::ui
