#pragma once
// Where the network component meets the platform: whether the internet is
// reachable, web requests, the device's own clock, and the file picker with
// its storage permission. The scene builder hands the real one to
// InternetHandler; tests hand in their own or the null one, which has no
// network at all (unreachable, every request fails, the picker is refused).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/core/DateText.h"
#include "game/online/FilePicker.h"

class NetworkService {
  public:
    /// A GET in flight, polled once per frame.
    class Reply {
      public:
        virtual ~Reply() = default;
        virtual bool isDone() const = 0;
        /// Valid once done: a complete reply with a success status.
        virtual bool succeeded() const = 0;
        /// A reply header, the name compared without regard to case; empty when absent.
        virtual std::string header(std::string_view name) const = 0;
        /// The reply body (empty after a failure).
        virtual std::string text() const = 0;
    };

    /// Bounds of one request: the whole transfer in seconds, and the body in bytes
    /// (a longer body fails the request and stops its download).
    struct Limits {
        double timeoutSeconds = 10;
        std::size_t maxBodyBytes = 1u << 20;
    };

    enum class StoragePermission { Granted, ShouldAsk, Denied };

    virtual ~NetworkService() = default;

    virtual bool internetReachable() = 0;
    /// Starts a GET of `url`; never null.
    virtual std::shared_ptr<Reply> get(const std::string& url, const Limits& limits) = 0;
    /// The device's clock, local time (the player can set it).
    virtual LocalDateTime deviceTime() = 0;

    virtual StoragePermission storagePermission() = 0;
    /// Asks the player for the permission; the predicate tells when they answered.
    virtual std::function<bool()> requestStoragePermission() = 0;
    /// Opens the file picker; never null.
    virtual std::shared_ptr<const FilePicker::Result> openFilePicker(const FilePicker::Options& options) = 0;
};

/// The engine's network layer, the system clock and the game's own file picker.
/// `reachable` is the net.reachable setting: "auto" reads the routing tables, "yes"/"no" force it.
std::shared_ptr<NetworkService> MakeRealNetworkService(const std::string& reachable = "auto");
/// No network: unreachable, requests fail at once, storage refused, picker cancelled;
/// the device clock is the system's.
std::shared_ptr<NetworkService> MakeNullNetworkService();
