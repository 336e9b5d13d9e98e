#pragma once
// An on/off control; its graphic (the check mark) is shown while on.
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace eng::ui {

class ToggleGroup;

class Toggle : public Selectable {
  public:
    UiEvent<bool> onValueChanged;
    /// Shown while on; not owned.
    Ref<Graphic> graphic;

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    ToggleGroup* group() const { return group_.get(); }
    void setGroup(ToggleGroup* g);

    void onPointerClick(const PointerEventData&) override;
    void start() override { updateGraphic(); }
    void onDestroy() override;

  private:
    friend class ToggleGroup;
    void set(bool on, bool notify);
    void updateGraphic();
    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

} // namespace eng::ui
