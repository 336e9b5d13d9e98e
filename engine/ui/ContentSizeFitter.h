#pragma once
// Resizes this element to what its layout group (or text) needs, so a scroll
// view's content grows with its items.
#include "engine/scene/Component.h"

namespace eng::ui {

class ContentSizeFitter : public Component {
  public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    /// Applies the fit now (the canvas calls it before arranging children).
    void fit();
};

} // namespace eng::ui
