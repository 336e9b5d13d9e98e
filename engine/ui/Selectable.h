#pragma once
// Base of the interactive widgets: interactable flag and state colours applied
// to a target graphic (normal, highlighted, pressed, disabled).
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"

#include <cstdint>
#include <vector>

namespace eng::ui {

class CanvasGroup;

struct ColorBlock {
    glm::vec4 normalColor{1, 1, 1, 1};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Selectable : public Component, public PointerHandler {
  public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    ColorBlock colors;
    /// The graphic tinted by the state; defaults to the graphic on this object.
    Ref<Graphic> targetGraphic;

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    /// Interactable and not inside a non-interactable CanvasGroup.
    bool isInteractable() const;
    State state() const;

    bool wantsPress() const override { return isInteractable(); }
    void onPointerDown(const PointerEventData&) override { pressed_ = true; }
    void onPointerUp(const PointerEventData&) override { pressed_ = false; }

    /// Applies the state colour to the target graphic (the event system calls it every frame).
    void refreshTint();
    void setHighlighted(bool on) { highlighted_ = on; }

    /// Selectables on active objects.
    static const std::vector<Selectable*>& all();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  protected:
    bool interactable_ = true;
    // The canvas groups up the parent chain, nearest first; found again only when the
    // hierarchy changed, since the walk ran for every selectable on every frame.
    mutable std::vector<CanvasGroup*> groups_;
    mutable std::uint64_t groupsVersion_ = 0;
    bool pressed_ = false;
    bool highlighted_ = false;
};

} // namespace eng::ui
