#pragma once
#include "engine/input/Input.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

// An empty runtime with a 1000x500 screen and a screen-space canvas at scale 1.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::Input::reset();
        eng::ui::Canvas::setScreenSizeSource(nullptr);
        eng::ui::Canvas::setScreenSize({1000, 500});
        canvasGo = eng::GameObject::create("Canvas");
        canvas = canvasGo->addComponent<eng::ui::Canvas>();
    }
    void TearDown() override {
        eng::Runtime::reset();
        eng::Input::reset();
    }
    /// A child element with the given anchors, pivot, position and size.
    eng::ui::RectTransform* element(eng::GameObject* parent, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pivot,
                                    glm::vec2 pos, glm::vec2 size, const char* name = "e") {
        auto* go = eng::GameObject::create(name, &parent->transform());
        auto* r = eng::ui::rectOf(go);
        r->setAnchors(aMin, aMax);
        r->setPivot(pivot);
        r->setAnchoredPosition(pos);
        r->setSizeDelta(size);
        return r;
    }
    eng::GameObject* canvasGo = nullptr;
    eng::ui::Canvas* canvas = nullptr;
};
