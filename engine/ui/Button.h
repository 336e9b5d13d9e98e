#pragma once
// A clickable control: onClick runs when a pointer is released over the button it pressed.
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace eng::ui {

class Button : public Selectable {
  public:
    UiEvent<> onClick;
    void onPointerClick(const PointerEventData&) override {
        if (isInteractable()) onClick.invoke();
    }
};

} // namespace eng::ui
