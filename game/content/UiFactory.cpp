/*
 * Builds UI pieces by creating or reusing a GameObject, attaching widgets, setting their fields
 * and returning a raw pointer to the component. Rect does the work for child objects: Fill calls
 * it, and buttons and sliders use both for their inner parts. The Add functions attach to the
 * object of the rect they are given, so make and place the rect first.
 */
#include "game/content/UiFactory.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

namespace uifactory {

using namespace eng::ui;

Canvas* ScreenCanvas(const std::string& name, int sortOrder) {
    auto* go = eng::GameObject::create(name);
    auto* c = go->addComponent<Canvas>();
    c->renderMode = RenderMode::ScreenSpaceOverlay;
    c->scaleMode = ScaleMode::ScaleWithScreenSize;
    c->referenceResolution = {1920, 1080};
    // Every control laid out for 1920x1080 stays on screen in a window of any shape.
    c->screenMatchMode = eng::ui::ScreenMatchMode::Expand;
    c->sortOrder = sortOrder;
    return c;
}

Canvas* WorldCanvas(const std::string& name, glm::vec2 pixels, float pixelsPerUnit) {
    auto* go = eng::GameObject::create(name);
    auto* c = go->addComponent<Canvas>();
    c->renderMode = RenderMode::WorldSpace;
    c->worldSize = pixels;
    c->pixelsPerUnit = pixelsPerUnit;
    return c;
}

RectTransform* Rect(eng::GameObject* parent, const std::string& name, glm::vec2 anchorMin,
                    glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position, glm::vec2 size) {
    auto* go = eng::GameObject::create(name, &parent->transform());
    // The child takes the layer its parent has at this moment.
    go->setLayer(parent->layer());
    auto* r = rectOf(go);
    r->setAnchors(anchorMin, anchorMax);
    r->setPivot(pivot);
    r->setAnchoredPosition(position);
    r->setSizeDelta(size);
    return r;
}

RectTransform* Fill(eng::GameObject* parent, const std::string& name, float inset) {
    // With the anchors on the parent's corners the size delta is added to the parent's size, so an
    // inset of 8 gives -16 and a 400x100 parent gets a 384x84 child.
    auto* r = Rect(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset, -2 * inset});
    return r;
}

Image* AddImage(RectTransform* r, glm::vec4 color, std::optional<Sprite> sprite, bool sliced) {
    auto* img = r->gameObject()->addComponent<Image>();
    img->setColor(color);
    if (sprite) img->setSprite(std::move(sprite));
    if (sliced) img->type = Image::Type::Sliced;
    return img;
}

Text* AddText(RectTransform* r, const std::string& text, int size, glm::vec4 color, TextAnchor align,
              bool bold) {
    auto* t = r->gameObject()->addComponent<Text>();
    t->setText(text);
    t->fontSize = size;
    t->setColor(color);
    t->alignment = align;
    t->fontStyle = bold ? eng::ui::Font::Style::Bold : eng::ui::Font::Style::Regular;
    // Text ignores raycasts, so a label lying over a button does not catch the pointer in its
    // place.
    t->setRaycastTarget(false);
    return t;
}

Button* AddButton(RectTransform* r, const std::string& label, int size, glm::vec4 background,
                  glm::vec4 labelColor, std::optional<Sprite> sprite) {
    AddImage(r, background, std::move(sprite), true);
    auto* b = r->gameObject()->addComponent<Button>();
    // An empty label makes no child at all, so a lookup of "Label" can come up empty.
    if (!label.empty())
        AddText(Fill(r->gameObject(), "Label", 8), label, size, labelColor, TextAnchor::MiddleCenter, true);
    return b;
}

Slider* AddSlider(RectTransform* r, glm::vec4 track, glm::vec4 fill, bool handle,
                  std::optional<Sprite> trackSprite, std::optional<Sprite> fillSprite) {
    AddImage(r, track, std::move(trackSprite), true);
    auto* area = Fill(r->gameObject(), "Fill Area", 0);
    // Both x anchors and the size delta are 0, so the fill starts with no width at the left edge.
    auto* f = Rect(area->gameObject(), "Fill", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    AddImage(f, fill, std::move(fillSprite), true)->setRaycastTarget(false);
    auto* s = r->gameObject()->addComponent<Slider>();
    s->fillRect = f;
    if (handle) {
        // The height is the parent's plus 0.4 of its size delta: a fixed 20 high track gets a
        // 28x28 handle. The delta is read once, so size the rect before this call.
        auto* h = Rect(r->gameObject(), "Handle", {0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0},
                       {r->sizeDelta().y * 1.4f, r->sizeDelta().y * 0.4f});
        AddImage(h, colors::panelLight);
        s->handleRect = h;
    }
    return s;
}

} // namespace uifactory
