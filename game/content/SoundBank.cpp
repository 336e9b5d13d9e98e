#include "game/content/SoundBank.h"

#include "game/core/SoundHandler.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>

namespace {

constexpr int kRate = SoundBank::kRate;
constexpr double kTwoPi = 6.283185307179586;

// A sine table read with a phase accumulator: synthesis at start-up must stay
// far below a frame budget, and std::sin per sample per partial is not.
struct SineTable {
    static constexpr int kBits = 13;
    static constexpr int kSize = 1 << kBits;
    std::array<float, kSize> v{};
    SineTable() {
        for (int i = 0; i < kSize; ++i)
            v[static_cast<size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / kSize));
    }
};
const SineTable& table() {
    static const SineTable t;
    return t;
}
inline float sineAt(std::uint32_t phase) {
    return table().v[phase >> (32 - SineTable::kBits)];
}
inline std::uint32_t phaseStep(double hz) {
    return static_cast<std::uint32_t>(hz / kRate * 4294967296.0);
}

// Fixed-seed noise, so every run makes the same clips.
struct Noise {
    std::uint32_t state = 0x9e3779b9u;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

double midiHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}
size_t samples(double seconds) {
    return static_cast<size_t>(seconds * kRate);
}

using Buffer = std::vector<float>;

struct Partial {
    double ratio;
    float amp;
};

struct Note {
    double start;    // s
    double duration; // s, before the release
    double hz;
    float amp;
    double attack = 0.005;
    double decay = 0.3; // time constant of the fall after the attack; <= 0 holds
    double release = 0.05;
    double glideTo = 0; // end frequency of a slide over the note, 0 for none
};

// Adds a note built from partials. With `wrap` the tail folds back to the
// start, so a looping track has no seam.
void addNote(Buffer& b, const Note& n, std::initializer_list<Partial> partials, bool wrap = false) {
    const size_t begin = samples(n.start);
    const size_t held = samples(n.duration);
    const size_t len = held + samples(n.release);
    const float decayPerSample = n.decay > 0 ? static_cast<float>(std::exp(-1.0 / (n.decay * kRate))) : 1.0f;
    const size_t attack = std::max<size_t>(1, samples(n.attack));
    const size_t rel = std::max<size_t>(1, samples(n.release));
    // Samples outer, partials inner: the envelope is worked out once per sample.
    constexpr size_t kMaxPartials = 8;
    std::uint32_t phase[kMaxPartials] = {}, stepI[kMaxPartials] = {};
    double step[kMaxPartials] = {}, stepChange[kMaxPartials] = {};
    float amp[kMaxPartials] = {};
    size_t count = 0;
    for (const Partial& p : partials) {
        const double hz0 = n.hz * p.ratio;
        const double hz1 = (n.glideTo > 0 ? n.glideTo : n.hz) * p.ratio;
        if (hz0 >= kRate * 0.45 || count == kMaxPartials) continue; // above what the rate can carry
        step[count] = static_cast<double>(phaseStep(hz0));
        stepChange[count] = (static_cast<double>(phaseStep(hz1)) - step[count]) / static_cast<double>(len);
        stepI[count] = phaseStep(hz0);
        amp[count] = p.amp * n.amp;
        ++count;
    }
    const bool glide = n.glideTo > 0;
    const float* sine = table().v.data();
    constexpr int shift = 32 - SineTable::kBits;
    float env = 1.0f;
    for (size_t i = 0; i < len; ++i) {
        size_t at = begin + i;
        if (at >= b.size()) {
            if (!wrap) break;
            at %= b.size();
        }
        float shape = env;
        if (i < attack) shape *= static_cast<float>(i) / static_cast<float>(attack);
        if (i >= held) shape *= 1.0f - static_cast<float>(i - held) / static_cast<float>(rel);
        float v = 0;
        for (size_t k = 0; k < count; ++k) {
            v += amp[k] * sine[phase[k] >> shift];
            phase[k] += stepI[k];
            if (glide) stepI[k] = static_cast<std::uint32_t>(step[k] += stepChange[k]);
        }
        b[at] += shape * v;
        env *= decayPerSample;
    }
}

// A burst of noise through a resonant low-pass whose cutoff slides from f0 to f1.
void addNoise(Buffer& b, Noise& rng, double start, double duration, float amp, double f0, double f1,
              double decay, float resonance = 0.3f) {
    const size_t begin = samples(start), len = samples(duration);
    float low = 0, band = 0, env = 1, k = 0;
    const float decayPerSample = decay > 0 ? static_cast<float>(std::exp(-1.0 / (decay * kRate))) : 1.0f;
    const size_t attack = samples(0.002) + 1;
    for (size_t i = 0; i < len && begin + i < b.size(); ++i) {
        if (i % 32 == 0) { // the cutoff slides slowly enough to update it now and then
            const double f = f0 + (f1 - f0) * static_cast<double>(i) / static_cast<double>(len);
            k = static_cast<float>(2.0 * std::sin(kTwoPi * 0.5 * std::min(f, kRate * 0.2) / kRate));
        }
        // Chamberlin state-variable filter.
        low += k * band;
        const float high = rng.next() - low - (1.0f - resonance) * 2.0f * band;
        band += k * high;
        float shape = env;
        if (i < attack) shape *= static_cast<float>(i) / static_cast<float>(attack);
        const size_t fadeStart = len > samples(0.01) ? len - samples(0.01) : 0;
        if (i >= fadeStart) shape *= static_cast<float>(len - i) / static_cast<float>(len - fadeStart + 1);
        b[begin + i] += amp * shape * low;
        env *= decayPerSample;
    }
}

// Scales to a peak below full scale and softens the first and last
// milliseconds so a clip never starts or ends with a click.
void finish(Buffer& b, float peak, bool fadeEdges = true) {
    float m = 0;
    for (float v : b)
        m = std::max(m, std::abs(v));
    if (m > 0)
        for (float& v : b)
            v *= peak / m;
    if (!fadeEdges) return;
    const size_t in = std::min(b.size() / 2, samples(0.003)), out = std::min(b.size() / 2, samples(0.015));
    for (size_t i = 0; i < in; ++i)
        b[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < out; ++i)
        b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// Makes `b` (rendered `overlap` seconds longer than wanted) loop seamlessly by
// cross-fading its extra tail into its start.
void foldLoop(Buffer& b, double overlap) {
    const size_t x = samples(overlap);
    const size_t n = b.size() - x;
    for (size_t i = 0; i < x; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(x);
        b[i] = b[i] * w + b[n + i] * (1.0f - w);
    }
    b.resize(n);
}

// Kept as the 16-bit samples the sound device is given anyway: half the memory, the same sound.
eng::AudioClipPtr clip(const char* name, const Buffer& b) {
    return eng::AudioClip::fromInt16(name, eng::AudioClip::toInt16(b), 1, kRate);
}

// Bell: a few inharmonic partials, as small struck metal rings.
const std::initializer_list<Partial> kBell = {{1.0, 1.0f}, {2.0, 0.35f}, {2.76, 0.25f}, {5.4, 0.08f}};
const std::initializer_list<Partial> kSoft = {{1.0, 1.0f}, {2.0, 0.2f}, {3.0, 0.05f}};
const std::initializer_list<Partial> kBrass = {{1, 1.0f}, {2, 0.6f}, {3, 0.45f},
                                               {4, 0.3f}, {5, 0.2f}, {6, 0.12f}};

Buffer music() {
    // Twelve bars at 96 beats a minute: a gentle pad, a soft bass and a
    // plucked arpeggio over a progression that leads back to its first chord.
    constexpr double bar = 4 * 60.0 / 96.0;
    const std::array<std::array<int, 4>, 12> chords = {{
        {60, 64, 67, 71},
        {57, 60, 64, 67},
        {53, 57, 60, 64},
        {55, 59, 62, 67},
        {60, 64, 67, 71},
        {52, 55, 59, 64},
        {53, 57, 60, 64},
        {55, 59, 62, 65},
        {57, 60, 64, 67},
        {53, 57, 60, 65},
        {50, 53, 57, 60},
        {55, 59, 62, 67},
    }};
    Buffer b(samples(bar * 12), 0.0f);
    const int arp[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (size_t c = 0; c < chords.size(); ++c) {
        const double t0 = bar * static_cast<double>(c);
        for (int n : chords[c]) // pad, overlapping into the next bar
            addNote(b, {t0, bar, midiHz(n), 0.07f, 0.45, 0, 0.6}, {{1.0, 1.0f}, {1.0015, 0.6f}, {2.0, 0.15f}},
                    true);
        const int root = chords[c][0] % 12 + 36;
        addNote(b, {t0, bar * 0.7, midiHz(root), 0.22f, 0.01, 0.9, 0.25}, kSoft, true);
        addNote(b, {t0 + bar * 0.75, bar * 0.25, midiHz(root + 7), 0.14f, 0.01, 0.5, 0.15}, kSoft, true);
        for (int k = 0; k < 8; ++k)
            addNote(b,
                    {t0 + k * bar / 8, 0.35, midiHz(chords[c][static_cast<size_t>(arp[k])] + 12), 0.06f,
                     0.004, 0.22, 0.2},
                    {{1.0, 1.0f}, {3.0, 0.12f}}, true);
    }
    finish(b, 0.6f, false); // the seam is folded, not faded
    return b;
}

Buffer night() {
    Noise rng;
    Buffer b(samples(8.5), 0.0f);
    // Wind: slow-swelling low-passed noise.
    addNoise(b, rng, 0, 8.5, 0.5f, 300, 300, 0, 0.1f);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] *= 0.6f + 0.4f * static_cast<float>(std::sin(kTwoPi * static_cast<double>(i) / (4.25 * kRate)));
    // Crickets: trains of three quick chirps.
    for (int k = 0; k < 9; ++k) {
        const double t = 0.3 + k * 0.93 + (k % 3) * 0.11;
        for (int c = 0; c < 3; ++c)
            addNote(b, {t + c * 0.06, 0.03, 4400.0 + (k % 2) * 180.0, 0.12f, 0.005, 0.02, 0.01},
                    {{1.0, 1.0f}});
    }
    foldLoop(b, 0.5);
    finish(b, 0.5f, false);
    return b;
}

Buffer noiseLoop(double seconds, double f, float resonance, std::uint32_t seed) {
    Noise rng;
    rng.state = seed;
    Buffer b(samples(seconds + 0.2), 0.0f);
    addNoise(b, rng, 0, seconds + 0.2, 1.0f, f, f, 0, resonance);
    foldLoop(b, 0.2);
    finish(b, 0.6f, false);
    return b;
}

// One layer of the engine: the firing frequency and its harmonics (each harmonic's
// weight falls as 1/h^rolloff), an uneven beat from a second, detuned cylinder bank,
// and filtered noise for the exhaust. Whole-hertz partials repeat every second, so
// the loop has no seam at any pitch.
Buffer engineLayer(int firingHz, int harmonics, double rolloff, int beatHz, double noiseMix, double noiseHz,
                   std::uint32_t seed) {
    Buffer b(samples(1.0), 0.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (int h = 1; h <= harmonics; ++h) {
            const double w = 1.0 / std::pow(h, rolloff);
            v +=
                w * std::sin(kTwoPi * firingHz * h * t) + 0.4 * w * std::sin(kTwoPi * (firingHz + 1) * h * t);
        }
        v *= 0.75 + 0.25 * std::sin(kTwoPi * beatHz * t);
        b[i] = static_cast<float>(v);
    }
    finish(b, 1.0f, false);
    Buffer n = noiseLoop(1.0, noiseHz, 0.35f, seed);
    for (size_t i = 0; i < b.size() && i < n.size(); ++i)
        b[i] = static_cast<float>(static_cast<double>(b[i]) * (1.0 - noiseMix) +
                                  static_cast<double>(n[i]) * noiseMix);
    finish(b, 0.7f, false);
    return b;
}

Buffer engine() {
    // Whole-hertz partials repeat exactly every second, so the loop has no seam
    // at any pitch. 54 and 55 Hz beat once a second, a slow uneven idle.
    Buffer b(samples(1.0), 0.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin(kTwoPi * 54 * h * t) / h + 0.5 * std::sin(kTwoPi * 55 * h * t) / (h * h);
        const double firing = 0.75 + 0.25 * std::sin(kTwoPi * 27 * t);
        b[i] = static_cast<float>(v * firing);
    }
    finish(b, 0.7f, false);
    return b;
}

} // namespace

namespace {
std::future<std::unique_ptr<const SoundBank>>& background() {
    static std::future<std::unique_ptr<const SoundBank>> f;
    return f;
}
} // namespace

void SoundBank::prepareInBackground() {
    static bool started = false; // main thread only, like get()
    if (started) return;
    started = true;
    // The synthesis reads and writes only its own buffers (clip ids are atomic).
    background() = std::async(std::launch::async, [] { return std::make_unique<const SoundBank>(); });
}

const SoundBank& SoundBank::get() {
    static const std::unique_ptr<const SoundBank> bank =
        background().valid() ? background().get() : std::make_unique<const SoundBank>();
    return *bank;
}

SoundBank::SoundBank() {
    const auto t0 = std::chrono::steady_clock::now();
    Noise rng;

    {
        Buffer b(samples(0.05), 0.0f);
        addNote(b, {0, 0.03, 1800, 1.0f, 0.001, 0.006, 0.01}, {{1.0, 1.0f}, {2.3, 0.3f}});
        addNoise(b, rng, 0, 0.015, 0.4f, 5000, 3000, 0.004);
        finish(b, 0.6f);
        mouseClickClip = clip("mouseClick", std::move(b));
    }
    {
        Buffer b(samples(0.8), 0.0f);
        addNote(b, {0.00, 0.4, midiHz(88), 0.8f, 0.002, 0.25, 0.3}, kBell);
        addNote(b, {0.09, 0.4, midiHz(95), 0.7f, 0.002, 0.25, 0.3}, kBell);
        addNote(b, {0.18, 0.5, midiHz(100), 0.5f, 0.002, 0.3, 0.2}, kBell);
        finish(b, 0.75f);
        oggettoVendutoClip = clip("oggettoVenduto", std::move(b));
    }
    {
        // The drawer's clack, then the bell.
        Buffer b(samples(1.1), 0.0f);
        addNoise(b, rng, 0.0, 0.05, 0.8f, 2500, 900, 0.015, 0.5f);
        addNoise(b, rng, 0.05, 0.06, 0.6f, 1200, 600, 0.02, 0.5f);
        addNote(b, {0.10, 0.8, midiHz(96), 0.7f, 0.001, 0.35, 0.2}, kBell);
        addNote(b, {0.10, 0.8, midiHz(100), 0.5f, 0.001, 0.35, 0.2}, kBell);
        finish(b, 0.8f);
        oggettoComperatoClip = clip("oggettoComperato", std::move(b));
    }
    {
        Buffer b(samples(0.5), 0.0f);
        addNoise(b, rng, 0, 0.08, 0.7f, 400, 150, 0.03, 0.4f);
        addNote(b, {0.02, 0.12, midiHz(79), 0.5f, 0.003, 0.08, 0.05}, {{1.0, 1.0f}, {4.0, 0.2f}});
        addNote(b, {0.14, 0.2, midiHz(72), 0.5f, 0.003, 0.12, 0.1}, {{1.0, 1.0f}, {4.0, 0.2f}});
        finish(b, 0.7f);
        mettiInMagazzinoClip = clip("mettiInMagazzino", std::move(b));
    }
    nightSoundClip = clip("nightSound", night());
    {
        Buffer b(samples(0.8), 0.0f);
        const int notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i)
            addNote(b, {0.07 * i, 0.3, midiHz(notes[i]), 0.6f, 0.003, 0.3, 0.25}, kBell);
        finish(b, 0.7f);
        messaggioSuccessoClip = clip("messaggioSuccesso", std::move(b));
    }
    {
        // Two short low buzzes: odd harmonics of a square, kept few so it stays soft.
        Buffer b(samples(0.38), 0.0f);
        const std::initializer_list<Partial> square = {
            {1, 1.0f}, {3, 0.33f}, {5, 0.2f}, {7, 0.14f}, {9, 0.1f}};
        addNote(b, {0.00, 0.12, 185, 0.6f, 0.005, 0, 0.03}, square);
        addNote(b, {0.18, 0.14, 155, 0.6f, 0.005, 0, 0.04}, square);
        finish(b, 0.6f);
        messaggioErroreClip = clip("messaggioErrore", std::move(b));
    }
    {
        Buffer b(samples(0.55), 0.0f);
        addNote(b, {0.00, 0.15, midiHz(81), 0.6f, 0.004, 0.15, 0.08}, {{1, 1.0f}, {3, 0.11f}, {5, 0.04f}});
        addNote(b, {0.16, 0.25, midiHz(76), 0.6f, 0.004, 0.2, 0.12}, {{1, 1.0f}, {3, 0.11f}, {5, 0.04f}});
        finish(b, 0.65f);
        messaggioAvvisoClip = clip("messaggioAvviso", std::move(b));
    }
    {
        Buffer b(samples(0.45), 0.0f);
        addNote(b, {0.0, 0.3, midiHz(79), 0.7f, 0.003, 0.18, 0.12}, kSoft);
        finish(b, 0.6f);
        infoRicevutaClip = clip("infoRicevuta", std::move(b));
    }
    {
        Buffer b(samples(1.0), 0.0f);
        const int notes[] = {79, 83, 86, 91};
        for (int i = 0; i < 4; ++i)
            addNote(b, {0.06 * i, 0.5, midiHz(notes[i]), 0.5f, 0.002, 0.3, 0.3}, kBell);
        addNote(b, {0.3, 0.4, midiHz(103), 0.15f, 0.02, 0.2, 0.2}, {{1.0, 1.0f}}); // shimmer
        finish(b, 0.7f);
        esposizioneMacchinaClip = clip("esposizioneMacchina", std::move(b));
    }
    {
        Buffer b(samples(0.55), 0.0f);
        addNote(b, {0.00, 0.15, midiHz(88), 0.6f, 0.002, 0.12, 0.1}, kBell);
        addNote(b, {0.14, 0.25, midiHz(88), 0.6f, 0.002, 0.18, 0.12}, kBell);
        finish(b, 0.65f);
        messaggioRicevutoClip = clip("messaggioRicevuto", std::move(b));
    }
    {
        // Fanfare: three pick-up notes and a held major chord.
        Buffer b(samples(1.7), 0.0f);
        const int lead[] = {67, 72, 76};
        for (int i = 0; i < 3; ++i)
            addNote(b, {0.12 * i, 0.1, midiHz(lead[i]), 0.5f, 0.02, 0, 0.04}, kBrass);
        for (int n : {72, 76, 79, 84})
            addNote(b, {0.38, 0.9, midiHz(n), 0.35f, 0.03, 1.2, 0.35}, kBrass);
        finish(b, 0.75f);
        winSoundClip = clip("winSound", std::move(b));
    }
    {
        Buffer b(samples(0.28), 0.0f);
        addNoise(b, rng, 0, 0.27, 0.8f, 600, 4000, 0, 0.7f);
        for (size_t i = 0; i < b.size(); ++i) // swell and fade
            b[i] *= static_cast<float>(
                std::sin(3.14159265 * static_cast<double>(i) / static_cast<double>(b.size())));
        finish(b, 0.45f);
        scrollSoundClip = clip("scrollSound", std::move(b));
    }
    {
        Buffer b(samples(0.22), 0.0f);
        Note hop{0, 0.16, 260, 0.7f, 0.005, 0.12, 0.05};
        hop.glideTo = 620;
        addNote(b, hop, kSoft);
        addNoise(b, rng, 0, 0.1, 0.25f, 1500, 3000, 0.05);
        finish(b, 0.6f);
        jumpSoundClip = clip("jumpSound", std::move(b));
    }
    {
        Buffer b(samples(0.32), 0.0f);
        Note thud{0, 0.2, 95, 1.0f, 0.002, 0.08, 0.1};
        thud.glideTo = 45;
        addNote(b, thud, {{1.0, 1.0f}, {2.0, 0.2f}});
        addNoise(b, rng, 0, 0.12, 0.8f, 500, 150, 0.04, 0.3f);
        finish(b, 0.8f);
        fallSoundClip = clip("fallSound", std::move(b));
    }
    {
        // Heel then toe, twice, in one second: loops as a steady walk.
        Buffer b(samples(1.0), 0.0f);
        for (double t : {0.0, 0.5}) {
            addNoise(b, rng, t + 0.005, 0.05, 0.7f, 900, 300, 0.015, 0.3f);
            addNoise(b, rng, t + 0.045, 0.05, 0.45f, 1400, 500, 0.012, 0.3f);
            addNote(b, {t + 0.005, 0.04, 110, 0.25f, 0.002, 0.02, 0.02}, {{1.0, 1.0f}});
        }
        finish(b, 0.55f);
        walkClip = clip("walk", std::move(b));
    }
    musicClip = clip("music", music());

    engineClip = clip("engine", engine());
    // Idle: a slow, lumpy 25 Hz. Low: a deep 40 Hz burble. High: a bright 60 Hz howl.
    engineIdleClip = clip("engineIdle", engineLayer(25, 10, 1.0, 5, 0.15, 250, 0x4567892u));
    engineLowClip = clip("engineLow", engineLayer(40, 6, 1.6, 8, 0.3, 400, 0x5678912u));
    engineHighClip = clip("engineHigh", engineLayer(60, 16, 0.7, 2, 0.12, 2500, 0x6789123u));
    {
        // Crash: a metal crunch over a low body thump.
        Buffer b(samples(0.7), 0.0f);
        addNoise(b, rng, 0.0, 0.5, 1.0f, 2500, 600, 0.12, 0.3f);
        Note thump{0.0, 0.35, 70, 1.0f, 0.002, 0.15, 0.15};
        thump.glideTo = 45;
        addNote(b, thump, {{1.0, 1.0f}, {2.1, 0.4f}, {3.3, 0.2f}});
        addNoise(b, rng, 0.05, 0.4, 0.5f, 6000, 3000, 0.2, 0.6f);
        finish(b, 0.9f);
        crashClip = clip("crash", std::move(b));
    }
    {
        // Door: the latch click, then the body's low slam.
        Buffer b(samples(0.45), 0.0f);
        addNoise(b, rng, 0.0, 0.03, 0.6f, 4000, 2500, 0.008, 0.5f);
        Note slam{0.03, 0.2, 80, 1.0f, 0.002, 0.07, 0.1};
        slam.glideTo = 55;
        addNote(b, slam, {{1.0, 1.0f}, {2.4, 0.3f}});
        addNoise(b, rng, 0.03, 0.15, 0.9f, 700, 200, 0.04, 0.4f);
        finish(b, 0.8f);
        carDoorClip = clip("carDoor", std::move(b));
    }
    {
        Buffer b(samples(0.12), 0.0f);
        addNoise(b, rng, 0, 0.03, 0.7f, 3000, 1500, 0.008, 0.6f);
        addNoise(b, rng, 0.04, 0.06, 0.6f, 600, 300, 0.02, 0.5f);
        finish(b, 0.6f);
        gearShiftClip = clip("gearShift", std::move(b));
    }
    nitroClip = clip("nitro", noiseLoop(1.0, 3500, 0.2f, 0x1234567u));
    skidClip = clip("skid", noiseLoop(1.0, 1100, 0.92f, 0x2345678u));
    rollClip = clip("roll", noiseLoop(1.0, 180, 0.3f, 0x3456789u));
    {
        Buffer b(samples(0.04), 0.0f);
        addNote(b, {0, 0.02, 2600, 0.8f, 0.0005, 0.005, 0.01}, {{1.0, 1.0f}, {1.6, 0.4f}});
        finish(b, 0.55f);
        tickClip = clip("tick", std::move(b));
    }

    synthesisMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<eng::AudioClipPtr> SoundBank::all() const {
    return {musicClip,
            walkClip,
            mouseClickClip,
            oggettoVendutoClip,
            oggettoComperatoClip,
            mettiInMagazzinoClip,
            nightSoundClip,
            messaggioSuccessoClip,
            messaggioErroreClip,
            messaggioAvvisoClip,
            infoRicevutaClip,
            esposizioneMacchinaClip,
            messaggioRicevutoClip,
            winSoundClip,
            scrollSoundClip,
            jumpSoundClip,
            fallSoundClip,
            engineClip,
            engineIdleClip,
            engineLowClip,
            engineHighClip,
            crashClip,
            carDoorClip,
            gearShiftClip,
            nitroClip,
            skidClip,
            rollClip,
            tickClip};
}

void SoundBank::applyTo(SoundHandler& h) const {
    h.musicClip = musicClip;
    h.walkClip = walkClip;
    h.mouseClickClip = mouseClickClip;
    h.oggettoVendutoClip = oggettoVendutoClip;
    h.oggettoComperatoClip = oggettoComperatoClip;
    h.mettiInMagazzinoClip = mettiInMagazzinoClip;
    h.nightSoundClip = nightSoundClip;
    h.messaggioSuccessoClip = messaggioSuccessoClip;
    h.messaggioErroreClip = messaggioErroreClip;
    h.messaggioAvvisoClip = messaggioAvvisoClip;
    h.infoRicevutaClip = infoRicevutaClip;
    h.esposizioneMacchinaClip = esposizioneMacchinaClip;
    h.messaggioRicevutoClip = messaggioRicevutoClip;
    h.winSoundClip = winSoundClip;
    h.scrollSoundClip = scrollSoundClip;
    h.jumpSoundClip = jumpSoundClip;
    h.fallSoundClip = fallSoundClip;
}
