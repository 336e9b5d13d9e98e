#pragma once
// Scenes by build index, built by C++ builder functions.
#include "engine/scene/Event.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class GameObject;

class Scene {
  public:
    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }
    bool isLoaded() const { return activated_; }
    std::vector<GameObject*> rootGameObjects() const;

    // internal: set by the scene manager
    int buildIndex_ = -1;
    std::string name_;
    bool activated_ = false;
};

/// Handed to a scene builder: build objects directly, or split the work into
/// steps that an asynchronous load runs one per frame.
class SceneBuild {
  public:
    void addStep(std::function<void()> step) { steps_.push_back(std::move(step)); }
    int buildIndex() const { return buildIndex_; }

    // internal: read by the scene manager
    int buildIndex_ = -1;
    std::vector<std::function<void()>> steps_;
};

/// Progress of an asynchronous load: 0..0.9 while building, 1 once active.
struct AsyncOperation {
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
};

class SceneManager {
  public:
    using Builder = std::function<void(SceneBuild&)>;

    static void registerScene(int buildIndex, std::string name, Builder builder);
    static bool hasScene(int buildIndex);
    /// Replaces the current scene at the end of this frame.
    static void loadScene(int buildIndex);
    /// Builds the scene over the next frames, then replaces the current scene.
    static std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
    static Scene& activeScene();
    /// The scene that survives loads, holding objects passed to dontDestroyOnLoad.
    static Scene& persistentScene();

    /// Raised after a scene has been built and activated, after the awake and
    /// onEnable calls of its objects.
    static Event<Scene&>& sceneLoaded();

    /// Runs pending loads; called by the runtime at the end of each frame.
    static void processLoads();
    static void reset();
};

void dontDestroyOnLoad(GameObject* obj);

} // namespace eng
