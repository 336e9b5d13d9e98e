/*
 * Opens a video file through FFmpeg functions looked up at run time, then hands out its pictures
 * one by one and its sound track as a whole. Calls into the libraries go through av(), whose first
 * use loads them; open() and decodeAudio() check its error before they call anything else. open()
 * builds a complete Impl and keeps it only if each step succeeded, so later methods need only test
 * impl_. decodeAudio() works from path_ with a demuxer and codec of its own, which leaves the
 * picture position alone.
 */
#include "engine/video/VideoDecoder.h"

#include "engine/scene/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

namespace eng {

namespace {

// FFmpeg's libraries are opened when the first video is: they bring some eighty
// more libraries with them (~14 MB resident), and a start past the intro plays none.
#define AV_FUNCTIONS(X)                                                                                      \
    X(av_strerror)                                                                                           \
    X(av_frame_alloc)                                                                                        \
    X(av_frame_free)                                                                                         \
    X(av_frame_unref)                                                                                        \
    X(av_sample_fmt_is_planar)                                                                               \
    X(av_get_packed_sample_fmt)                                                                              \
    X(av_packet_alloc)                                                                                       \
    X(av_packet_free)                                                                                        \
    X(av_packet_unref)                                                                                       \
    X(avcodec_alloc_context3)                                                                                \
    X(avcodec_free_context)                                                                                  \
    X(avcodec_parameters_to_context)                                                                         \
    X(avcodec_open2)                                                                                         \
    X(avcodec_send_packet)                                                                                   \
    X(avcodec_receive_frame)                                                                                 \
    X(avformat_open_input)                                                                                   \
    X(avformat_close_input)                                                                                  \
    X(avformat_find_stream_info)                                                                             \
    X(av_find_best_stream)                                                                                   \
    X(av_guess_frame_rate)                                                                                   \
    X(av_read_frame)                                                                                         \
    X(sws_getContext)                                                                                        \
    X(sws_freeContext)                                                                                       \
    X(sws_scale)

// Has one function pointer for each name in AV_FUNCTIONS, typed by decltype from FFmpeg's own
// declaration, so calls are type-checked like direct ones. decltype does not evaluate its operand,
// so naming the function there needs no linking against the library.
struct AvLibrary {
#define AV_MEMBER(fn) decltype(&::fn) fn = nullptr;
    AV_FUNCTIONS(AV_MEMBER)
#undef AV_MEMBER
    std::string error; // empty when every function was found
};

// Opens both libraries, then binds the functions by name. A failure comes back as text in error
// with some or all pointers null, so error has to be tested before a pointer is used.
AvLibrary LoadAv() {
    AvLibrary lib;
    // The majors the headers were built for: another major has another interface.
    const char* names[] = {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                           "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)};
    std::vector<void*> handles;
    for (const char* name : names) {
        // RTLD_NOW resolves the symbols while loading, so an unresolved one fails here and not in
        // the middle of a video.
        void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* why = dlerror();
            lib.error = std::string("cannot load ") + name + ": " + (why ? why : "not found");
            return lib;
        }
        handles.push_back(h); // kept open: decoders may be made again at any time
    }
    // A handle's lookup covers its dependencies too (avcodec and avutil under avformat).
    const auto find = [&](const char* symbol) -> void* {
        for (void* h : handles)
            if (void* p = dlsym(h, symbol)) return p;
        return nullptr;
    };
#define AV_BIND(fn)                                                                                          \
    lib.fn = reinterpret_cast<decltype(lib.fn)>(find(#fn));                                                  \
    if (!lib.fn && lib.error.empty()) lib.error = "the video libraries lack " #fn;
    AV_FUNCTIONS(AV_BIND)
#undef AV_BIND
    return lib;
}

const AvLibrary& av() {
    // A function-local static is initialised once, under a lock: a caller arriving while the
    // helper thread is still loading waits for it. The result, good or bad, stays for the rest of
    // the run.
    static const AvLibrary lib = LoadAv();
    return lib;
}

// Joined at exit so the loading thread never outlives the program's statics.
struct AheadLoader {
    std::thread thread;
    ~AheadLoader() {
        if (thread.joinable()) thread.join();
    }
};

std::string avText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av().av_strerror(code, buf, sizeof buf);
    return buf;
}

// FFmpeg's close and free functions take the pointer's address so they can null it. In these
// deleters that nulls only the by-value parameter.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { av().avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { av().avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av().av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av().av_packet_free(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;

FormatPtr openFormat(const std::filesystem::path& path, std::string& error) {
    AVFormatContext* raw = nullptr;
    if (int rc = av().avformat_open_input(&raw, path.c_str(), nullptr, nullptr); rc < 0) {
        error = "cannot open " + path.string() + ": " + avText(rc);
        return nullptr;
    }
    // avformat_open_input frees the context itself when it fails, so the pointer gets an owner
    // only after success. From here on an early return closes the file.
    FormatPtr format(raw);
    // Reads ahead to fill in stream details the header lacks. The packets it looks at are buffered
    // for later reads, so no pictures are lost.
    if (int rc = av().avformat_find_stream_info(format.get(), nullptr); rc < 0) {
        error = "cannot read the streams of " + path.string() + ": " + avText(rc);
        return nullptr;
    }
    return format;
}

// Picks the best stream of the given type that has a decoder and returns that decoder opened. On
// failure the result is null, error is set, and streamIndex may hold a negative FFmpeg code.
CodecPtr openCodec(AVFormatContext* format, AVMediaType type, int& streamIndex, std::string& error) {
    const AVCodec* codec = nullptr;
    streamIndex = av().av_find_best_stream(format, type, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec) {
        error = streamIndex == AVERROR_DECODER_NOT_FOUND ? "no decoder for the stream" : "no such stream";
        return nullptr;
    }
    CodecPtr ctx(av().avcodec_alloc_context3(codec));
    if (!ctx) {
        error = "out of memory";
        return nullptr;
    }
    const AVStream* stream = format->streams[streamIndex];
    // Has to come before avcodec_open2: decoders may need the size and setup data that the
    // container stores outside the packets.
    if (int rc = av().avcodec_parameters_to_context(ctx.get(), stream->codecpar); rc < 0) {
        error = avText(rc);
        return nullptr;
    }
    if (int rc = av().avcodec_open2(ctx.get(), codec, nullptr); rc < 0) {
        error = avText(rc);
        return nullptr;
    }
    return ctx;
}

} // namespace

// Holds what belongs to one open file. Its member initialisers already call through av(), so it
// may be created only once the libraries are known to have loaded. Members are destroyed in
// reverse order, the codec before the format.
struct VideoDecoder::Impl {
    FormatPtr format;
    CodecPtr codec;
    int stream = -1;
    bool hasAudio = false;
    FramePtr frame{av().av_frame_alloc()};
    PacketPtr packet{av().av_packet_alloc()};
    SwsContext* scaler = nullptr;
    bool flushed = false; // the demuxer is exhausted and the decoder was told so

    // sws_freeContext accepts null, so an Impl dropped halfway through open() is destroyed the
    // same way.
    ~Impl() { av().sws_freeContext(scaler); }
};

// Starts a thread that does nothing but call av(). The exception is caught inside the call_once
// body, so a failed start also counts as done and is not tried again.
void VideoDecoder::loadLibrariesAhead() {
    static AheadLoader loader;
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            loader.thread = std::thread([] { av(); });
        } catch (const std::system_error&) {
            // No thread to spare: the first open() loads them itself.
        }
    });
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::open(const std::filesystem::path& path) {
    close();
    error_.clear();
    // Stored even if opening fails later, and kept by close(): decodeAudio() needs nothing but
    // this path.
    path_ = path;
    if (!av().error.empty()) {
        error_ = path.string() + ": " + av().error;
        return false;
    }
    auto impl = std::make_unique<Impl>();
    impl->format = openFormat(path, error_);
    if (!impl->format) return false;
    std::string why;
    impl->codec = openCodec(impl->format.get(), AVMEDIA_TYPE_VIDEO, impl->stream, why);
    if (!impl->codec) {
        error_ = path.string() + ": no playable picture stream (" + why + ")";
        return false;
    }
    // At the upper limit one RGBA picture takes 8192 × 8192 × 4 bytes, which is 256 MiB.
    if (impl->codec->width <= 0 || impl->codec->height <= 0 || impl->codec->width > 8192 ||
        impl->codec->height > 8192) {
        error_ = path.string() + ": unusable picture size";
        return false;
    }
    // With no decoder asked for, this tells only that a sound stream exists; decodeAudio() may
    // still return null.
    impl->hasAudio =
        av().av_find_best_stream(impl->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    // Source and target have the same size, so the scaler changes only the pixel format.
    impl->scaler =
        av().sws_getContext(impl->codec->width, impl->codec->height, impl->codec->pix_fmt, impl->codec->width,
                            impl->codec->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!impl->scaler) {
        error_ = path.string() + ": cannot convert its pictures";
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

void VideoDecoder::close() {
    impl_.reset();
}

bool VideoDecoder::isOpen() const {
    return impl_ != nullptr;
}

int VideoDecoder::width() const {
    return impl_ ? impl_->codec->width : 0;
}

int VideoDecoder::height() const {
    return impl_ ? impl_->codec->height : 0;
}

double VideoDecoder::frameRate() const {
    if (!impl_) return 0;
    const AVRational r =
        av().av_guess_frame_rate(impl_->format.get(), impl_->format->streams[impl_->stream], nullptr);
    // Testing both parts rules out a division by zero; 30000/1001 gives about 29.97.
    return r.den > 0 && r.num > 0 ? av_q2d(r) : 0.0;
}

double VideoDecoder::duration() const {
    if (!impl_ || impl_->format->duration == AV_NOPTS_VALUE) return 0;
    // The container counts in units of AV_TIME_BASE, a millionth of a second: 12500000 gives 12.5.
    return static_cast<double>(impl_->format->duration) / AV_TIME_BASE;
}

bool VideoDecoder::hasAudio() const {
    return impl_ && impl_->hasAudio;
}

// Asks the decoder for a picture first and feeds it a packet only on EAGAIN, since a packet may
// yield no picture or several. After a read error the pictures still inside the decoder come out
// first, so true can be returned while error_ is already set.
bool VideoDecoder::nextFrame(std::vector<std::uint8_t>& rgba, double& seconds) {
    if (!impl_) return false;
    Impl& d = *impl_;
    for (;;) {
        const int got = av().avcodec_receive_frame(d.codec.get(), d.frame.get());
        if (got == 0) {
            const int w = d.codec->width, h = d.codec->height;
            if (d.frame->width != w || d.frame->height != h) {
                // A stream that changes size midway is not one we show.
                error_ = path_.string() + ": the picture size changes";
                av().av_frame_unref(d.frame.get());
                return false;
            }
            rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            // RGBA is a single packed plane, so only the first entry is used, with no gap between
            // rows: a width of 640 gives a stride of 2560 bytes.
            uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int dstStride[4] = {w * 4, 0, 0, 0};
            av().sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, h, dst, dstStride);
            const AVRational tb = d.format->streams[d.stream]->time_base;
            const int64_t pts = d.frame->best_effort_timestamp;
            // Timestamps count in the stream's time base: 90 at 1/30 is 3.0 seconds. A picture
            // without one gets time 0.
            seconds = pts == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(pts) * av_q2d(tb);
            av().av_frame_unref(d.frame.get());
            return true;
        }
        if (got == AVERROR_EOF) return false;
        if (got != AVERROR(EAGAIN)) {
            error_ = path_.string() + ": " + avText(got);
            return false;
        }
        // After the flush there is no more input to give, so asking again would loop forever.
        if (d.flushed) return false;
        // The decoder wants more data: feed it the next packet of our stream.
        for (;;) {
            const int rc = av().av_read_frame(d.format.get(), d.packet.get());
            if (rc < 0) {
                if (rc != AVERROR_EOF) error_ = path_.string() + ": " + avText(rc);
                // A null packet starts draining: pictures the decoder held back for reordering
                // still come out through the outer loop. This is done after a read error as well
                // as at the end of the file.
                av().avcodec_send_packet(d.codec.get(), nullptr);
                d.flushed = true;
                break;
            }
            if (d.packet->stream_index != d.stream) {
                av().av_packet_unref(d.packet.get());
                continue;
            }
            const int sent = av().avcodec_send_packet(d.codec.get(), d.packet.get());
            // The decoder keeps its own reference to the data it accepted, so ours is dropped
            // whatever the result.
            av().av_packet_unref(d.packet.get());
            // A damaged packet is skipped; the decoder resynchronises on the next one.
            if (sent < 0 && sent != AVERROR(EAGAIN))
                logWarning("video: ", path_.string(), ": ", avText(sent));
            break;
        }
    }
}

// Uses a second demuxer because reading sound packets through impl_ would use up the picture
// packets between them.
AudioClipPtr VideoDecoder::decodeAudio() const {
    if (!av().error.empty()) return nullptr;
    std::string why;
    FormatPtr format = openFormat(path_, why);
    if (!format) return nullptr;
    int stream = -1;
    CodecPtr codec = openCodec(format.get(), AVMEDIA_TYPE_AUDIO, stream, why);
    if (!codec) return nullptr;
    const int channels = codec->ch_layout.nb_channels;
    const int rate = codec->sample_rate;
    if (channels < 1 || channels > 8 || rate < 1000) {
        logWarning("video: ", path_.string(), ": unusable sound track");
        return nullptr;
    }
    std::vector<float> samples;
    FramePtr frame(av().av_frame_alloc());
    PacketPtr packet(av().av_packet_alloc());
    // Interleaved floats from whichever sample layout the decoder gives.
    auto take = [&](const AVFrame& f) {
        const auto fmt = static_cast<AVSampleFormat>(f.format);
        const bool planar = av().av_sample_fmt_is_planar(fmt) != 0;
        const int n = f.nb_samples;
        const int ch = std::min(channels, f.ch_layout.nb_channels);
        if (ch < 1) return;
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) {
                // A frame with fewer channels than the codec announced repeats its last one, so
                // the output keeps the same number of values per sample: a mono frame in a stereo
                // track fills both sides.
                const int cc = std::min(c, ch - 1);
                // A planar channel has its own plane, indexed by i alone. Interleaved channels
                // share plane 0: in a stereo frame, sample 3 of channel 1 is at 3 * 2 + 1 = 7.
                const size_t at = planar ? static_cast<size_t>(i) : static_cast<size_t>(i * ch + cc);
                const uint8_t* plane = f.extended_data[planar ? cc : 0];
                float v = 0;
                // Maps a planar format to its packed twin, so each case serves both layouts.
                switch (av().av_get_packed_sample_fmt(fmt)) {
                case AV_SAMPLE_FMT_FLT:
                    v = reinterpret_cast<const float*>(plane)[at];
                    break;
                case AV_SAMPLE_FMT_DBL:
                    v = static_cast<float>(reinterpret_cast<const double*>(plane)[at]);
                    break;
                case AV_SAMPLE_FMT_S16:
                    // The divisor is 2 to the 15th: -32768 becomes -1.0 and 16384 becomes 0.5.
                    v = static_cast<float>(reinterpret_cast<const int16_t*>(plane)[at]) / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_S32:
                    // Divides as double, because a float's 24 significant bits would round the
                    // sample before it is scaled.
                    v = static_cast<float>(static_cast<double>(reinterpret_cast<const int32_t*>(plane)[at]) /
                                           2147483648.0);
                    break;
                case AV_SAMPLE_FMT_U8:
                    // Unsigned samples have silence at 128: 0 becomes -1.0 and 192 becomes 0.5.
                    v = (static_cast<float>(plane[at]) - 128.0f) / 128.0f;
                    break;
                // Any other format yields zeros, which keeps the track's length.
                default:
                    break;
                }
                samples.push_back(std::clamp(v, -1.0f, 1.0f));
            }
    };
    // Runs after each accepted packet, taking out every frame that is ready so the decoder has
    // room for the next.
    auto drain = [&] {
        while (av().avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            take(*frame);
            av().av_frame_unref(frame.get());
        }
    };
    while (av().av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream && av().avcodec_send_packet(codec.get(), packet.get()) >= 0)
            drain();
        av().av_packet_unref(packet.get());
    }
    // Flushes the decoder so the last frames it holds also reach samples.
    av().avcodec_send_packet(codec.get(), nullptr);
    drain();
    if (samples.empty()) return nullptr;
    return AudioClip::fromFloat(path_.filename().string(), std::move(samples), channels, rate);
}

} // namespace eng
