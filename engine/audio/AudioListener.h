#pragma once
// The ears of the scene: usually on the main camera. Only one is heard; when
// several are enabled the first one made wins and the audio system says so once.
#include "engine/scene/Component.h"

#include <vector>

namespace eng {

class AudioListener : public Component {
  public:
    AudioListener();
    ~AudioListener() override;

    /// The listener that is heard: the first enabled one on an active object, or nullptr.
    static AudioListener* active();
    /// How many listeners are enabled on active objects.
    static int activeCount();

    /// Master volume over every source, 0..1 (kept across scenes).
    static float volume();
    static void setVolume(float v);

  private:
    static std::vector<AudioListener*>& registry();
};

} // namespace eng
