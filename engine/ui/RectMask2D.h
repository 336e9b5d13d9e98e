#pragma once
// Clips the drawing and the pointer hits of everything below to this element's rect.
#include "engine/scene/Component.h"

namespace eng::ui {

class RectMask2D : public Component {};

} // namespace eng::ui
