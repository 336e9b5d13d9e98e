#pragma once
// HTTP GET without blocking the frame: curl's multi interface, driven once per
// frame by WebRequestSystem (it registers itself with the runtime on the first
// request).
//
//   auto req = eng::WebRequest::get("http://time.example/");
//   co_await req->wait();                       // inside an eng::Task
//   if (req->result() == eng::WebRequest::Result::Success)
//       use(req->getResponseHeader("date"));
//
// Only http and https are fetched (redirects too, at most 5). A reply body is
// capped (maxBodyBytes unless the caller asks for less); a larger one stops its
// download and fails as a data processing error.
#include "engine/scene/Task.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class WebRequest : public std::enable_shared_from_this<WebRequest> {
  public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

    static constexpr double kDefaultTimeout = 30.0;
    static constexpr size_t maxBodyBytes = 16u << 20;

    /// Starts a GET. The request keeps running while the returned handle lives or
    /// until it finishes, whichever is later. `timeoutSeconds` bounds the whole
    /// transfer (0 or less: no bound beyond a 15 s connect limit).
    static std::shared_ptr<WebRequest> get(const std::string& url, double timeoutSeconds = kDefaultTimeout,
                                           size_t maxBody = maxBodyBytes);

    const std::string& url() const { return url_; }
    bool isDone() const { return result_ != Result::InProgress; }
    Result result() const { return result_; }
    /// The HTTP status code; 0 when no reply came.
    long responseCode() const { return code_; }
    /// The reply body (also for error statuses).
    const std::string& text() const { return body_; }
    /// Why it failed; empty after a success.
    const std::string& error() const { return error_; }
    /// The value of a reply header, names compared without regard to case; empty when absent.
    std::string getResponseHeader(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& responseHeaders() const { return headers_; }

    /// Resumes the awaiting task on the first frame the request is done.
    detail::WaitAwaiter wait();
    /// Stops the transfer; the request ends as a connection error "Aborted".
    void abort();

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // internal: used by WebRequestSystem and curl callbacks
    struct Access;

  private:
    friend class WebRequestSystem;
    WebRequest() = default;
    void finish(Result r, std::string error);

    std::string url_;
    void* easy_ = nullptr; // CURL*
    Result result_ = Result::InProgress;
    long code_ = 0;
    std::string body_, error_;
    std::vector<std::pair<std::string, std::string>> headers_;
    char curlError_[256] = {};
    bool tooLarge_ = false;
    size_t maxBody_ = maxBodyBytes;
};

/// The name of a result kind as the game shows it ("ConnectionError", ...).
const char* resultName(WebRequest::Result r);

} // namespace eng
