#pragma once
// Pointer callbacks a UI component takes from the EventSystem. Mixed into
// components (Selectable, ScrollRect); the event system finds the nearest one
// up the hierarchy from the graphic under the pointer.
#include <glm/glm.hpp>

namespace eng::ui {

class Canvas;

struct PointerEventData {
    int fingerId = 0;
    glm::vec2 position{0}; ///< canvas pixels on `canvas`
    glm::vec2 delta{0};    ///< canvas pixels since the last event
    glm::vec2 screenPosition{0};
    Canvas* canvas = nullptr;
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual bool wantsPress() const { return false; }
    virtual bool wantsDrag() const { return false; }
    virtual bool wantsScroll() const { return false; }
    virtual void onPointerDown(const PointerEventData&) {}
    virtual void onPointerUp(const PointerEventData&) {}
    virtual void onPointerClick(const PointerEventData&) {}
    virtual void onBeginDrag(const PointerEventData&) {}
    virtual void onDrag(const PointerEventData&) {}
    virtual void onEndDrag(const PointerEventData&) {}
    virtual void onScroll(float delta) {}
};

} // namespace eng::ui
