/*
 * Turns touches, mouse position and wheel into press, drag, click, hover and scroll calls on UI
 * components. The hook's input step runs process(), which feeds touches through pointerDown,
 * pointerMove and pointerUp; these share one Pointer record per finger in pointers_. A raycast
 * finds the graphic under the point, and handlerFor climbs from it to a component that wants the
 * event. Press and drag targets are picked once, at pointerDown, so a drag keeps its target after
 * the finger leaves it.
 */
#include "engine/ui/EventSystem.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>

namespace eng::ui {
namespace {
EventSystem* g_current = nullptr;

PointerHandler* asHandler(Component* c) {
    return c ? c->as<PointerHandler>() : nullptr;
}

// Topmost graphic of one canvas at a canvas point (the last one drawn wins).
Graphic* hitCanvas(Canvas* c, glm::vec2 p) {
    Graphic* hit = nullptr;
    c->visitGraphics([&](const Canvas::Visit& v) {
        // The clip test keeps the part of a graphic that its clip rectangle cuts away from
        // catching the pointer.
        if (v.graphic->raycastTarget() && v.blocksRaycasts && v.rect.contains(p) && v.clip.contains(p))
            hit = v.graphic;
    });
    return hit;
}
} // namespace

EventSystem* EventSystem::current() {
    return g_current;
}

void EventSystem::onEnable() {
    g_current = this;
    hook_.owner = this;
    // Guards against registering the hook twice if enabling is repeated.
    if (!hooked_) {
        Runtime::get().addSystem(&hook_, -100);
        hooked_ = true;
    }
}

void EventSystem::onDisable() {
    if (hooked_) Runtime::get().removeSystem(&hook_);
    hooked_ = false;
    // Forgets held fingers; after re-enabling, process() starts a fresh press for those still
    // down.
    pointers_.clear();
    // Another system may have become current since, and it must stay so.
    if (g_current == this) g_current = nullptr;
}

void EventSystem::onDestroy() {
    onDisable();
}

void EventSystem::Hook::input() {
    owner->process();
}
void EventSystem::Hook::visibility() {
    Canvas::layoutAll();
}

bool EventSystem::isPointerOverGameObject(int fingerId) {
    EventSystem* es = g_current;
    if (!es) return false;
    // The mouse is raycast on the spot, while a finger's answer is the one stored by its last down
    // or move.
    if (fingerId < 0) {
        RaycastResult r;
        return Input::mousePresent() && es->raycast(Input::mousePosition(), r);
    }
    auto it = es->pointers_.find(fingerId);
    return it != es->pointers_.end() && it->second.over;
}

// Only pointerDown sets beganOver, so the answer stays true when the finger slides off the
// graphic.
bool EventSystem::pointerBeganOverGameObject(int fingerId) {
    EventSystem* es = g_current;
    if (!es) return false;
    auto it = es->pointers_.find(fingerId);
    return it != es->pointers_.end() && it->second.beganOver;
}

bool EventSystem::raycast(glm::vec2 screen, RaycastResult& out) const {
    const auto& all = Canvas::active();
    // Screen space, highest sort order first.
    const Canvas* best = nullptr;
    std::vector<Canvas*> screenOnes;
    for (Canvas* c : all)
        if (c->renderMode == RenderMode::ScreenSpaceOverlay) screenOnes.push_back(c);
    // Stable, so canvases with equal sortOrder keep their order in Canvas::active() and the
    // earlier one is hit first.
    std::stable_sort(screenOnes.begin(), screenOnes.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder > b->sortOrder; });
    for (Canvas* c : screenOnes) {
        // Screen pixels to canvas units: x = 300 at scale 1.5 is 200.
        const glm::vec2 p = screen / c->effectiveScale();
        if (Graphic* g = hitCanvas(c, p)) {
            out = {g, c, p, 0.0f};
            return true;
        }
    }
    (void)best;
    glm::vec3 o, d;
    if (!raySource_ || !raySource_(screen, o, d)) return false;
    bool found = false;
    for (Canvas* c : all) {
        if (c->renderMode != RenderMode::WorldSpace) continue;
        const glm::mat4 inv = glm::inverse(c->modelMatrix());
        const glm::vec3 lo = glm::vec3(inv * glm::vec4(o, 1.0f));
        // With w = 0 the direction is rotated and scaled but not translated.
        const glm::vec3 ld = glm::vec3(inv * glm::vec4(d, 0.0f));
        if (std::abs(ld.z) < 1e-9f) continue;
        // The canvas lies in its local z = 0 plane: lo.z = 5 and ld.z = -2 give t = 2.5. A
        // negative t is behind the ray's origin.
        const float t = -lo.z / ld.z; // affine maps keep the ray parameter
        if (t < 0 || (found && t >= out.distance)) continue;
        const glm::vec2 p = glm::vec2(lo + ld * t);
        const glm::vec2 size = c->size();
        if (p.x < 0 || p.y < 0 || p.x > size.x || p.y > size.y) continue;
        if (Graphic* g = hitCanvas(c, p)) {
            out = {g, c, p, t * glm::length(d)};
            found = true;
        }
    }
    return found;
}

// Searches the graphic's own object, then its ancestors, up to and including the first one that
// has a Canvas. Press and drag are looked up separately, so one touch can press a button and drag
// the list around it.
Component* EventSystem::handlerFor(Graphic* g, bool (PointerHandler::*wants)() const) {
    for (Transform* t = &g->transform(); t; t = t->parent()) {
        for (auto& c : t->gameObject()->components()) {
            if (c->isDestroyPending() || !c->enabled()) continue;
            if (auto* h = asHandler(c.get()); h && (h->*wants)()) return c.get();
        }
        if (t->gameObject()->getComponent<Canvas>()) break;
    }
    return nullptr;
}

// Stores the new position in p.lastCanvas to compute the next delta, so call it once per event:
// moving from (10, 20) to (14, 20) gives (4, 0), and a second call at the same point gives zero.
PointerEventData EventSystem::eventFor(int id, Pointer& p, glm::vec2 screen) {
    PointerEventData e;
    e.fingerId = id;
    e.screenPosition = screen;
    Canvas* c = p.canvas.get();
    e.canvas = c;
    if (!c) return e;
    glm::vec2 pos = screen / c->effectiveScale();
    if (c->renderMode == RenderMode::WorldSpace) {
        glm::vec3 o, d;
        // Kept when there is no ray or it runs parallel to the canvas, which makes the delta zero.
        pos = p.lastCanvas;
        if (raySource_ && raySource_(screen, o, d)) {
            const glm::mat4 inv = glm::inverse(c->modelMatrix());
            const glm::vec3 lo = glm::vec3(inv * glm::vec4(o, 1.0f)),
                            ld = glm::vec3(inv * glm::vec4(d, 0.0f));
            // The same plane crossing as in raycast, but without the bounds test, so a drag can go
            // on past the canvas edge.
            if (std::abs(ld.z) > 1e-9f) pos = glm::vec2(lo - ld * (lo.z / ld.z));
        }
    }
    e.position = pos;
    e.delta = pos - p.lastCanvas;
    p.lastCanvas = pos;
    return e;
}

void EventSystem::pointerDown(int id, glm::vec2 screen) {
    Pointer& p = pointers_[id];
    p = Pointer{};
    p.start = screen;
    RaycastResult hit;
    // The record stays even on a miss, without a canvas: later moves then only update over, and
    // process() doesn't take the finger for a new one.
    if (!raycast(screen, hit)) return;
    p.over = p.beganOver = true;
    p.canvas = hit.canvas;
    p.lastCanvas = hit.canvasPosition;
    p.press = handlerFor(hit.graphic, &PointerHandler::wantsPress);
    p.drag = handlerFor(hit.graphic, &PointerHandler::wantsDrag);
    p.eligibleForClick = static_cast<bool>(p.press);
    // Pressing a graphic outside the focused control drops the focus, also when nothing there
    // wants the press.
    if (focused_ && focused_ != p.press) setFocused(nullptr);
    const PointerEventData e = eventFor(id, p, screen);
    if (auto* h = asHandler(p.press.get())) h->onPointerDown(e);
}

void EventSystem::pointerMove(int id, glm::vec2 screen) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& p = it->second;
    RaycastResult hit;
    p.over = raycast(screen, hit);
    if (!p.canvas) return;
    // Distance is measured from the start of the touch, not per frame: from (100, 100) to (106,
    // 108) is 10 pixels, which reaches the default threshold.
    if (!p.dragging && p.drag && glm::length(screen - p.start) >= dragThreshold) {
        p.dragging = true;
        // A drag that belongs to something else (a list scrolling under a button) cancels the click.
        if (p.press != p.drag) {
            p.eligibleForClick = false;
            // Filled in by hand, since eventFor would advance lastCanvas and leave the begin-drag
            // event below without its delta.
            PointerEventData up;
            up.fingerId = id;
            up.screenPosition = screen;
            up.canvas = p.canvas.get();
            up.position = p.lastCanvas;
            if (auto* h = asHandler(p.press.get())) h->onPointerUp(up);
            p.press.reset();
        }
        PointerEventData e = eventFor(id, p, screen);
        if (auto* h = asHandler(p.drag.get())) {
            h->onBeginDrag(e);
            h->onDrag(e);
        }
        return;
    }
    // Needed before a drag starts too: it keeps lastCanvas current, so the first drag delta holds
    // just the latest step.
    PointerEventData e = eventFor(id, p, screen);
    if (p.dragging)
        if (auto* h = asHandler(p.drag.get())) h->onDrag(e);
}

void EventSystem::pointerUp(int id, glm::vec2 screen, bool canceled) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // Copied and erased before the handlers run, so they already see the finger as lifted and
    // can't invalidate the record by changing pointers_.
    Pointer p = it->second;
    pointers_.erase(it);
    if (!p.canvas) return;
    const PointerEventData e = eventFor(id, p, screen);
    Component* press = p.press.get();
    if (auto* h = asHandler(press)) h->onPointerUp(e);
    if (p.dragging)
        if (auto* h = asHandler(p.drag.get())) h->onEndDrag(e);
    // A canceled touch still got its up and end-drag calls above, but never clicks. A drag handled
    // by the pressed control itself leaves the click possible.
    if (canceled || !press || !p.eligibleForClick) return;
    RaycastResult hit;
    if (!raycast(screen, hit)) return;
    // Looked up afresh at the release point: sliding off the control before lifting gives no
    // click.
    if (handlerFor(hit.graphic, &PointerHandler::wantsPress) != press) return;
    if (auto* h = asHandler(press)) h->onPointerClick(e);
}

void EventSystem::setFocused(Component* c) {
    focused_ = c;
}

void EventSystem::process() {
    for (const Touch& t : Input::touches()) {
        switch (t.phase) {
        case TouchPhase::Began:
            pointerDown(t.fingerId, t.position);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (!pointers_.count(t.fingerId))
                pointerDown(t.fingerId, t.position); // began before we were enabled
            else
                pointerMove(t.fingerId, t.position);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            // A tap that began and ended within one frame still presses first.
            if (!pointers_.count(t.fingerId))
                pointerDown(t.fingerId, t.position - t.deltaPosition);
            else
                pointerMove(t.fingerId, t.position);
            pointerUp(t.fingerId, t.position, t.phase == TouchPhase::Canceled);
            break;
        }
    }
    // Mouse hover highlights; the wheel scrolls what is under the mouse. Without a
    // mouse (headless, touch only, focus just lost) nothing is hovered.
    RaycastResult hit;
    const bool overMouse = Input::mousePresent() && raycast(Input::mousePosition(), hit);
    Selectable* hov = nullptr;
    if (overMouse)
        if (Component* c = handlerFor(hit.graphic, &PointerHandler::wantsPress)) hov = c->as<Selectable>();
    // Highlight calls go out only when the hovered control changes, the old one first.
    if (hovered_.get() != hov) {
        if (Selectable* old = hovered_.get()) old->setHighlighted(false);
        hovered_ = hov;
        if (hov) hov->setHighlighted(true);
    }
    if (const float wheel = Input::mouseScrollDelta(); wheel != 0.0f && overMouse)
        if (auto* h = asHandler(handlerFor(hit.graphic, &PointerHandler::wantsScroll))) h->onScroll(wheel);
    // Last, so the tints follow this frame's presses and highlights.
    for (Selectable* s : Selectable::all())
        s->refreshTint();
}

} // namespace eng::ui
