/*
 * Keeps a list of options with one chosen index and builds a pop-up list from plain UI objects
 * when clicked. show creates the list under the canvas, with a blocker behind it and one toggle
 * per option; a tap on an item goes through choose, which closes the list and then sets the value.
 * Changes to the options or the value end in refreshShownValue, so the caption follows them. list_
 * is the only record of the open state, and value_ stays a valid index whenever there are options.
 */
#include "engine/ui/Dropdown.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h" // Toggle.h holds a Ref to the incomplete group

#include <algorithm>

namespace eng::ui {
namespace {
// A screen-space list gets its own canvas this far above the dropdown's, so
// it covers every ordinary panel.
constexpr int kListSortOffset = 30000;

RectTransform* child(GameObject* parent, const char* name) {
    return rectOf(GameObject::create(name, &parent->transform()));
}
} // namespace

void Dropdown::addOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        options_.push_back({t, std::nullopt});
    // Adding to an empty dropdown makes option 0 the chosen one, so the caption has to be
    // refreshed even though value_ is unchanged.
    refreshShownValue();
}

void Dropdown::addOptions(const std::vector<OptionData>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
    refreshShownValue();
}

void Dropdown::clearOptions() {
    options_.clear();
    value_ = 0;
    refreshShownValue();
}

// With no options, last is 0 rather than -1, which keeps the clamp's bounds in order and the value
// at 0. With three options, a request for 7 gives 2. The caption is refreshed before the event, so
// listeners see it up to date.
void Dropdown::set(int v, bool notify) {
    const int last = std::max(0, static_cast<int>(options_.size()) - 1);
    v = std::clamp(v, 0, last);
    const bool changed = v != value_;
    value_ = v;
    refreshShownValue();
    if (changed && notify) onValueChanged.invoke(v);
}

void Dropdown::refreshShownValue() {
    const OptionData* o = options_.empty() ? nullptr : &options_[static_cast<size_t>(value_)];
    if (Text* t = captionText.get()) t->setText(o ? o->text : std::string());
    if (Image* img = captionImage.get()) {
        img->setSprite(o ? o->image : std::nullopt);
        // An Image without a sprite can still paint a plain rectangle, as the list background
        // does, so it is disabled when there is no picture.
        img->setEnabled(o && o->image);
    }
}

// A list waiting to be freed counts as closed, so the dropdown can open again in the same frame.
GameObject* Dropdown::list() const {
    GameObject* l = list_.get();
    return l && !l->isDestroyPending() ? l : nullptr;
}

bool Dropdown::isExpanded() const {
    return list() != nullptr;
}

void Dropdown::onPointerClick(const PointerEventData&) {
    if (isInteractable()) show();
}

void Dropdown::show() {
    if (isExpanded() || !isInteractable() || options_.empty()) return;
    RectTransform* self = rectOf(gameObject());
    Canvas* canvas = self->canvas();
    if (!canvas) return;

    // The list goes on top of the dropdown's canvas: its own higher canvas on
    // screen, the canvas's last child in the world (two world canvases in one
    // plane would hit-test in no defined order).
    GameObject* root = GameObject::create("Dropdown List", &canvas->transform());
    list_ = root;
    RectTransform* rootRect = rectOf(root);
    rootRect->stretchToParent();
    if (canvas->renderMode == RenderMode::ScreenSpaceOverlay) {
        auto* c = root->addComponent<Canvas>();
        // The highest sort order is hit first, so the list also takes taps ahead of the panels it
        // covers: a dropdown on canvas 5 opens its list on 30005.
        c->sortOrder = canvas->sortOrder + kListSortOffset;
        c->scaleMode = canvas->scaleMode;
        c->scaleFactor = canvas->scaleFactor;
        c->referenceResolution = canvas->referenceResolution;
        c->matchWidthOrHeight = canvas->matchWidthOrHeight;
    }

    // Behind the list: a tap anywhere else closes it without a choice.
    RectTransform* blocker = child(root, "Blocker");
    blocker->stretchToParent();
    // Fully transparent, but still there to receive the taps that its Button needs.
    blocker->gameObject()->addComponent<Image>()->setColor({0, 0, 0, 0});
    // The listeners hold a Ref instead of a raw this, and check it before each use, because the
    // list's objects are separate from the dropdown.
    Ref<Dropdown> me(this);
    blocker->gameObject()->addComponent<Button>()->onClick.addListener([me] {
        if (Dropdown* d = me.get()) d->hide();
    });

    // Below the dropdown, or above it when the canvas has no room below.
    const Rect r = self->rect();
    const int n = static_cast<int>(options_.size());
    const float contentHeight = itemHeight * static_cast<float>(n);
    const float height = std::min(contentHeight, maxListHeight);
    const float canvasHeight = canvas->size().y;
    // Below is also the fallback when neither side has room. With height 200, a canvas 600 high
    // and a dropdown from y 150 to 190, below would end at -50 while above ends at 390, so the
    // list starts at 190.
    const float bottom =
        r.min.y - height >= 0 || r.max.y + height > canvasHeight ? r.min.y - height : r.max.y;
    RectTransform* listRect = child(root, "List");
    listRect->setAnchors({0, 0}, {0, 0});
    listRect->setPivot({0, 0});
    listRect->setAnchoredPosition({r.min.x, bottom});
    listRect->setSizeDelta({r.width(), height});
    listRect->gameObject()->addComponent<Image>()->setColor(listColor);
    const bool scrolls = contentHeight > height;
    if (scrolls) listRect->gameObject()->addComponent<RectMask2D>();

    RectTransform* content = child(listRect->gameObject(), "Content");
    content->setAnchors({0, 1}, {1, 1});
    content->setPivot({0.5f, 1});
    content->setAnchoredPosition({0, 0});
    content->setSizeDelta({0, contentHeight});

    for (int i = 0; i < n; ++i) {
        const OptionData& o = options_[static_cast<size_t>(i)];
        RectTransform* item = child(content->gameObject(), "Item");
        item->gameObject()->setName("Item " + std::to_string(i) + ": " + o.text);
        item->setAnchors({0, 1}, {1, 1});
        item->setPivot({0.5f, 1});
        // Items hang from the content's top edge and y points up, hence the minus: at height 40,
        // item 3 sits at -120.
        item->setAnchoredPosition({0, -itemHeight * static_cast<float>(i)});
        item->setSizeDelta({0, itemHeight});
        item->gameObject()->addComponent<Image>()->setColor(listColor);

        // The current option carries the check mark.
        const float mark = itemHeight * 0.4f;
        RectTransform* check = child(item->gameObject(), "Item Checkmark");
        check->setAnchors({0, 0.5f}, {0, 0.5f});
        check->setAnchoredPosition({itemHeight * 0.5f, 0});
        check->setSizeDelta({mark, mark});
        auto* checkImage = check->gameObject()->addComponent<Image>();
        checkImage->setColor(checkmarkColor);
        // The mark, picture and label ignore pointer hits, so a tap on them lands on the item that
        // carries the toggle.
        checkImage->setRaycastTarget(false);
        checkImage->setEnabled(i == value_);

        float labelLeft = itemHeight;
        if (o.image) {
            RectTransform* pic = child(item->gameObject(), "Item Image");
            pic->setAnchors({0, 0.5f}, {0, 0.5f});
            pic->setPivot({0, 0.5f});
            pic->setAnchoredPosition({labelLeft, 0});
            pic->setSizeDelta({itemHeight * 0.8f, itemHeight * 0.8f});
            auto* img = pic->gameObject()->addComponent<Image>();
            img->setSprite(o.image);
            img->setRaycastTarget(false);
            labelLeft += itemHeight;
        }
        RectTransform* label = child(item->gameObject(), "Item Label");
        label->stretchToParent();
        // Leaves one item height for the check mark and another for a picture: at height 40 the
        // label starts at 40, or at 80 with a picture.
        label->setOffsetMin({labelLeft, 0});
        label->setOffsetMax({-itemHeight * 0.25f, 0});
        auto* text = label->gameObject()->addComponent<Text>();
        text->setText(o.text);
        text->fontSize = itemFontSize;
        text->alignment = TextAnchor::MiddleLeft;
        text->setColor(itemTextColor);
        text->setRaycastTarget(false);

        auto* toggle = item->gameObject()->addComponent<Toggle>();
        toggle->graphic = checkImage;
        // Set without notifying, so that building the list does not count as a choice.
        toggle->setIsOnWithoutNotify(i == value_);
        // Any tap on an item chooses it, the current one too (that only closes).
        toggle->onValueChanged.addListener([me, i](bool) {
            if (Dropdown* d = me.get()) d->choose(i);
        });
    }

    if (scrolls) {
        auto* sr = listRect->gameObject()->addComponent<ScrollRect>();
        sr->content = content;
        // Open with the current option at the top, as far as the list allows.
        const float room = contentHeight - height;
        sr->setVerticalNormalizedPosition(
            1.0f - std::clamp(itemHeight * static_cast<float>(value_) / room, 0.0f, 1.0f));
    }
}

// Closing first means that listeners of onValueChanged find the dropdown collapsed. The tapped
// toggle is still running its event at this point, which works because hide defers the freeing.
void Dropdown::choose(int index) {
    hide();
    setValue(index);
}

void Dropdown::hide() {
    GameObject* l = list();
    // Cleared before the list is deactivated, so a nested call to hide finds nothing left to do.
    list_.reset();
    if (!l) return;
    // Out of drawing and hit tests now; freed at the end of the frame.
    l->setActive(false);
    destroy(l);
}

// The list is a child of the canvas, not of the dropdown, so it would stay on screen if it were
// not closed here and in onDestroy.
void Dropdown::onDisable() {
    hide();
    Selectable::onDisable();
}

void Dropdown::onDestroy() {
    hide();
    Selectable::onDestroy();
}

} // namespace eng::ui
