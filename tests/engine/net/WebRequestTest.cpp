/*
 * Checks web requests against a small HTTP server that runs on its own thread in the test process.
 * A request moves forward as frames are stepped, so the tests alternate a step with a short sleep
 * until it is done, then read its result, code, text and headers. They cover redirects, awaiting
 * from a coroutine, each kind of failure, malformed addresses, dropped and aborted requests, and
 * the cap on body size. The server is shared by the suite, while the Runtime is reset around each
 * test.
 */
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using eng::WebRequest;
using Result = eng::WebRequest::Result;

namespace {

// Sent by /time and compared as is, so the header value must pass through unchanged.
constexpr const char* kDate = "Sun, 06 Nov 1994 08:49:37 GMT";

// A local web server on an ephemeral loopback port, for the whole suite.
class WebRequestTest : public ::testing::Test {
  protected:
    // Routes are registered before the server listens. Binding comes before the thread starts, so
    // the port is already known when a test builds an address.
    static void SetUpTestSuite() {
        server = new httplib::Server();
        server->Get("/time", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Date", kDate);
            res.set_content("ciao", "text/plain");
        });
        server->Get("/moved",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/time"); });
        // The 1.5 s delay is far longer than the 0.2 s limit used in the failure test, so that
        // request must time out.
        server->Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        // The body is 1024 bytes above the default cap, and set_content announces its full length.
        server->Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(WebRequest::maxBodyBytes + 1024, 'x'), "text/plain");
        });
        // 100 MB in chunks, without a length to refuse up front.
        server->Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            // The server calls this again and again with the number of bytes sent so far. 100 <<
            // 20 bytes in 64 KiB chunks makes 1600 writes if the client never stops.
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, 'x');
                if (offset >= (100u << 20)) {
                    sink.done();
                    return true;
                }
                endlessSent += chunk.size();
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // Gives error replies such as a 404 a known body, which a later test expects to read.
        server->set_error_handler(
            [](const httplib::Request&, httplib::Response& res) { res.set_content("niente", "text/plain"); });
        // curl keeps an idle link open after each reply; one reply per link lets
        // stop() return at once instead of waiting out the keep-alive.
        server->set_keep_alive_max_count(1);
        port = server->bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop() is called, so it needs its own thread.
        thread = new std::thread([] { server->listen_after_bind(); });
        // Waits up to about a second for the server to run, so that the first request is not sent
        // too early.
        for (int i = 0; i < 500 && !server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // stop() makes the listening call return. The thread must be joined before the server is
    // deleted, because it is still using it.
    static void TearDownTestSuite() {
        server->stop();
        thread->join();
        delete thread;
        delete server;
    }
    void SetUp() override { eng::Runtime::reset(); }
    void TearDown() override { eng::Runtime::reset(); }

    static std::string url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // Steps frames until the request is done; returns the frames it took.
    static int runUntilDone(const std::shared_ptr<WebRequest>& r, int maxFrames = 1000) {
        // The frame cap keeps a stuck request from hanging the suite. It can also end the loop
        // early, so callers check isDone() before they trust the result.
        int frames = 0;
        while (!r->isDone() && frames < maxFrames) {
            eng::Runtime::get().step(1.0 / 60.0);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }

    static inline httplib::Server* server = nullptr;
    static inline std::thread* thread = nullptr;
    static inline int port = 0;
    // Atomic because a server thread adds to it while the test thread reads it.
    static inline std::atomic<size_t> endlessSent{0};
};

// Port 0 lets the system pick a free port, and getsockname reads back which one it was. The socket
// is then closed, leaving a port number with no listener.
int closedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s); // never listened: connections are refused
    return ntohs(a.sin_port);
}

// Awaits a request in a coroutine and stores what it saw. The address is taken by value because
// the coroutine goes on after the caller's temporary string is gone.
struct Fetcher : eng::Component {
    std::string date;
    Result result = Result::InProgress;
    long frameDone = -1;
    eng::Task fetch(std::string u) {
        auto req = WebRequest::get(u);
        co_await req->wait();
        result = req->result();
        date = req->getResponseHeader("date");
        // Written last: once frameDone is no longer -1, the result and the date are already filled
        // in.
        frameDone = eng::Runtime::get().frameCount();
    }
};

} // namespace

TEST_F(WebRequestTest, CompletesOverFramesWithHeadersAndText) {
    auto req = WebRequest::get(url("/time"));
    EXPECT_FALSE(req->isDone()); // nothing happens until the frame polls it
    EXPECT_EQ(req->result(), Result::InProgress);
    const int frames = runUntilDone(req);
    ASSERT_TRUE(req->isDone());
    EXPECT_GE(frames, 1);
    EXPECT_EQ(req->result(), Result::Success);
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->text(), "ciao");
    EXPECT_TRUE(req->error().empty());
    for (const char* name : {"date", "Date", "DATE", "dAtE"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(req->getResponseHeader(name), kDate);
    }
    EXPECT_EQ(req->getResponseHeader("X-None"), "");
    // The start of a header name must not match the whole name.
    EXPECT_EQ(req->getResponseHeader("dat"), "");
    // A finished request must leave the system's list.
    EXPECT_EQ(eng::WebRequestSystem::get().inFlight(), 0);
}

TEST_F(WebRequestTest, RedirectsAreFollowedAndKeepOnlyTheLastHeaders) {
    auto req = WebRequest::get(url("/moved"));
    runUntilDone(req);
    EXPECT_EQ(req->result(), Result::Success);
    EXPECT_EQ(req->text(), "ciao");
    // The redirect reply carries a Location header and the final one does not, so a count above
    // zero would mean that headers of both replies were mixed.
    int locations = 0;
    for (auto& [k, v] : req->responseHeaders())
        locations += k == "Location";
    EXPECT_EQ(locations, 0);
}

TEST_F(WebRequestTest, AwaitedFromATask) {
    auto* go = eng::GameObject::create("net");
    auto* f = go->addComponent<Fetcher>();
    f->startCoroutine(f->fetch(url("/time")));
    for (int i = 0; i < 1000 && f->frameDone < 0; ++i) {
        eng::Runtime::get().step(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(f->result, Result::Success);
    EXPECT_EQ(f->date, kDate);
}

TEST_F(WebRequestTest, FailuresAreSortedByKind) {
    // The code is 0 when no reply arrived. /big still reports 200, because the status came in
    // before the body was refused.
    struct Case {
        std::string url;
        Result result;
        long code;
        double timeout;
    } cases[] = {
        {url("/missing"), Result::ProtocolError, 404, 10},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/", Result::ConnectionError, 0, 10},
        {url("/slow"), Result::ConnectionError, 0, 0.2},
        {url("/big"), Result::DataProcessingError, 200, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto req = WebRequest::get(c.url, c.timeout);
        runUntilDone(req);
        ASSERT_TRUE(req->isDone());
        EXPECT_EQ(req->result(), c.result) << eng::resultName(req->result()) << ": " << req->error();
        EXPECT_EQ(req->responseCode(), c.code);
        EXPECT_FALSE(req->error().empty());
    }
}

TEST_F(WebRequestTest, ProtocolErrorKeepsTheBody) {
    // A 404 counts as a failure, yet the text the server sent with it must stay readable.
    auto req = WebRequest::get(url("/missing"));
    runUntilDone(req);
    EXPECT_EQ(req->text(), "niente");
}

TEST_F(WebRequestTest, MalformedAddressesFailCleanly) {
    // Covers empty text, missing hosts, other schemes, a space in the host, an unclosed bracket
    // and a port above 65535. All must end as connection errors with a message, not throw or hang.
    for (std::string bad :
         {"", "not a url", "http://", "http:///x", "ftp://127.0.0.1/x", "file:///etc/passwd",
          "http://exa mple.com/", "http://[::1", "http://127.0.0.1:99999/"}) {
        SCOPED_TRACE(bad);
        auto req = WebRequest::get(bad);
        runUntilDone(req, 200);
        ASSERT_TRUE(req->isDone());
        EXPECT_EQ(req->result(), Result::ConnectionError);
        EXPECT_EQ(req->responseCode(), 0);
        EXPECT_FALSE(req->error().empty());
        EXPECT_TRUE(req->text().empty());
    }
}

TEST_F(WebRequestTest, DroppedAndAbortedRequestsAreSafe) {
    // A request nobody holds still runs to the end inside the system.
    WebRequest::get(url("/time"));
    // The request is counted as soon as it is created, before any frame has run.
    EXPECT_EQ(eng::WebRequestSystem::get().inFlight(), 1);
    for (int i = 0; i < 1000 && eng::WebRequestSystem::get().inFlight() > 0; ++i) {
        eng::Runtime::get().step(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(eng::WebRequestSystem::get().inFlight(), 0);

    auto req = WebRequest::get(url("/slow"));
    // One step gets the request under way, so abort() acts on a running transfer.
    eng::Runtime::get().step(1.0 / 60.0);
    req->abort();
    EXPECT_TRUE(req->isDone());
    EXPECT_EQ(req->result(), Result::ConnectionError);
    EXPECT_EQ(eng::WebRequestSystem::get().inFlight(), 0);
    // A step after the abort shows that the system copes with the request being gone.
    eng::Runtime::get().step(1.0 / 60.0);
}

TEST_F(WebRequestTest, AHugeReplyIsCutOffAtTheCallersCap) {
    // /big announces its length and /endless does not, so the cap must hold both for a known size
    // and while bytes are arriving.
    for (const char* path : {"/endless", "/big"}) {
        SCOPED_TRACE(path);
        endlessSent = 0;
        auto req = WebRequest::get(url(path), 10, 256 * 1024);
        runUntilDone(req, 3000);
        ASSERT_TRUE(req->isDone());
        EXPECT_EQ(req->result(), Result::DataProcessingError) << req->error();
        EXPECT_EQ(req->error(), "Reply body too large");
        EXPECT_LE(req->text().size(), 256u * 1024);
    }
    // The download stopped: the server was not made to send its 100 MB.
    EXPECT_LT(endlessSent.load(), size_t{16} << 20);
}
