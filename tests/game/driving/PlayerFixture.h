#pragma once
// A floor, a main camera, the sound desk, an event system and the player with
// its touch controls, stepped one 1/60 s frame at a time with the input fed by hand.
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/content/SoundBank.h"
#include "game/core/DataHandler.h"
#include "game/core/SoundHandler.h"
#include "game/driving/InputHandler.h"
#include "game/driving/PlayerController.h"
#include "game/driving/PlayerPrefab.h"

#include <functional>
#include <gtest/gtest.h>

class PlayerWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
        eng::Input::reset();
        DataHandler::data.reset();
        eng::ui::Canvas::setScreenSize({1280, 720});
    }
    void TearDown() override {
        eng::Input::reset();
        eng::Runtime::reset();
        eng::PhysicsWorld::get().resetSettings();
    }

    eng::GameObject* box(glm::vec3 pos, glm::vec3 size, const char* name = "box") {
        auto* go = eng::GameObject::create(name);
        go->transform().setPosition(pos);
        go->addComponent<eng::BoxCollider>()->setSize(size);
        return go;
    }
    void floor() { box({0, -0.5f, 0}, {200, 1, 200}, "floor"); }

    /// Camera, sound and event system; the touch controls; the player at `feet` when asked.
    void world(bool withPlayer = true, glm::vec3 feet = {0, 0.02f, 0}) {
        auto* cam = eng::GameObject::create("Main Camera");
        cam->setTag("MainCamera");
        cam->addComponent<eng::Camera>();
        auto* sound = eng::GameObject::create("Sound")->addComponent<SoundHandler>();
        SoundBank::get().applyTo(*sound);
        eng::GameObject::create("EventSystem")->addComponent<eng::ui::EventSystem>();
        input = playerprefab::BuildTouchControls();
        if (withPlayer) player = playerprefab::BuildPlayer(input, feet);
    }

    /// One frame; `feed` adds this frame's touches and keys.
    void frame(const std::function<void()>& feed = {}) {
        eng::Input::beginFrame();
        if (feed) feed();
        eng::Runtime::get().step(1.0 / 60.0);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }

    /// Screen pixel at the centre of a control.
    static glm::vec2 centreOf(eng::Component* c) {
        auto* r = c->gameObject()->getComponent<eng::ui::RectTransform>();
        return r->rect().center() * r->canvas()->effectiveScale();
    }

    InputHandler* input = nullptr;
    PlayerController* player = nullptr;
};
