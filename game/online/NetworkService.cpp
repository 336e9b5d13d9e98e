/*
 * Supplies two versions of the network service: one backed by the engine and one that acts as a
 * device with no connection. Callers get a reply or result object at once and poll it until it is
 * done. The offline version hands out objects that are finished from the start, so the same
 * polling code ends without waiting.
 */
#include "game/online/NetworkService.h"

#include <ctime>

#include "engine/net/Network.h"
#include "engine/net/WebRequest.h"

namespace {

class EngineReply final : public NetworkService::Reply {
  public:
    explicit EngineReply(std::shared_ptr<eng::WebRequest> r) : request(std::move(r)) {}
    bool isDone() const override { return request->isDone(); }
    bool succeeded() const override { return request->result() == eng::WebRequest::Result::Success; }
    std::string header(std::string_view name) const override { return request->getResponseHeader(name); }
    // The body of a request that is unfinished or failed is withheld as empty text, so callers
    // cannot parse it as a real page. Headers are passed on without that check.
    std::string text() const override { return succeeded() ? request->text() : std::string(); }

  private:
    std::shared_ptr<eng::WebRequest> request;
};

// Done but not succeeded from the first poll, so a waiting caller goes straight to its failure
// path.
class FailedReply final : public NetworkService::Reply {
  public:
    bool isDone() const override { return true; }
    bool succeeded() const override { return false; }
    std::string header(std::string_view) const override { return {}; }
    std::string text() const override { return {}; }
};

LocalDateTime SystemLocalTime() {
    return FromSeconds(static_cast<std::int64_t>(std::time(nullptr)));
}

class RealNetworkService final : public NetworkService {
  public:
    explicit RealNetworkService(const std::string& reachable) {
        // The override is set on the engine's network class, not on this object, so it also
        // affects other code that asks the engine about reachability.
        eng::Network::setReachabilityOverride(reachable);
    }
    bool internetReachable() override { return eng::Network::internetReachable(); }
    std::shared_ptr<Reply> get(const std::string& url, const Limits& limits) override {
        return std::make_shared<EngineReply>(
            eng::WebRequest::get(url, limits.timeoutSeconds, limits.maxBodyBytes));
    }
    LocalDateTime deviceTime() override { return SystemLocalTime(); }
    // On the desktop the game reads files with the player's own rights: there
    // is no storage permission to ask for.
    StoragePermission storagePermission() override { return StoragePermission::Granted; }
    std::function<bool()> requestStoragePermission() override {
        return [] { return true; };
    }
    std::shared_ptr<const FilePicker::Result> openFilePicker(const FilePicker::Options& options) override {
        return FilePicker::Show(options)->Outcome();
    }
};

class NullNetworkService final : public NetworkService {
  public:
    bool internetReachable() override { return false; }
    std::shared_ptr<Reply> get(const std::string&, const Limits&) override {
        return std::make_shared<FailedReply>();
    }
    LocalDateTime deviceTime() override { return SystemLocalTime(); }
    StoragePermission storagePermission() override { return StoragePermission::Denied; }
    // True says only that the request is over: storagePermission still answers Denied afterwards,
    // so callers must check it again.
    std::function<bool()> requestStoragePermission() override {
        return [] { return true; };
    }
    std::shared_ptr<const FilePicker::Result> openFilePicker(const FilePicker::Options&) override {
        auto cancelled = std::make_shared<FilePicker::Result>();
        // Marked done with nothing else filled in, so a caller waiting for the picker goes on at
        // once with no file chosen.
        cancelled->done = true;
        return cancelled;
    }
};

} // namespace

std::shared_ptr<NetworkService> MakeRealNetworkService(const std::string& reachable) {
    return std::make_shared<RealNetworkService>(reachable);
}

std::shared_ptr<NetworkService> MakeNullNetworkService() {
    return std::make_shared<NullNetworkService>();
}
