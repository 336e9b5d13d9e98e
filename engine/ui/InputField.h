#pragma once
// A one-line text box: a tap focuses it, typed text (UTF-8) goes in up to
// `characterLimit` characters, Backspace takes off the last character and
// Return ends the edit. A placeholder shows while it is empty and a blinking
// caret while it has the focus.
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

#include <string>

namespace eng::ui {

class Image;
class Text;

class InputField : public Selectable {
  public:
    /// Shows the text; its rich-text tags are switched off. Not owned.
    Ref<Text> textComponent;
    /// Shown while the text is empty; not owned.
    Ref<Graphic> placeholder;
    /// Most characters (code points) kept; 0 for no limit.
    int characterLimit = 0;
    /// Raised with the new text on every change (typing or setText).
    UiEvent<std::string> onValueChanged;
    /// Raised with the text when editing ends (Return, or the focus moving away).
    UiEvent<std::string> onEndEdit;

    float caretBlinkRate = 0.85f; ///< blinks per second; 0 keeps it on
    float caretWidth = 2.0f;      ///< canvas pixels
    glm::vec4 caretColor{0.2f, 0.2f, 0.2f, 1};

    const std::string& text() const { return text_; }
    /// Drops invalid UTF-8 and control characters, cuts to the limit, then
    /// raises onValueChanged if the text changed.
    void setText(std::string t) { set(std::move(t), true); }
    void setTextWithoutNotify(std::string t) { set(std::move(t), false); }

    bool isFocused() const { return focused_; }
    /// Takes the keyboard focus (as a tap does).
    void activateInputField();
    /// Gives the focus back without raising onEndEdit.
    void deactivateInputField();

    void onPointerClick(const PointerEventData&) override;
    void awake() override;
    void start() override { refresh(); }
    void update() override;
    void onDisable() override;

  private:
    void set(std::string t, bool notify);
    void endEdit();
    void refresh();
    void placeCaret();
    std::string text_;
    bool focused_ = false;
    float blink_ = 0; // seconds since the caret was last reset
    Ref<Image> caret_;
};

} // namespace eng::ui
