#include "engine/ui/InputField.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

#include <cmath>

namespace eng::ui {
namespace {

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Keeps what a one-line field can show: no control characters, and no
// replacement marks left by broken UTF-8 from the platform.
bool keeps(char32_t cp) {
    return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) && cp != 0xFFFD;
}

} // namespace

void InputField::awake() {
    Selectable::awake();
    GameObject* go = GameObject::create("Caret", &gameObject()->transform());
    RectTransform* r = rectOf(go);
    r->setAnchors({0, 0}, {0, 0});
    r->setPivot({0, 0});
    auto* img = go->addComponent<Image>();
    img->setRaycastTarget(false);
    img->setEnabled(false);
    caret_ = img;
}

void InputField::set(std::string t, bool notify) {
    // Text we hold is always valid UTF-8, so Backspace can step over whole characters.
    std::string clean;
    size_t n = 0;
    for (char32_t cp : RichText::decodeUtf8(t)) {
        if (!keeps(cp)) continue;
        if (characterLimit > 0 && n >= static_cast<size_t>(characterLimit)) break;
        appendUtf8(clean, cp);
        ++n;
    }
    const bool changed = clean != text_;
    text_ = std::move(clean);
    refresh();
    if (changed && notify) onValueChanged.invoke(text_);
}

void InputField::activateInputField() {
    if (!isInteractable()) return;
    focused_ = true;
    blink_ = 0;
    if (EventSystem* es = EventSystem::current()) es->setFocused(this);
    refresh();
}

void InputField::deactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    if (EventSystem* es = EventSystem::current(); es && es->focused() == this) es->setFocused(nullptr);
    refresh();
}

void InputField::endEdit() {
    deactivateInputField();
    onEndEdit.invoke(text_);
}

void InputField::onPointerClick(const PointerEventData&) {
    if (isInteractable() && !focused_) activateInputField();
}

void InputField::onDisable() {
    // No onEndEdit: listeners may be going away with the scene.
    focused_ = false;
    if (EventSystem* es = EventSystem::current(); es && es->focused() == this) es->setFocused(nullptr);
    if (Image* c = caret_.get()) c->setEnabled(false);
    Selectable::onDisable();
}

void InputField::update() {
    if (!focused_) return;
    // A tap elsewhere takes the focus away in the event system: that ends the edit too.
    if (EventSystem* es = EventSystem::current(); es && es->focused() != this) {
        endEdit();
        return;
    }
    if (!isInteractable()) {
        endEdit();
        return;
    }
    std::string t = text_;
    if (const std::string& typed = Input::inputString(); !typed.empty()) t += typed;
    if (Input::getKeyDown(Key::Backspace) && !t.empty()) {
        // Step back over continuation bytes to the character's first byte.
        size_t i = t.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80)
            --i;
        t.erase(i);
    }
    if (t != text_) {
        // set() keeps the first characters, so past the limit new typing is what is dropped.
        blink_ = 0;
        setText(std::move(t));
    }
    if (Input::getKeyDown(Key::Return)) {
        endEdit();
        return;
    }
    blink_ += Time::unscaledDeltaTime();
    placeCaret();
}

void InputField::refresh() {
    if (Text* t = textComponent.get()) {
        t->richText = false;
        t->setText(text_);
    }
    if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty());
    placeCaret();
}

void InputField::placeCaret() {
    Image* c = caret_.get();
    if (!c) return;
    Text* t = textComponent.get();
    const bool on = focused_ && t && (caretBlinkRate <= 0 || std::fmod(blink_ * caretBlinkRate, 1.0f) < 0.5f);
    if (c->enabled() != on) c->setEnabled(on);
    if (!on) return;
    // At the end of the text: a one-line field never wraps, so the width of
    // the unwrapped line is where the next character goes.
    const Rect r = t->rectTransform()->rect();
    const float width = t->preferredWidth();
    float x = r.min.x + width;
    switch (t->alignment) {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
        x = r.center().x + width * 0.5f;
        break;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
        x = r.max.x;
        break;
    default:
        break;
    }
    const float h = std::min(static_cast<float>(t->fontSize) * 1.2f, r.height());
    const Rect self = rectOf(gameObject())->rect();
    RectTransform* cr = c->rectTransform();
    const glm::vec2 pos{x - self.min.x, r.center().y - h * 0.5f - self.min.y};
    if (cr->anchoredPosition() != pos) cr->setAnchoredPosition(pos);
    if (cr->sizeDelta() != glm::vec2(caretWidth, h)) cr->setSizeDelta({caretWidth, h});
    c->setColor(caretColor);
}

} // namespace eng::ui
