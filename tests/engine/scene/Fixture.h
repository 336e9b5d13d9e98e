#pragma once
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Time.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Each test starts from an empty runtime with a 1/60 s frame.
class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override { eng::Runtime::reset(); }
    void TearDown() override;
    eng::Runtime& rt() { return eng::Runtime::get(); }
    void frames(int n) { rt().run(n, 1.0 / 60.0); }
};

// Records every lifecycle call into a shared log as "name:hook".
struct Recorder : eng::Component {
    std::vector<std::string>* log = nullptr;
    std::string tagName = "r";
    void put(const char* hook) {
        if (log) log->push_back(tagName + ":" + hook);
    }
    void awake() override { put("awake"); }
    void onEnable() override { put("onEnable"); }
    void start() override { put("start"); }
    void update() override { put("update"); }
    void fixedUpdate() override { put("fixedUpdate"); }
    void lateUpdate() override { put("lateUpdate"); }
    void onDisable() override { put("onDisable"); }
    void onDestroy() override { put("onDestroy"); }
};

// The logs of a test are gone by tear-down; detach them before the final destroys.
inline void SceneTest::TearDown() {
    for (Recorder* r : rt().findObjectsOfType<Recorder>(true))
        r->log = nullptr;
    eng::Runtime::reset();
}
