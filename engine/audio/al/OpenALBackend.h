#pragma once
// The desktop sound device through OpenAL Soft: one buffer per clip, a fixed
// pool of sources shared by all voices, 3D positions, Doppler and roll-off.
#include "engine/audio/AudioBackend.h"

#include <memory>

namespace eng {

/// Opens the default sound device. When none can be opened, logs one line and
/// returns the null backend, so the game simply runs silent.
std::unique_ptr<AudioBackend> createOpenALBackend();

} // namespace eng
