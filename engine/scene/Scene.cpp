/*
 * Holds the registered scenes and swaps the active one for another. A load request just fills a
 * single pending slot, replacing what was there; processLoads later builds that scene, whole or
 * one piece per call, and activate destroys the old scene's objects before the new scene takes
 * over. The persistent scene is left alone by the swap.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Runtime.h"

#include <map>

namespace eng {
namespace {

struct Registered {
    std::string name;
    SceneManager::Builder builder;
};

struct Loading {
    int buildIndex = -1;
    std::unique_ptr<Scene> scene;
    SceneBuild build;
    bool builderRan = false;
    size_t stepsDone = 0;
    std::shared_ptr<AsyncOperation> op; // null for a synchronous load
};

struct State {
    std::map<int, Registered> scenes;
    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> persistent;
    std::unique_ptr<Loading> loading;
    Event<Scene&> sceneLoaded;
    std::vector<std::unique_ptr<Scene>> retired; // kept until no object can point at them
};

// Creates the two standing scenes on first use and again after reset has dropped them, so callers
// can dereference active and persistent without a check.
State& state() {
    static State s;
    if (!s.active) {
        s.active = std::make_unique<Scene>();
        s.active->name_ = "Untitled";
        s.active->activated_ = true;
    }
    if (!s.persistent) {
        s.persistent = std::make_unique<Scene>();
        s.persistent->name_ = "DontDestroyOnLoad";
        s.persistent->activated_ = true;
    }
    return s;
}

} // namespace

std::vector<GameObject*> Scene::rootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : Runtime::get().objects())
        if (o && !o->transform().parent() && o->scene() == this && !o->isDestroyPending())
            out.push_back(o.get());
    return out;
}

void SceneManager::registerScene(int buildIndex, std::string name, Builder builder) {
    state().scenes[buildIndex] = {std::move(name), std::move(builder)};
}

bool SceneManager::hasScene(int buildIndex) {
    return state().scenes.count(buildIndex) > 0;
}

Scene& SceneManager::activeScene() {
    return *state().active;
}
Scene& SceneManager::persistentScene() {
    return *state().persistent;
}
Event<Scene&>& SceneManager::sceneLoaded() {
    return state().sceneLoaded;
}

static std::unique_ptr<Loading> beginLoad(int buildIndex) {
    auto& s = state();
    auto it = s.scenes.find(buildIndex);
    if (it == s.scenes.end()) {
        logError("loadScene: no scene has build index ", buildIndex);
        return nullptr;
    }
    auto l = std::make_unique<Loading>();
    l->buildIndex = buildIndex;
    l->scene = std::make_unique<Scene>();
    l->scene->buildIndex_ = buildIndex;
    // The name is copied here, but processLoads looks the builder up again, so registering the
    // index anew before the build starts changes only the builder.
    l->scene->name_ = it->second.name;
    l->build.buildIndex_ = buildIndex;
    return l;
}

static void discardLoading() {
    auto& s = state();
    if (!s.loading) return;
    Runtime::get().destroySceneObjects(s.loading->scene.get());
    s.retired.push_back(std::move(s.loading->scene));
    s.loading.reset();
}

void SceneManager::loadScene(int buildIndex) {
    auto l = beginLoad(buildIndex);
    if (!l) return;
    // The pending load is dropped only now: an unknown index has already returned and leaves it in
    // place.
    discardLoading();
    state().loading = std::move(l);
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    auto l = beginLoad(buildIndex);
    if (!l) {
        // An unknown index yields an operation that is already finished, so a caller waiting on
        // isDone does not hang.
        op->isDone = true;
        op->progress = 1;
        return op;
    }
    discardLoading();
    l->op = op;
    state().loading = std::move(l);
    return op;
}

// Runs one piece of the scene's construction with the scene as the target of new objects.
static void runBuildPiece(Loading& l, const std::function<void()>& piece) {
    Runtime& rt = Runtime::get();
    Scene* previous = rt.buildingScene();
    rt.setBuildingScene(l.scene.get());
    {
        ConstructionGuard guard;
        piece();
    }
    rt.setBuildingScene(previous);
}

static void activate(std::unique_ptr<Loading> l) {
    auto& s = state();
    Runtime& rt = Runtime::get();
    Scene* old = s.active.get();
    rt.notifySceneUnloading(*old);
    rt.destroySceneObjects(old);
    s.retired.push_back(std::move(s.active));
    s.active = std::move(l->scene);
    // The new scene and its load time are set before activateScene, so code that it runs sees
    // activeScene and timeSinceLevelLoad for the new scene.
    rt.markSceneLoaded();
    rt.activateScene(s.active.get());
    if (l->op) {
        l->op->progress = 1;
        l->op->isDone = true;
    }
    logInfo("scene ", s.active->buildIndex(), " (", s.active->name(), ") loaded");
    s.sceneLoaded.raise(*s.active);
}

void SceneManager::processLoads() {
    auto& s = state();
    if (!s.loading) return;
    Loading& l = *s.loading;
    auto& reg = s.scenes[l.buildIndex];
    const bool async = static_cast<bool>(l.op);
    do {
        if (!l.builderRan) {
            l.builderRan = true;
            runBuildPiece(l, [&] { reg.builder(l.build); });
        } else if (l.stepsDone < l.build.steps_.size()) {
            // A copy, because a running step may call addStep, and growing the vector would move
            // the function being executed.
            auto step = l.build.steps_[l.stepsDone];
            runBuildPiece(l, step);
            ++l.stepsDone;
        } else {
            if (async && !l.op->allowSceneActivation) return;
            break;
        }
        if (async) {
            // The builder counts as one piece beside the steps. With three steps, progress is
            // 0.225 after the builder and 0.9 after the last step. It can drop if a step adds more
            // steps.
            const float total = 1.0f + static_cast<float>(l.build.steps_.size());
            const float done = 1.0f + static_cast<float>(l.stepsDone);
            l.op->progress = 0.9f * done / total;
            return; // one piece per frame
        }
    } while (true);
    // The slot is emptied before activation, so a loadScene call made by a sceneLoaded handler
    // starts a fresh load instead of discarding this one.
    auto finished = std::move(s.loading);
    activate(std::move(finished));
}

void SceneManager::reset() {
    auto& s = state();
    s.loading.reset();
    s.sceneLoaded.clear();
    s.scenes.clear();
    s.retired.clear();
    s.active.reset();
    s.persistent.reset();
    state();
}

// Works on the root, so passing a child keeps its whole tree. Null is ignored.
void dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* root = obj->transform().root()->gameObject();
    Runtime::get().moveToScene(root, &SceneManager::persistentScene());
}

} // namespace eng
