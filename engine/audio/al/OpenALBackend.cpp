/*
 * Plays voices on a fixed pool of OpenAL sources and uploads each clip to a buffer the first time
 * it is started. startVoice() finds the clip's buffer, picks a slot and returns an id made of the
 * slot's position and its generation. Later calls resolve that id through slot(), which ignores
 * ids whose voice has ended or lost its slot. endFrame() returns finished sources to the pool and
 * from time to time deletes buffers whose clips are gone. All calls work on the context that the
 * factory function made current.
 */
#include "engine/audio/al/OpenALBackend.h"

#include "engine/scene/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace eng {

namespace {

// OpenAL is right-handed and ours is left-handed (+z forward): mirror z.
void put3(ALuint src, ALenum what, glm::vec3 v) {
    alSource3f(src, what, v.x, v.y, -v.z);
}

// Owns the device and context it is given and closes both in its destructor.
class OpenALBackend final : public AudioBackend {
  public:
    OpenALBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        // With this extension each source can have its own fall-off curve. Without it every source
        // uses the inverse model set below, whatever its rolloff says.
        perSourceModel_ = alIsExtensionPresent("AL_EXT_source_distance_model") == AL_TRUE;
        if (perSourceModel_) alEnable(AL_SOURCE_DISTANCE_MODEL);
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        for (int i = 0; i < kMaxVoices; ++i) {
            ALuint s = 0;
            alGenSources(1, &s);
            // The driver may allow fewer sources than asked for; the pool then just ends up
            // smaller, since later code goes by slots_.size().
            if (alGetError() != AL_NO_ERROR) break;
            slots_.push_back({s});
        }
        logInfo("Audio: OpenAL device '", alcGetString(device_, ALC_DEVICE_SPECIFIER), "', ", slots_.size(),
                " voices");
    }

    ~OpenALBackend() override {
        // The order matters: OpenAL refuses to delete a buffer still attached to a source, and
        // both need the context. The context in turn goes before its device.
        for (Slot& s : slots_) {
            alSourceStop(s.source);
            alSourcei(s.source, AL_BUFFER, 0);
            alDeleteSources(1, &s.source);
        }
        for (auto& [id, b] : buffers_)
            alDeleteBuffers(1, &b.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    const char* name() const override { return "OpenAL"; }

    VoiceId startVoice(const AudioClipPtr& clip, const AudioVoiceParams& p) override {
        if (!clip || clip->frames() == 0) return 0;
        // The buffer comes before the slot, so a clip that cannot be uploaded does not cost
        // another voice its source.
        const ALuint buffer = bufferFor(clip);
        if (!buffer) return 0;
        const int index = pickSlot(p.priority);
        if (index < 0) return 0;
        Slot& s = slots_[static_cast<size_t>(index)];
        // OpenAL accepts a new buffer only on a source that is not playing or paused.
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, static_cast<ALint>(buffer));
        s.clip = clip;
        s.priority = p.priority;
        s.inUse = true;
        ++s.generation;
        apply(s.source, p);
        alSourcef(s.source, AL_SEC_OFFSET, std::clamp(p.offset, 0.0f, clip->length()));
        alSourcePlay(s.source);
        check("start");
        // The low 16 bits hold index + 1, so an id is never 0, which means no voice. Slot 0 in
        // generation 1 gives 65537; after a release and a new start it is in generation 3 and
        // gives 196609.
        return (static_cast<VoiceId>(s.generation) << 16) | static_cast<VoiceId>(index + 1);
    }

    void updateVoice(VoiceId v, const AudioVoiceParams& p) override {
        if (Slot* s = slot(v)) {
            apply(s->source, p);
            check("update");
        }
    }

    void setVoicePaused(VoiceId v, bool paused) override {
        if (Slot* s = slot(v)) {
            if (paused)
                alSourcePause(s->source);
            else
                alSourcePlay(s->source);
        }
    }

    void stopVoice(VoiceId v) override {
        if (Slot* s = slot(v)) release(*s);
    }

    void setListener(const AudioListenerParams& l) override {
        alListener3f(AL_POSITION, l.position.x, l.position.y, -l.position.z);
        alListener3f(AL_VELOCITY, l.velocity.x, l.velocity.y, -l.velocity.z);
        const ALfloat orientation[6] = {l.forward.x, l.forward.y, -l.forward.z, l.up.x, l.up.y, -l.up.z};
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, std::clamp(l.masterVolume, 0.0f, 1.0f));
    }

    void endFrame() override {
        // Voices that ran out by themselves give their source back.
        for (Slot& s : slots_) {
            if (!s.inUse) continue;
            ALint state = 0;
            alGetSourcei(s.source, AL_SOURCE_STATE, &state);
            // A paused source reports AL_PAUSED and keeps its slot. Releasing changes the
            // generation, so later calls with the old id do nothing.
            if (state == AL_STOPPED) release(s);
        }
        // Every 120 frames is about two seconds at 60 frames per second.
        if (++frames_ % 120 == 0) dropUnusedBuffers();
        check("frame");
    }

  private:
    static constexpr int kMaxVoices = 32;
    struct Slot {
        ALuint source = 0;
        std::uint32_t generation = 0;
        int priority = 128;
        bool inUse = false;
        AudioClipPtr clip; // keeps the buffer's clip alive while it sounds
    };
    // The weak pointer lets the cache notice a clip's end without prolonging its life.
    struct Buffer {
        ALuint buffer = 0;
        std::weak_ptr<const AudioClip> clip;
    };

    // Returns null for id 0, an index outside the pool, a free slot, or a generation that has
    // moved on.
    Slot* slot(VoiceId v) {
        const auto index = static_cast<size_t>(v & 0xffff);
        if (index == 0 || index > slots_.size()) return nullptr;
        Slot& s = slots_[index - 1];
        if (!s.inUse || s.generation != static_cast<std::uint32_t>(v >> 16)) return nullptr;
        return &s;
    }

    // A free source, else the least important busy one if the newcomer matters as much.
    int pickSlot(int priority) {
        int worst = -1;
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i].inUse) return static_cast<int>(i);
            if (worst < 0 || slots_[i].priority > slots_[static_cast<size_t>(worst)].priority)
                worst = static_cast<int>(i);
        }
        // A higher number means less important, and a tie goes to the newcomer. With busy slots at
        // 10, 200 and 128, a newcomer at 128 takes the slot at 200, while one at 201 gets -1.
        if (worst >= 0 && slots_[static_cast<size_t>(worst)].priority >= priority) {
            release(slots_[static_cast<size_t>(worst)]);
            return worst;
        }
        return -1;
    }

    void release(Slot& s) {
        alSourceStop(s.source);
        // Detaching the buffer allows it to be deleted later; until then the source would hold on
        // to it.
        alSourcei(s.source, AL_BUFFER, 0);
        s.inUse = false;
        s.clip.reset();
        ++s.generation;
    }

    void apply(ALuint src, const AudioVoiceParams& p) {
        alSourcef(src, AL_GAIN, std::clamp(p.gain, 0.0f, 1.0f));
        // OpenAL rejects a pitch of zero or below.
        alSourcef(src, AL_PITCH, std::max(p.pitch, 0.01f));
        alSourcei(src, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        alSourcei(src, AL_SOURCE_RELATIVE, p.relative ? AL_TRUE : AL_FALSE);
        put3(src, AL_POSITION, p.position);
        put3(src, AL_VELOCITY, p.velocity);
        // Keeps the reference distance above zero and the maximum no smaller than it: a minimum of
        // 5 with a maximum of 2 sends 5 for both.
        const float minD = std::max(p.minDistance, 0.01f);
        alSourcef(src, AL_REFERENCE_DISTANCE, minD);
        alSourcef(src, AL_MAX_DISTANCE, std::max(p.maxDistance, minD));
        alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
        if (perSourceModel_)
            alSourcei(src, AL_DISTANCE_MODEL,
                      p.rolloff == AudioRolloff::Logarithmic ? AL_INVERSE_DISTANCE_CLAMPED
                                                             : AL_LINEAR_DISTANCE_CLAMPED);
    }

    ALuint bufferFor(const AudioClipPtr& clip) {
        auto it = buffers_.find(clip->id());
        if (it != buffers_.end()) return it->second.buffer;
        ALuint b = 0;
        alGenBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR) return 0;
        const std::vector<std::int16_t> pcm = clip->toInt16();
        // Any channel count other than 2 is sent as mono. The size is in bytes: 1000 stereo frames
        // are 2000 samples, or 4000 bytes. OpenAL normally places only mono buffers in 3D.
        alBufferData(b, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip->frequency());
        // A failed upload is not cached, so the next start of the clip tries again.
        if (!check("buffer")) {
            alDeleteBuffers(1, &b);
            return 0;
        }
        buffers_[clip->id()] = {b, clip};
        // The device holds the sound now, and a clip is uploaded once for its whole life.
        clip->releaseSamples();
        return b;
    }

    void dropUnusedBuffers() {
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            // A sounding slot holds a shared pointer to its clip, so an expired clip has no voice
            // left using the buffer.
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Reading the error also clears it, so the next check starts fresh. Only the first five are
    // logged, which keeps a repeating error from flooding the log.
    bool check(const char* where) {
        const ALenum e = alGetError();
        if (e == AL_NO_ERROR) return true;
        if (++errors_ <= 5) logWarning("Audio: OpenAL error 0x", std::hex, e, std::dec, " in ", where);
        return false;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    bool perSourceModel_ = false;
    std::vector<Slot> slots_;
    std::unordered_map<std::uint64_t, Buffer> buffers_;
    long long frames_ = 0;
    int errors_ = 0;
};

} // namespace

std::unique_ptr<AudioBackend> createOpenALBackend() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        logWarning("Audio: no sound device could be opened; the game runs silent");
        return std::make_unique<NullAudioBackend>();
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // A context that was created but could not be made current still has to be destroyed before
    // the device closes.
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        logWarning("Audio: the sound device gave no context; the game runs silent");
        return std::make_unique<NullAudioBackend>();
    }
    return std::make_unique<OpenALBackend>(device, context);
}

} // namespace eng
