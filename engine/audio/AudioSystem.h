#pragma once
// Mirrors every AudioSource and the active AudioListener to a backend once a
// frame, in the render hook, after all game logic has moved things. Sources
// never talk to the backend themselves, so game code runs the same with or
// without a device.
#include "engine/audio/AudioBackend.h"
#include "engine/scene/Runtime.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {

class AudioSystem final : public System {
  public:
    /// Takes the backend (the null backend when empty) and hooks into the runtime.
    explicit AudioSystem(std::unique_ptr<AudioBackend> backend = nullptr);
    /// Stops every voice and unhooks from the runtime.
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioBackend& backend() { return *backend_; }
    /// Swaps the backend; playing sources restart on the new one next frame.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    /// Hooks into the runtime again (Runtime::reset drops every system).
    void install(int order = 100);

    void render() override;

  private:
    struct Mirror {
        VoiceId clipVoice = 0;
        std::uint64_t clipSerial = 0; // the play() the voice belongs to; 0 = none started
        bool paused = false;
        std::vector<std::pair<std::uint64_t, VoiceId>> shots;
        glm::vec3 lastPosition{0.0f};
        bool hasPosition = false;
        long long seenFrame = 0;
    };
    void stopAll();
    void mirror(AudioSource& s, Mirror& m, const AudioListenerParams& listener, float dt);

    std::unique_ptr<AudioBackend> backend_;
    std::unordered_map<std::uint64_t, Mirror> mirrors_;
    glm::vec3 lastListenerPosition_{0.0f};
    bool hasListenerPosition_ = false;
    bool warnedListeners_ = false;
    long long frame_ = 0;
};

} // namespace eng
