#pragma once
// Drives every web request in flight: once per frame, before the frame's updates,
// it lets curl move data and completes the requests that finished.
#include "engine/scene/Runtime.h"

#include <memory>
#include <vector>

namespace eng {

class WebRequest;

class WebRequestSystem : public System {
  public:
    static WebRequestSystem& get();

    void input() override { poll(); }
    /// Moves every transfer on without waiting; callable outside the frame loop too.
    void poll();
    int inFlight() const { return static_cast<int>(active_.size()); }

    // internal: used by WebRequest
    void* multi();
    void add(std::shared_ptr<WebRequest> r);
    void remove(WebRequest* r);

  private:
    WebRequestSystem();
    ~WebRequestSystem() override;
    void* multi_ = nullptr; // CURLM*
    std::vector<std::shared_ptr<WebRequest>> active_;
};

} // namespace eng
