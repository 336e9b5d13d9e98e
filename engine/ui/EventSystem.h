#pragma once
// Routes touches (the desktop's mouse is finger 0), the mouse wheel and hover
// to the topmost raycast-target graphic under the pointer: screen-space canvases
// first (highest sort order first), then world-space canvases hit by a ray from
// the camera (nearest first). A click is a release over the control pressed.
//
// One per scene; while enabled it runs in the frame's input phase and lays out
// the canvases before the visibility phase.
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/PointerHandler.h"

#include <functional>
#include <unordered_map>

namespace eng::ui {

class Canvas;
class Graphic;
class Selectable;

struct RaycastResult {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    glm::vec2 canvasPosition{0};
    float distance = 0; ///< along the camera ray; 0 for screen-space hits
};

class EventSystem : public Component {
  public:
    /// Turns a screen point into a world ray (origin, direction); false when
    /// there is no camera. Needed only for world-space canvases.
    using RaySource = std::function<bool(glm::vec2 screen, glm::vec3& origin, glm::vec3& direction)>;
    void setRaySource(RaySource source) { raySource_ = std::move(source); }

    /// Screen pixels a finger must travel before a press becomes a drag.
    float dragThreshold = 10.0f;

    /// The enabled event system, or nullptr.
    static EventSystem* current();
    /// Whether the finger (-1: the mouse) is over a raycast-target graphic.
    static bool isPointerOverGameObject(int fingerId = -1);
    /// Whether the finger began its touch over a control (false once lifted).
    static bool pointerBeganOverGameObject(int fingerId);

    /// The topmost graphic under a screen point.
    bool raycast(glm::vec2 screen, RaycastResult& out) const;
    /// Reads eng::Input and sends the pointer events (called in the input phase).
    void process();
    /// The control that keyboard text goes to (an InputField), or nullptr.
    Component* focused() const { return focused_.get(); }
    void setFocused(Component* c);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    struct Hook : System {
        EventSystem* owner = nullptr;
        void input() override;
        void visibility() override;
    };
    struct Pointer {
        Ref<Component> press, drag;
        Ref<Canvas> canvas;
        glm::vec2 start{0}, lastCanvas{0};
        bool dragging = false, eligibleForClick = false, over = false, beganOver = false;
    };
    void pointerDown(int id, glm::vec2 screen);
    void pointerMove(int id, glm::vec2 screen);
    void pointerUp(int id, glm::vec2 screen, bool canceled);
    PointerEventData eventFor(int id, Pointer& p, glm::vec2 screen);
    static Component* handlerFor(Graphic* g, bool (PointerHandler::*wants)() const);

    Hook hook_;
    bool hooked_ = false;
    RaySource raySource_;
    std::unordered_map<int, Pointer> pointers_;
    Ref<Selectable> hovered_;
    Ref<Component> focused_;
};

} // namespace eng::ui
