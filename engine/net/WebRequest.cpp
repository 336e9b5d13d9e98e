/*
 * Runs HTTP GET requests through one shared curl multi handle without blocking the caller. get
 * checks the URL, prepares a curl handle and passes the request to the system, whose active_ list
 * co-owns it while the transfer runs. Each poll advances the transfers: curl hands arriving data
 * to the callbacks in Access, completed turns curl's outcome into a result, and finish records it
 * and leaves the list. Nothing here takes a lock, so get, abort and poll belong on one thread.
 */
#include "engine/net/WebRequest.h"

#include "engine/net/WebRequestSystem.h"
#include "engine/scene/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace eng {

// Nested in WebRequest so that these static functions, which curl can call as plain C callbacks,
// reach its private members. self is the request pointer that get registered.
struct WebRequest::Access {
    static size_t onBody(char* data, size_t size, size_t n, void* self) {
        auto* r = static_cast<WebRequest*>(self);
        const size_t bytes = size * n;
        // Returning less than given makes curl stop with CURLE_WRITE_ERROR.
        if (r->body_.size() + bytes > r->maxBody_) {
            // Lets completed tell this deliberate stop from any other write error.
            r->tooLarge_ = true;
            return 0;
        }
        r->body_.append(data, bytes);
        return bytes;
    }
    // Receives one header line per call, not null-terminated. Every path returns the full size,
    // even for ignored lines, because a smaller count would make curl abort the transfer.
    static size_t onHeader(char* data, size_t size, size_t n, void* self) {
        auto* r = static_cast<WebRequest*>(self);
        std::string_view line(data, size * n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        // Each reply of a redirect chain (or a 100 Continue) starts with a status line.
        if (line.starts_with("HTTP/")) {
            r->headers_.clear();
            return size * n;
        }
        const size_t colon = line.find(':');
        // The blank line that ends the headers has no colon and is dropped here, as is a line with
        // an empty name.
        if (colon == std::string_view::npos || colon == 0) return size * n;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        // Headers beyond 256 are dropped without failing the request.
        if (r->headers_.size() < 256)
            r->headers_.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        return size * n;
    }
    static void completed(WebRequest& r, CURLcode code) {
        long status = 0;
        // Stays 0 when no reply arrived, for example after a failed connection.
        curl_easy_getinfo(static_cast<CURL*>(r.easy_), CURLINFO_RESPONSE_CODE, &status);
        r.code_ = status;
        if (code == CURLE_OK) {
            // curl reports a 404 as a completed transfer, so the status decides here; the body and
            // headers received stay readable. The "HTTP/1.1" prefix is fixed text, not the
            // protocol actually used.
            if (status >= 400)
                r.finish(Result::ProtocolError, "HTTP/1.1 " + std::to_string(status));
            else
                r.finish(Result::Success, {});
            return;
        }
        // curl's own buffer is more specific but may be empty, in which case the generic text for
        // the code is used.
        std::string why = r.curlError_[0] ? r.curlError_ : curl_easy_strerror(code);
        switch (code) {
        case CURLE_WRITE_ERROR:
            r.finish(Result::DataProcessingError, r.tooLarge_ ? "Reply body too large" : std::move(why));
            break;
        case CURLE_FILESIZE_EXCEEDED: // the declared length is over the cap: not even started
            r.finish(Result::DataProcessingError, "Reply body too large");
            break;
        case CURLE_BAD_CONTENT_ENCODING:
            r.finish(Result::DataProcessingError, std::move(why));
            break;
        case CURLE_OPERATION_TIMEDOUT:
            r.finish(Result::ConnectionError, "Request timeout");
            break;
        default:
            r.finish(Result::ConnectionError, std::move(why));
            break;
        }
    }
};

namespace {
// The size test also protects std::equal, which would otherwise run past a shorter b. The casts
// matter because tolower is undefined for negative char values.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Only plain web addresses; anything else would let a configured URL reach files or other protocols.
bool plausibleUrl(const std::string& url) {
    if (url.size() > 8192) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    std::string lower(url.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const bool http = lower.starts_with("http://"), https = lower.starts_with("https://");
    const size_t hostStart = http ? 7 : https ? 8 : 0;
    return hostStart > 0 && url.size() > hostStart && url[hostStart] != '/' && url[hostStart] != ':';
}
} // namespace

const char* resultName(WebRequest::Result r) {
    switch (r) {
    case WebRequest::Result::InProgress:
        return "InProgress";
    case WebRequest::Result::Success:
        return "Success";
    case WebRequest::Result::ConnectionError:
        return "ConnectionError";
    case WebRequest::Result::ProtocolError:
        return "ProtocolError";
    case WebRequest::Result::DataProcessingError:
        return "DataProcessingError";
    }
    return "?";
}

// The caller gets a request object in every case; one that could not start comes back already
// finished with its error.
std::shared_ptr<WebRequest> WebRequest::get(const std::string& url, double timeoutSeconds, size_t maxBody) {
    std::shared_ptr<WebRequest> r(new WebRequest());
    r->url_ = url;
    // A caller can lower the cap but not raise it above maxBodyBytes.
    r->maxBody_ = std::min(maxBody, maxBodyBytes);
    if (!plausibleUrl(url)) {
        r->finish(Result::ConnectionError, "Malformed URL");
        return r;
    }
    CURL* e = curl_easy_init();
    WebRequestSystem& sys = WebRequestSystem::get();
    if (!e || !sys.multi()) {
        // easy_ is not set yet, so the handle is freed by hand, and finish then has no transfer to
        // remove.
        if (e) curl_easy_cleanup(e);
        r->finish(Result::ConnectionError, "Network layer unavailable");
        return r;
    }
    r->easy_ = e;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Stops curl from using signals for its timeouts, which do not mix well with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // whatever curl can decode
    // Zero means no overall limit, though connecting is still held to 15 s. A timeout of 2.5 gives
    // 2500 ms for both, and 30 gives 30000 ms overall with 15000 ms to connect.
    const long ms = timeoutSeconds > 0 ? static_cast<long>(timeoutSeconds * 1000.0) : 0L;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms > 0 ? std::min(ms, 15000L) : 15000L);
    // This works on the length the server declares; onBody counts the decoded bytes and so covers
    // replies with no declared length or that grow when unpacked.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBody_));
    // curl keeps this pointer, so the buffer must live as long as the handle; as a member of the
    // request it does.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->curlError_);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Access::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Access::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r.get());
    // poll uses this to get from a finished curl handle back to its request.
    curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
    sys.add(r);
    return r;
}

WebRequest::~WebRequest() {
    // The system holds every request in flight, so a live transfer never gets here.
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
}

// The first outcome stands, so aborting a finished request changes nothing. Result and error are
// stored before the removal, since that may destroy this object.
void WebRequest::finish(Result r, std::string error) {
    if (isDone()) return;
    result_ = r;
    error_ = std::move(error);
    if (easy_) {
        WebRequestSystem::get().remove(this); // may drop the last owner: touch nothing after
    }
}

// With repeated headers the first one wins, and an absent header gives an empty string.
std::string WebRequest::getResponseHeader(std::string_view name) const {
    for (const auto& [k, v] : headers_)
        if (sameIgnoringCase(k, name)) return v;
    return {};
}

detail::WaitAwaiter WebRequest::wait() {
    // The waiting condition co-owns the request, so a caller may drop its own pointer while
    // awaiting it.
    auto self = shared_from_this();
    return until([self] { return self->isDone(); });
}

void WebRequest::abort() {
    finish(Result::ConnectionError, "Aborted");
}

// --- the system ---

WebRequestSystem& WebRequestSystem::get() {
    // Never destroyed: requests may outlive any static order at exit.
    static WebRequestSystem* sys = new WebRequestSystem();
    return *sys;
}

WebRequestSystem::WebRequestSystem() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        logError("WebRequest: curl did not start");
        // Returning here leaves no multi handle, which get reports as an unavailable network layer
        // and poll treats as nothing to do.
        return;
    }
    multi_ = curl_multi_init();
}

WebRequestSystem::~WebRequestSystem() {
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void* WebRequestSystem::multi() {
    return multi_;
}

void WebRequestSystem::add(std::shared_ptr<WebRequest> r) {
    // Runtime::reset drops systems; joining again each time keeps requests moving.
    Runtime::get().addSystem(this, -100);
    // Only registers the transfer; it moves forward when poll next runs.
    curl_multi_add_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(r->easy_));
    active_.push_back(std::move(r));
}

void WebRequestSystem::remove(WebRequest* r) {
    // curl wants the handle out of the multi before it is cleaned up, and dropping the last owner
    // below does that cleanup in the destructor.
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(r->easy_));
    auto it = std::find_if(active_.begin(), active_.end(), [r](auto& p) { return p.get() == r; });
    if (it == active_.end()) return;
    std::shared_ptr<WebRequest> keep = std::move(*it); // dies after this call, not inside erase
    active_.erase(it);
}

// Does whatever work is ready and returns, so it must be called repeatedly for transfers to
// progress.
void WebRequestSystem::poll() {
    if (!multi_ || active_.empty()) return;
    CURLM* m = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(m, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        WebRequest* r = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
        if (!r) continue;
        // Keep it alive through completion even if the caller has let go.
        auto it = std::find_if(active_.begin(), active_.end(), [r](auto& p) { return p.get() == r; });
        if (it == active_.end()) continue;
        std::shared_ptr<WebRequest> keep = *it;
        // The result code is passed by value because removing the handle, which finish does,
        // invalidates msg.
        WebRequest::Access::completed(*r, msg->data.result);
    }
}

} // namespace eng
