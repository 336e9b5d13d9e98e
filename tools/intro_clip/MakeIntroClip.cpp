// Makes the intro's clip from the game's own town: renders a sweep of the camera
// round the first dealership offscreen, with the game's music under it, and
// encodes it as MPEG-4 video and AAC sound in an .mp4 file.
//   SDL_VIDEODRIVER=offscreen make_intro_clip DATA_DIR OUT.mp4
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Paths.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/content/SoundBank.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/scenes/GameScenes.h"

#include <epoxy/gl.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;
constexpr int kFps = 24;
// Five seconds, 120 pictures.
constexpr int kFrames = 5 * kFps;
constexpr int kWarmUpFrames = 30; // the town settles (start steps, first traffic moves)
constexpr int kSampleRate = 44100;

// FFmpeg calls report failure as a negative number; zero and above count as success.
bool check(int rc, const char* what) {
    if (rc >= 0) return true;
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, buf, sizeof buf);
    std::fprintf(stderr, "make_intro_clip: %s: %s\n", what, buf);
    return false;
}

// Wraps FFmpeg's muxer and two encoders. Call open() first, then addPicture() and addSound(), and
// finish() last; frames of both kinds pass through send(), which shares one packet between them.
class Encoder {
  public:
    bool open(const char* path) {
        // The container format is guessed from the file name's extension.
        if (!check(avformat_alloc_output_context2(&out_, nullptr, nullptr, path), "output")) return false;
        const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!vc || !ac) return false;
        video_ = avcodec_alloc_context3(vc);
        video_->width = kWidth;
        video_->height = kHeight;
        // One tick is one picture, so timestamps are plain picture numbers.
        video_->time_base = {1, kFps};
        video_->framerate = {kFps, 1};
        video_->pix_fmt = AV_PIX_FMT_YUV420P;
        video_->bit_rate = 700000;
        video_->gop_size = kFps;
        // Formats such as MP4 keep the codec's setup data in the file header instead of in the
        // stream. The flag must be set before the encoder is opened, because that is when this
        // data is made.
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (!check(avcodec_open2(video_, vc, nullptr), "video encoder")) return false;
        vs_ = avformat_new_stream(out_, nullptr);
        // Copied only after opening, so the stream also receives the setup data the encoder
        // produced.
        avcodec_parameters_from_context(vs_->codecpar, video_);
        vs_->time_base = video_->time_base;

        audio_ = avcodec_alloc_context3(ac);
        audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio_->sample_rate = kSampleRate;
        audio_->bit_rate = 64000;
        av_channel_layout_default(&audio_->ch_layout, 1);
        audio_->time_base = {1, kSampleRate};
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (!check(avcodec_open2(audio_, ac, nullptr), "audio encoder")) return false;
        as_ = avformat_new_stream(out_, nullptr);
        avcodec_parameters_from_context(as_->codecpar, audio_);
        as_->time_base = audio_->time_base;

        if (!check(avio_open(&out_->pb, path, AVIO_FLAG_WRITE), "open file")) return false;
        // Writing the header may change the streams' time bases, which is why send() converts
        // timestamps for each packet.
        if (!check(avformat_write_header(out_, nullptr), "header")) return false;
        frame_ = av_frame_alloc();
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = kWidth;
        frame_->height = kHeight;
        av_frame_get_buffer(frame_, 0);
        // Both sizes are equal, so only the pixel format changes, from RGBA to YUV.
        scaler_ = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGBA, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr);
        packet_ = av_packet_alloc();
        return scaler_ != nullptr;
    }

    /// One picture, rows bottom first as GL reads them.
    bool addPicture(const std::vector<uint8_t>& rgba) {
        // The encoder may still hold the previous picture's buffer; this gives the frame a fresh
        // one in that case.
        av_frame_make_writable(frame_);
        // Starts at the last row in memory, byte 269 * 480 * 4 = 516480, and walks back 1920 bytes
        // a row.
        const uint8_t* src[1] = {rgba.data() + static_cast<size_t>(kHeight - 1) * kWidth * 4};
        const int stride[1] = {-kWidth * 4}; // flips the picture upright
        sws_scale(scaler_, src, stride, 0, kHeight, frame_->data, frame_->linesize);
        frame_->pts = pictures_++;
        return send(video_, vs_, frame_);
    }

    // Cuts the sound into blocks of the encoder's frame size and fills the last with silence. With
    // blocks of 1024, 220500 samples make 216, the last holding 340 real ones. Empty input sends
    // nothing and succeeds.
    bool addSound(const std::vector<float>& mono) {
        AVFrame* f = av_frame_alloc();
        const int n = audio_->frame_size;
        bool ok = true;
        for (size_t at = 0; ok && at < mono.size(); at += static_cast<size_t>(n)) {
            f->format = AV_SAMPLE_FMT_FLTP;
            f->nb_samples = n;
            f->sample_rate = kSampleRate;
            av_channel_layout_default(&f->ch_layout, 1);
            av_frame_get_buffer(f, 0);
            auto* dst = reinterpret_cast<float*>(f->data[0]);
            for (int i = 0; i < n; ++i) {
                const size_t k = at + static_cast<size_t>(i);
                dst[i] = k < mono.size() ? mono[k] : 0.0f;
            }
            // The audio time base is one sample, so a block's timestamp is the index of its first
            // sample.
            f->pts = static_cast<int64_t>(at);
            ok = send(audio_, as_, f);
            // Releases the buffer and clears the fields, so the loop sets them anew for each
            // block.
            av_frame_unref(f);
        }
        av_frame_free(&f);
        return ok;
    }

    bool finish() {
        // A null frame tells an encoder that the input has ended and makes it give up the packets
        // it still holds.
        bool ok = send(video_, vs_, nullptr) && send(audio_, as_, nullptr);
        // The trailer is written even when flushing failed; the order of the operands sees to
        // that.
        ok = check(av_write_trailer(out_), "trailer") && ok;
        avio_closep(&out_->pb);
        return ok;
    }

    ~Encoder() {
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        avformat_free_context(out_);
    }

  private:
    // Passes one frame in and writes out whatever packets are ready. One frame may yield none or
    // several, so it reads until the encoder wants more input (EAGAIN) or is drained (EOF).
    bool send(AVCodecContext* codec, AVStream* stream, const AVFrame* f) {
        if (!check(avcodec_send_frame(codec, f), "encode")) return false;
        for (;;) {
            const int rc = avcodec_receive_packet(codec, packet_);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (!check(rc, "encode")) return false;
            // From encoder ticks to the stream's: with a stream base of 1/12288, picture 1 moves
            // from 1 to 512.
            av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
            packet_->stream_index = stream->index;
            // Orders the packets of both streams by time and takes over the packet's contents,
            // leaving it blank for reuse.
            if (!check(av_interleaved_write_frame(out_, packet_), "write")) return false;
        }
    }

    AVFormatContext* out_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* vs_ = nullptr;
    AVStream* as_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int64_t pictures_ = 0;
};

// After each drawn frame of the game scene: read it back and move the clip's camera on.
struct Recorder : eng::System {
    Encoder* encoder = nullptr;
    // Null until the first frame in the town; endFrame() uses that to tell whether the setup has
    // been done.
    eng::Camera* camera = nullptr;
    glm::vec3 centre{0.0f};
    int warm = 0;
    int recorded = 0;
    bool ok = true;

    // Sets the camera for picture k. Over the clip the angle goes from 2.3 towards 3.9 radians,
    // the radius from 34 to 24 and the height from 16 to 7; k = 60 gives 3.1, 29 and 11.5.
    void place(int k) {
        // A slow half orbit that sinks from a bird's view towards the street.
        const float t = static_cast<float>(k) / static_cast<float>(kFrames);
        const float a = 2.3f + t * 1.6f;
        const float radius = 34.0f - t * 10.0f;
        const glm::vec3 eye =
            centre + glm::vec3(std::sin(a) * radius, 16.0f - t * 9.0f, std::cos(a) * radius);
        camera->transform().setPosition(eye);
        camera->transform().lookAt(centre + glm::vec3(0, 2.5f, 0));
    }

    // Works as a small state machine, one step a frame: skip scene 1, set up the camera in scene
    // 2, wait out the warm-up, then record until the clip is full or encoding fails.
    void endFrame() override {
        if (eng::SceneManager::activeScene().buildIndex() == 1) {
            eng::SceneManager::loadScene(2); // straight to the town, the intro is what we are making
            return;
        }
        if (eng::SceneManager::activeScene().buildIndex() != 2) return;
        if (!camera) {
            // The game's own camera is switched off so that the clip's camera takes its place.
            if (eng::Camera* main = eng::Camera::main()) main->setEnabled(false);
            auto* go = eng::GameObject::create("ClipCamera");
            camera = go->addComponent<eng::Camera>();
            camera->farClipPlane = 600.0f;
            if (eng::GameObject* spawn = eng::GameObject::find("player.spawn"))
                centre = spawn->transform().position();
            place(0);
            // The frame just drawn did not come from the new camera, so it is not recorded.
            return;
        }
        if (warm < kWarmUpFrames) {
            ++warm;
            return;
        }
        std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Rows are packed without padding, as addPicture() expects.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        ok = encoder->addPicture(px) && ok;
        if (++recorded >= kFrames || !ok) {
            eng::Application::quit();
            return;
        }
        // Takes effect in the next frame, so picture k shows the view from place(k).
        place(recorded);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_intro_clip DATA_DIR OUT.mp4\n");
        return 2;
    }
    namespace fs = std::filesystem;
    // A folder of its own per process keeps the tool away from a player's real saves.
    const fs::path scratch = fs::temp_directory_path() / ("autosalone-clip-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    eng::Paths::setPersistentDataPath(scratch);
    eng::Paths::setDataPath(argv[1]);
    if (std::string problem = GameConfig().LoadFile(eng::Paths::dataPath() / "config.json");
        !problem.empty()) {
        std::fprintf(stderr, "make_intro_clip: %s\n", problem.c_str());
        return 1;
    }
    // Set after the load so that the file's values cannot replace them.
    GameConfig().Set("net.reachable", "no");
    GameConfig().Set("startup.window", "no");

    eng::ApplicationOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.title = "Autosalone clip";
    eng::Application app(options);
    if (!app.init()) return 1;
    // The read-back and the encoder both use the fixed size, so a window of another size would
    // give wrong pictures.
    if (eng::Screen::width() != kWidth || eng::Screen::height() != kHeight) {
        std::fprintf(stderr, "make_intro_clip: the window is not %dx%d\n", kWidth, kHeight);
        return 1;
    }

    Encoder encoder;
    if (!encoder.open(argv[2])) return 1;
    Recorder recorder;
    recorder.encoder = &encoder;
    eng::Runtime::get().addSystem(&recorder, 900);
    RegisterGameScenes();
    eng::SceneManager::loadScene(0);
    app.run();
    // The recorder is a local that the runtime holds by pointer, so it is taken out once the run
    // is over.
    eng::Runtime::get().removeSystem(&recorder);

    // The game's own music under the pictures, faded in and out.
    std::vector<float> mono;
    if (const eng::AudioClipPtr& music = SoundBank::get().musicClip) {
        const size_t want = static_cast<size_t>(kFrames / kFps) * kSampleRate;
        const int ch = music->channels();
        // Resamples by picking the source frame at or before each moment: music at 48000 Hz gives
        // a step of about 1.088, so output sample 1000 reads frame 1088.
        const double step = static_cast<double>(music->frequency()) / kSampleRate;
        for (size_t i = 0; i < want; ++i) {
            const size_t src = static_cast<size_t>(static_cast<double>(i) * step);
            // Music shorter than the clip simply ends the sound early.
            if (src >= music->frames()) break;
            float v = 0;
            // Samples of the channels lie side by side; they are summed here and averaged below
            // into mono.
            for (int c = 0; c < ch; ++c)
                v += music->sample(src * static_cast<size_t>(ch) + static_cast<size_t>(c));
            // The gain rises over the first half second and falls over the last: sample 11025 gets
            // 0.5, and from 22050 on it is held at 1.
            const float edge =
                std::min(1.0f, static_cast<float>(std::min(i, want - i)) / (0.5f * kSampleRate));
            mono.push_back(0.8f * edge * v / static_cast<float>(ch));
        }
    }
    // Stops at the first failure, so sound and trailer are written only after all 120 pictures
    // went in.
    const bool ok = recorder.ok && recorder.recorded == kFrames && encoder.addSound(mono) && encoder.finish();
    // The clean-up runs before the result is looked at, so a failed recording leaves no scratch
    // folder either.
    eng::Runtime::reset();
    DataHandler::ForgetRecord();
    fs::remove_all(scratch);
    if (!ok) {
        std::fprintf(stderr, "make_intro_clip: recorded %d of %d pictures\n", recorder.recorded, kFrames);
        return 1;
    }
    std::printf("make_intro_clip: %d pictures of %dx%d and %zu sound samples in %s\n", kFrames, kWidth,
                kHeight, mono.size(), argv[2]);
    return 0;
}
