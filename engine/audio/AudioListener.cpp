/*
 * Keeps the living listeners in the order they were made, so that active() can return the first
 * usable one, next to a master volume that belongs to no listener and outlives them all.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
float g_masterVolume = 1.0f;
}

std::vector<AudioListener*>& AudioListener::registry() {
    static std::vector<AudioListener*> r;
    return r;
}

AudioListener::AudioListener() {
    registry().push_back(this);
}

AudioListener::~AudioListener() {
    std::erase(registry(), this);
}

AudioListener* AudioListener::active() {
    for (AudioListener* l : registry())
        if (l->isActiveAndEnabled() && !l->isDestroyPending()) return l;
    return nullptr;
}

int AudioListener::activeCount() {
    return static_cast<int>(std::count_if(registry().begin(), registry().end(), [](AudioListener* l) {
        return l->isActiveAndEnabled() && !l->isDestroyPending();
    }));
}

float AudioListener::volume() {
    return g_masterVolume;
}

void AudioListener::setVolume(float v) {
    // NaN would pass through the clamp unchanged, hence the check; 1.7 is stored as 1.
    if (std::isfinite(v)) g_masterVolume = std::clamp(v, 0.0f, 1.0f);
}

} // namespace eng
