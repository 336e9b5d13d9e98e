#pragma once
// The frame loop and the owner of every scene object.
//
// Frame order: systems' input -> fixed steps (fixedUpdate, then each system's
// physics step) -> update -> delayed calls and coroutines -> lateUpdate ->
// visibility -> render -> end-of-frame coroutines -> deferred destroys -> scene loads.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

/// A platform layer hooked into the frame (physics world, renderer, audio, input).
class System {
  public:
    virtual ~System() = default;
    virtual void input() {}
    virtual void physicsStep(float dt) {}
    virtual void visibility() {}
    virtual void render() {}
    virtual void endFrame() {}
    /// Called before the objects of a scene are destroyed by a scene change.
    virtual void sceneUnloading(Scene&) {}
};

class Runtime {
  public:
    static Runtime& get();
    /// Destroys every object, scene, system hook, pending call and the clock; for tests.
    static void reset();

    /// Runs one frame of `dt` real seconds (the time scale applies on top).
    void step(double dt);
    /// Runs `frames` frames of `dt` seconds each.
    void run(int frames, double dt = 1.0 / 60.0);

    void addSystem(System* s, int order = 0);
    void removeSystem(System* s);

    void applicationPause(bool paused);
    void applicationFocus(bool focused);
    /// Tells every live component the program is about to end (onApplicationQuit).
    void applicationQuit();
    /// Asks the frame loop to end after the current frame (the game's own "quit").
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    /// Every object, in creation order of survivors (destroyed ones removed).
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    template <class T> T* findObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_) {
            if (o->isDestroyPending() || (!includeInactive && !o->activeInHierarchy())) continue;
            if (T* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_) {
            if (o->isDestroyPending() || (!includeInactive && !o->activeInHierarchy())) continue;
            for (T* t : o->getComponents<T>())
                out.push_back(t);
        }
        return out;
    }
    size_t liveComponentCount() const;

    // --- internal: used by GameObject, Component and SceneManager ---
    GameObject* createObject(const std::string& name, Transform* parent);
    void componentAttached(Component* c);
    void activationChanged(GameObject* obj, bool nowActive);
    void setComponentEnabled(Component* c, bool on);
    void destroyLater(Object* obj, float delay);
    void openConstruction();
    void closeConstruction();
    bool constructing() const { return constructionDepth_ > 0; }
    void activateScene(Scene* scene);
    void destroySceneObjects(Scene* scene);
    /// Tells every system a scene is about to go (its objects are destroyed next).
    void notifySceneUnloading(Scene& scene);
    void moveToScene(GameObject* root, Scene* scene) { root->scene_ = scene; }
    Scene* buildingScene() const { return buildingScene_; }
    void setBuildingScene(Scene* s) { buildingScene_ = s; }
    void markSceneLoaded() { levelLoadTime_ = time_; }

    void addInvoke(Component* owner, const std::string& name, double first, double period,
                   std::function<void()> fn);
    void cancelInvokes(const Component* owner, const std::string* name);
    bool hasInvoke(const Component* owner, const std::string* name) const;
    void addCoroutine(Component* owner, Task task);
    void stopCoroutines(const Component* owner);

    // clock
    double time() const { return inFixed_ ? fixedTime_ : time_; }
    double realTime() const { return realTime_; }
    float deltaTime() const { return inFixed_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float dt) { fixedDeltaTime_ = dt; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    long long frameCount() const { return frameCount_; }
    double levelLoadTime() const { return levelLoadTime_; }
    bool inFixedStep() const { return inFixed_; }
    /// Fixed steps run so far (for tests and diagnostics).
    long long fixedStepCount() const { return fixedSteps_; }

  private:
    Runtime() = default;
    bool quitRequested_ = false;
    struct Invoke {
        Component* owner;
        std::shared_ptr<detail::ObjectSlot> alive;
        std::string name;
        double due;
        double period; // < 0: once
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct Coroutine {
        Component* owner;
        std::shared_ptr<detail::ObjectSlot> alive;
        Task::Handle handle;
        bool stopped = false;
    };
    struct SystemEntry {
        System* system;
        int order;
    };

    void wake(Component* c);
    void enableLive(Component* c);
    void disableLive(Component* c);
    void addToLists(Component* c);
    void removeFromLists(Component* c);
    void flushStarts();
    void runList(int list);
    void runInvokes();
    void runCoroutines(bool endOfFrame);
    bool ready(Task::Handle h, bool endOfFrame);
    void resumeChain(Task::Handle h);
    void processDestroys();
    void destroyNow(GameObject* obj);
    void destroyComponentNow(Component* c);
    void compactLists();

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> lists_[3]; // update, fixedUpdate, lateUpdate
    bool listsDirty_ = false;
    int iterating_ = 0;
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Component>> constructionQueue_;
    int constructionDepth_ = 0;
    Scene* buildingScene_ = nullptr;
    std::vector<Invoke> invokes_;
    std::vector<Coroutine> coroutines_;
    bool coroutinesRunning_ = false;
    std::vector<Object*> pendingDestroy_;
    struct Delayed {
        Ref<GameObject> obj;
        double due;
    };
    std::vector<Delayed> delayedDestroy_;
    std::vector<SystemEntry> systems_;

    double time_ = 0, realTime_ = 0, fixedTime_ = 0, levelLoadTime_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedDeltaTime_ = 0.02f, timeScale_ = 1;
    long long frameCount_ = 0, fixedSteps_ = 0;
    bool inFixed_ = false;
};

} // namespace eng
