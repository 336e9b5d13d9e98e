#pragma once
// Loads a local picture (PNG or JPG) into an RGBA8 Texture, from a plain path or a
// "file://" URL. Failures carry a request-style result kind so the caller can
// report them like any web request.
//
//   auto req = eng::TextureLoader::request("file:///home/me/photo.jpg");
//   co_await req->wait();
//   if (req->isOk()) show(req->texture());
#include "engine/net/WebRequest.h"
#include "engine/render/Texture.h"
#include "engine/scene/Task.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct TextureLoad {
    WebRequest::Result result = WebRequest::Result::InProgress;
    long responseCode = 0; ///< always 0: files have no status
    std::string error;     ///< empty after a success
    Texture texture;       ///< rows from the top; empty on failure
    bool ok() const { return result == WebRequest::Result::Success; }
};

class TextureRequest {
  public:
    bool isDone() const { return state_->done.load(std::memory_order_acquire); }
    bool isOk() const { return isDone() && state_->load.ok(); }
    /// Valid once isDone().
    const TextureLoad& load() const { return state_->load; }
    const Texture& texture() const { return state_->load.texture; }
    detail::WaitAwaiter wait() const;

    // internal
    struct State {
        std::atomic<bool> done{false};
        TextureLoad load;
    };
    explicit TextureRequest(std::shared_ptr<State> s) : state_(std::move(s)) {}

  private:
    std::shared_ptr<State> state_;
};

class TextureLoader {
  public:
    static constexpr int kMaxSide = 8192;
    static constexpr size_t kMaxFileBytes = 64u << 20;

    /// Reads and decodes now, on the calling thread.
    static TextureLoad load(std::string_view pathOrUrl);
    /// Reads and decodes on a worker thread, so a large photo does not stall frames.
    static std::shared_ptr<TextureRequest> request(std::string pathOrUrl);
    /// The file path of a "file://" URL or a plain path; empty for other URLs.
    static std::string localPath(std::string_view pathOrUrl);
};

} // namespace eng
