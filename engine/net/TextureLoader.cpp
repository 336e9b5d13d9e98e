#include "engine/net/TextureLoader.h"

#include "engine/scene/Log.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace eng {

namespace {

using Result = WebRequest::Result;

TextureLoad fail(Result r, std::string why) {
    TextureLoad t;
    t.result = r;
    t.error = std::move(why);
    logWarning("TextureLoader: ", t.error);
    return t;
}

bool isPng(const std::string& d) {
    return d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}
// The length is tested first so that memcmp does not read past the end of a tiny file.
bool isJpg(const std::string& d) {
    return d.size() >= 3 && std::memcmp(d.data(), "\xff\xd8\xff", 3) == 0;
}

} // namespace

std::string TextureLoader::localPath(std::string_view s) {
    if (s.starts_with("file://")) {
        s.remove_prefix(7);
        if (s.starts_with("localhost/")) s.remove_prefix(9);
        return std::string(s);
    }
    if (s.find("://") != std::string_view::npos) return {};
    return std::string(s);
}

TextureLoad TextureLoader::load(std::string_view pathOrUrl) {
    const std::string path = localPath(pathOrUrl);
    if (path.empty()) {
        if (pathOrUrl.empty()) return fail(Result::ConnectionError, "No picture path given");
        return fail(Result::ConnectionError, "Only local pictures can be loaded: " + std::string(pathOrUrl));
    }
    std::error_code ec;
    // With an error code this does not throw; a failed query counts as not existing in the next
    // test.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        return fail(Result::ConnectionError, "Picture file not found: " + path);
    if (!std::filesystem::is_regular_file(status))
        return fail(Result::ConnectionError, "Not a file: " + path);
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail(Result::ConnectionError, "Cannot read " + path + ": " + ec.message());
    // The cap of 64 MiB also keeps the later cast of the length to int in range.
    if (size > kMaxFileBytes) return fail(Result::DataProcessingError, "Picture file too large: " + path);

    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(Result::ConnectionError, "Cannot read " + path + ": " + std::strerror(errno));
    std::string data(static_cast<size_t>(size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(size));
    // Catches a file that shrank after its size was taken.
    if (in.gcount() != static_cast<std::streamsize>(size))
        return fail(Result::ConnectionError, "Cannot read " + path + ": cut short");

    // stb_image can decode further formats, so the signature test is what limits input to these
    // two.
    if (!isPng(data) && !isJpg(data))
        return fail(Result::DataProcessingError, "Not a PNG or JPG picture: " + path);
    const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    const int len = static_cast<int>(data.size());
    int w = 0, h = 0, comp = 0;
    // Check the size before decoding: a tiny file may claim a huge picture.
    if (!stbi_info_from_memory(bytes, len, &w, &h, &comp))
        return fail(Result::DataProcessingError, "Damaged picture " + path + ": " + stbi_failure_reason());
    // At the limit of 8192 by 8192 the decoded picture takes 256 MiB.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return fail(Result::DataProcessingError, "Picture too large: " + path + " (" + std::to_string(w) +
                                                     " x " + std::to_string(h) + ")");
    // The final 4 asks for four channels whatever the file holds; comp still reports the file's
    // own count.
    stbi_uc* px = stbi_load_from_memory(bytes, len, &w, &h, &comp, 4);
    if (!px)
        return fail(Result::DataProcessingError, "Damaged picture " + path + ": " + stbi_failure_reason());

    TextureLoad t;
    t.result = Result::Success;
    t.texture.resize(w, h);
    std::copy(px, px + t.texture.pixels().size(), t.texture.pixels().begin());
    stbi_image_free(px);
    return t;
}

std::shared_ptr<TextureRequest> TextureLoader::request(std::string pathOrUrl) {
    auto state = std::make_shared<TextureRequest::State>();
    auto req = std::make_shared<TextureRequest>(state);
    // The worker owns its share of the state, so dropping the request early is safe.
    std::thread([state, url = std::move(pathOrUrl)] {
        state->load = load(url);
        // The release store comes after the result is written and pairs with the acquire load in
        // isDone, so a reader who sees true also sees the whole result.
        state->done.store(true, std::memory_order_release);
    }).detach();
    return req;
}

detail::WaitAwaiter TextureRequest::wait() const {
    // The wait holds the state itself rather than this, so it still works if the request object is
    // dropped meanwhile.
    auto s = state_;
    return until([s] { return s->done.load(std::memory_order_acquire); });
}

} // namespace eng
