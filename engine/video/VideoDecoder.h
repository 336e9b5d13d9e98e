#pragma once
// Reads a video file with FFmpeg's libraries: pictures one at a time as RGBA rows,
// and the whole sound track at once (intro clips are a few seconds long).
// No FFmpeg type shows here, so users need none of its headers.
#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class VideoDecoder {
  public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    /// False, with error() saying why, when the file is missing, not a video or its
    /// picture stream has no decoder. Closes whatever was open before.
    bool open(const std::filesystem::path& path);
    void close();
    bool isOpen() const;
    const std::string& error() const { return error_; }

    int width() const;
    int height() const;
    /// Pictures per second as the file declares them (0 when it does not).
    double frameRate() const;
    /// Seconds, as the container declares them (0 when unknown).
    double duration() const;
    bool hasAudio() const;

    /// Decodes the next picture into `rgba` (width × height × 4 bytes, top row
    /// first) and its time in seconds. False at the end of the stream; a damaged
    /// stream also ends here, with error() set.
    bool nextFrame(std::vector<std::uint8_t>& rgba, double& seconds);

    /// The file's first sound track as a clip of float samples, or null when it has
    /// none or it cannot be decoded (logged). Reads the file again from the start.
    AudioClipPtr decodeAudio() const;

    /// Opens the decoding libraries on a helper thread (once), so the first open()
    /// finds them loaded instead of stalling a frame for them.
    static void loadLibrariesAhead();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path path_;
    std::string error_;
};

} // namespace eng
