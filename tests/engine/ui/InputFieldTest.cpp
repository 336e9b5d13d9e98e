/*
 * Drives an input field with simulated touches, typed text and key presses, and checks its text,
 * focus, caret and events. The helpers open an input frame, queue one event and step the runtime,
 * so the field meets input through the frame loop rather than by direct calls. Two listeners
 * record what the field reports, in order, and the tests compare those lists with the text it
 * holds. Typing counts only once a tap has given the field the focus, so the tests tap first.
 */
#include "Fixture.h"

#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

using namespace eng::ui;
using eng::Input;
using eng::Key;

// A 300x40 field at (100, 100) with a text and a placeholder, and an event system.
class InputFieldTest : public UiTest {
  protected:
    // The base class must run first: it resets the runtime and makes the canvas that the field
    // hangs from.
    void SetUp() override {
        UiTest::SetUp();
        es = eng::GameObject::create("EventSystem")->addComponent<EventSystem>();
        // With pivot and anchors at the corner, the field covers x 100 to 400 and y 100 to 140, so
        // the tests' tap at (200, 120) lands inside it.
        auto* go = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {300, 40}, "Field")->gameObject();
        go->addComponent<Image>();
        field = go->addComponent<InputField>();
        text = element(go, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, "Text")
                   ->gameObject()
                   ->addComponent<Text>();
        text->alignment = TextAnchor::MiddleLeft;
        // The two texts cover the whole field, so they are taken out of hit testing and taps reach
        // the field's own image.
        text->setRaycastTarget(false);
        hint = element(go, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, "Placeholder")
                   ->gameObject()
                   ->addComponent<Text>();
        hint->setText("Nome");
        hint->setRaycastTarget(false);
        field->textComponent = text;
        field->placeholder = hint;
        field->onValueChanged.addListener([this](std::string s) { changes.push_back(std::move(s)); });
        field->onEndEdit.addListener([this](std::string s) { ended.push_back(std::move(s)); });
        step();
    }
    void step() { eng::Runtime::get().step(1.0 / 60); }
    // Press and release go into separate frames, each opened by beginFrame, so the event system
    // sees a whole tap over two steps.
    void tap(glm::vec2 p) {
        Input::beginFrame();
        Input::touchDown(0, p);
        step();
        Input::beginFrame();
        Input::touchUp(0, p);
        step();
    }
    void type(const std::string& s) {
        Input::beginFrame();
        Input::text(s);
        step();
    }
    void press(Key k) {
        Input::beginFrame();
        Input::keyDown(k);
        step();
        Input::beginFrame();
        Input::keyUp(k);
        step();
    }
    // The fixture makes no child called "Caret"; the field supplies it. The result of find is used
    // unchecked, so the name must match.
    Image* caret() {
        return field->gameObject()->transform().find("Caret")->gameObject()->getComponent<Image>();
    }
    EventSystem* es = nullptr;
    InputField* field = nullptr;
    Text* text = nullptr;
    Text* hint = nullptr;
    std::vector<std::string> changes, ended;
};

TEST_F(InputFieldTest, TypingNeedsTheFocusAndBackspaceTakesAWholeCharacter) {
    type("x");
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(hint->enabled());
    tap({200, 120});
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(es->focused(), field);
    type("citt\xC3\xA0"); // "città": the à is two bytes
    EXPECT_EQ(field->text(), "citt\xC3\xA0");
    EXPECT_EQ(text->text(), "citt\xC3\xA0");
    EXPECT_FALSE(hint->enabled());
    press(Key::Backspace);
    EXPECT_EQ(field->text(), "citt");
    // One event per change, not per character: the five typed characters arrive as a single entry.
    EXPECT_EQ(changes, (std::vector<std::string>{"citt\xC3\xA0", "citt"}));
    // Four- and three-byte characters too; Backspace on empty text does nothing.
    type("\xF0\x9F\x9A\x97\xE2\x82\xAC"); // car emoji, euro sign
    // The two characters take 4 + 3 bytes, so the first Backspace removes three bytes and the
    // second four.
    press(Key::Backspace);
    EXPECT_EQ(field->text(), "citt\xF0\x9F\x9A\x97");
    press(Key::Backspace);
    EXPECT_EQ(field->text(), "citt");
    field->setText("");
    press(Key::Backspace);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(hint->enabled());
}

TEST_F(InputFieldTest, CharacterLimitCountsCharactersNotBytes) {
    field->characterLimit = 4;
    tap({200, 120});
    // Six bytes but three characters, which leaves room for one more: "ab" is cut to "a" rather
    // than refused whole.
    type("\xC3\xA8\xC3\xA8\xC3\xA8"); // èèè
    type("ab");
    // The literal is split because a hex escape takes every hex digit that follows: "\xA8a" would
    // be read as one escape.
    EXPECT_EQ(field->text(), "\xC3\xA8\xC3\xA8\xC3\xA8"
                             "a");
    type("z");
    EXPECT_EQ(field->text(), "\xC3\xA8\xC3\xA8\xC3\xA8"
                             "a");
    press(Key::Backspace);
    type("z");
    EXPECT_EQ(field->text(), "\xC3\xA8\xC3\xA8\xC3\xA8"
                             "z");
    // Text set from code is held to the same limit as typed text.
    field->setText("abcdef");
    EXPECT_EQ(field->text(), "abcd");
}

TEST_F(InputFieldTest, BrokenUtf8AndControlCharactersAreDropped) {
    tap({200, 120});
    type("a\xC3"); // a lead byte with nothing after it
    // The first byte here would complete the C3 typed before it into "À". It is dropped instead,
    // so an unfinished character is not carried over to the next input.
    type("\x80"
         "b\n\t\x7F"
         "c\xED\xA0\x80"); // stray continuation, controls, a surrogate
    EXPECT_EQ(field->text(), "abc");
    field->setText("x\xFFy");
    EXPECT_EQ(field->text(), "xy");
}

TEST_F(InputFieldTest, ReturnOrATapElsewhereEndsTheEdit) {
    tap({200, 120});
    type("Mario");
    press(Key::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(es->focused(), nullptr);
    EXPECT_EQ(ended, std::vector<std::string>{"Mario"});
    // The focus is gone, so this text goes nowhere.
    type("x");
    EXPECT_EQ(field->text(), "Mario");
    // Focus again, then tap an empty spot: the edit ends with the text so far.
    auto* other = element(canvasGo, {0, 0}, {0, 0}, {0, 0}, {600, 300}, {100, 100}, "panel");
    other->gameObject()->addComponent<Image>();
    // Taking the focus again keeps the old text, and typing goes on at its end.
    tap({200, 120});
    type(" Rossi");
    // This point is on the panel, which spans 600 to 700 by 300 to 400 and has no input field.
    tap({650, 350});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"Mario", "Mario Rossi"}));
}

TEST_F(InputFieldTest, CaretBlinksAtTheEndOfTheTextWhileFocused) {
    EXPECT_FALSE(caret()->enabled());
    tap({200, 120});
    EXPECT_TRUE(caret()->enabled());
    // With no text the caret stands at the left edge of the text's rect, which is the field's own
    // edge at x = 100.
    const float emptyX = caret()->rectTransform()->rect().min.x;
    EXPECT_NEAR(emptyX, 100.0f, 0.5f);
    type("Auto");
    EXPECT_NEAR(caret()->rectTransform()->rect().min.x, 100.0f + text->preferredWidth(), 0.5f);
    EXPECT_GT(text->preferredWidth(), 0.0f);
    // Off for the second half of each blink (0.85 blinks a second), then on again.
    bool sawOff = false, sawOnAgain = false;
    // 90 frames are 1.5 seconds, longer than one blink of 1 / 0.85 = 1.18 seconds, so the loop
    // sees both the dark half and the return.
    for (int i = 0; i < 90; ++i) {
        Input::beginFrame();
        step();
        if (!caret()->enabled())
            sawOff = true;
        else if (sawOff)
            sawOnAgain = true;
    }
    EXPECT_TRUE(sawOff);
    EXPECT_TRUE(sawOnAgain);
    EXPECT_EQ(field->text(), "Auto");
    press(Key::Return);
    EXPECT_FALSE(caret()->enabled());
}
