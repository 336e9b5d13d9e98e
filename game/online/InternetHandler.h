#pragma once
// The network component. Here: the market's refresh clock, which takes the
// current time from the "date" header of a web server's reply (so moving the
// device's clock does not move the market) and then counts it forward one
// second per check. Its other web requests (version page, banned players,
// pictures) come later.
//
// All times are local wall-clock times (LocalDateTime). The clock's sums are
// done on the wall clock, as the record stores it: a summer-time change does
// not add or remove an hour from a running countdown.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "game/core/DateText.h"

class MessageHandler;

class InternetHandler : public eng::Component {
  public:
    /// The one network component; a second one destroys its own object.
    static eng::Ref<InternetHandler> SINGLETON;

    LocalDateTime lastDateShopRefreshed = kNullDateTime; ///< last market refresh, local time
    LocalDateTime nullDateTime = kNullDateTime;          ///< stands for "no time"
    LocalDateTime networkTime = kNullDateTime;           ///< the clock; nullDateTime while unknown

  private:
    bool Inizialised = false;
    float latestVersion = 0; // latest game version from the version page; 0 until known

  public:
    std::string responseIfShopRefreshed; ///< the text that means "refresh now"; set at start
    eng::Ref<MessageHandler> screenSpaceMessageHandler;

    // Scene values from data/config.json (net.timeServer, net.versionPage).
    std::string timeServer = "http://127.0.0.1:8080/";
    std::string versionPage = "http://127.0.0.1:8080/version.txt";

    void awake() override;
    void start() override;
    void onDestroy() override;

    /// Stores the last refresh instant and lets the clock run.
    void Inizialize(const LocalDateTime& lastDateShopRefreshed);
    bool IsInizialised() const { return Inizialised; }

    /// One step of the clock and the text for the market screen: the waiting
    /// texts while the time is unknown (and a new time request), the countdown
    /// (advancing the clock by a second), or responseIfShopRefreshed when due.
    std::string GetRemainingTimeForShopRefresh();

    /// Fetches the time server's "date" header into networkTime; leaves it
    /// unknown when the request fails or the header is unusable.
    eng::Task GetInternetTime();

    /// "JAN" -> 1 ... "DEC" -> 12 (exact upper-case match); -1 otherwise.
    static std::int32_t FromMonthToNumber(std::string_view month);
    /// An RFC 1123 date ("Sun, 06 Nov 1994 08:49:37 GMT") as local time; nullopt when unusable.
    static std::optional<LocalDateTime> ParseDateHeader(std::string_view header);
    /// t moved by seconds on the wall clock (no time-zone rules involved).
    static LocalDateTime AddWallSeconds(const LocalDateTime& t, std::int64_t seconds);
    /// a - b in wall-clock seconds.
    static std::int64_t WallSecondsBetween(const LocalDateTime& a, const LocalDateTime& b);

    /// A time request in flight: polled once per frame until done.
    struct TimeRequest {
        std::function<bool()> done;
        /// The reply's "date" header (name matched without regard to case); nullopt on failure.
        std::function<std::optional<std::string>()> dateHeader;
    };
    /// Where the clock meets the network layer. Defaults: reachable, and every
    /// request fails at once (no network layer wired). The scene and tests set them.
    struct Links {
        std::function<bool()> internetReachable;
        std::function<TimeRequest(const std::string& url)> startTimeRequest;
    };
    static Links links;
    static void ResetLinks() { links = Links{}; }
};
