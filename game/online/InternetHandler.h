#pragma once
// The network component: the market's refresh clock, which takes the current
// time from the "date" header of a web server's reply (so moving the device's
// clock does not move the market) and then counts it forward one second per
// check; the version page (latest version and banned players); and the
// computer's background picture, from a saved path or the file picker.
//
// Where no server answers, the `Auto` clock counts from the device's clock so
// an offline player still gets a market. A server never gets a second request
// while one is in flight, and a date outside 2001..2200 is no date; a last
// refresh more than a period ahead of now (a bad date stored earlier) is due.
//
// The version page carries its pieces between U+24E5 markers:
//   <ignored> ⓥ 1.6 ⓥ Banned:abc;def ⓥ <ignored>
// A version is read as a decimal number with "." as separator: the first two
// groups of digits count, so the build's "0.1.0" reads as 0.1 and "1.6" as 1.6.
//
// All times are local wall-clock times (LocalDateTime). The clock's sums are
// done on the wall clock, as the record stores it: a summer-time change does
// not add or remove an hour from a running countdown.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"
#include "game/core/DateText.h"
#include "game/core/GameVersion.h"
#include "game/online/FilePicker.h"
#include "game/online/NetworkService.h"

class MessageHandler;

class InternetHandler : public eng::Component {
  public:
    /// The one network component; a second one destroys its own object.
    static eng::Ref<InternetHandler> SINGLETON;

    LocalDateTime lastDateShopRefreshed = kNullDateTime; ///< last market refresh, local time
    /// The market's refresh period; the market hands it in before each check (0: due at once).
    std::int32_t shopRefreshTimeInMinutes = 0;
    LocalDateTime nullDateTime = kNullDateTime; ///< stands for "no time"
    LocalDateTime networkTime = kNullDateTime;  ///< the clock; nullDateTime while unknown

  private:
    bool Inizialised = false;
    float latestVersion = 0; // latest game version from the version page; 0 until known

  public:
    std::string responseIfShopRefreshed; ///< the text that means "refresh now"; set at start
    eng::Ref<MessageHandler> screenSpaceMessageHandler;

    // Scene values from data/config.json, read at creation.
    /// net.timeServer: the time servers, tried in turn until one gives a date.
    std::vector<std::string> timeServers;
    /// net.versionPage
    std::string versionPage;
    /// net.clock: `Network` waits for a server however long it takes; `Auto`
    /// counts from the device's clock while offline or after
    /// secondsBeforeDeviceClock of waiting, never earlier than the last refresh.
    enum class ClockMode { Auto, Network };
    ClockMode clockMode = ClockMode::Auto;
    std::int32_t secondsBeforeDeviceClock = 15;
    /// Bounds of one time request (only the headers matter) and of one version-page request.
    NetworkService::Limits timeRequestLimits{10, 1u << 20}; // a home page is the usual time server
    NetworkService::Limits pageRequestLimits{10, 1u << 20};

    /// Where the clock's current time came from.
    enum class ClockSource { Unknown, Network, Device };
    /// Unknown while networkTime is the null date.
    ClockSource CurrentClockSource() const;
    /// The market screen's line: the clock's text, and which clock it counts on.
    std::string RefreshInfoForScreen(const std::string& clockText) const;

    /// This build's version text, compared with the page's latest version.
    std::string gameVersion = game_version::kVersion;

    /// A picture loaded for the computer's background, named after its file.
    struct Picture {
        std::string name;
        std::shared_ptr<eng::Texture> texture;
    };
    /// Result of a picture load: the picture or none, and an error text or none.
    eng::Event<std::shared_ptr<const Picture>, std::optional<std::string>> OnTextureGot;
    /// The banned players' identifiers from the version page.
    eng::Event<const std::vector<std::string>&> OnBannedPlayerGot;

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

    /// Takes the message panel on the reward wheel's object as the screen-space panel.
    void GetScreenSpaceMessageHandler();
    /// Reads the latest version from the version page and tells the player when it is newer.
    eng::Task GetGameVersion();
    /// Reads the banned players from the version page and raises OnBannedPlayerGot.
    eng::Task GetBannedPlayers();
    /// Loads a picture for the computer's background: `path` empty opens the file
    /// picker; `savePath` stores the path in the record. Ends in OnTextureGot.
    eng::Task GetTexture(std::string path, bool savePath);
    /// Tells the player the game may not browse their folders.
    void NotifyUserAboutError();

    /// The page split at every U+24E5 marker.
    static std::vector<std::string> SplitAtMarker(std::string_view page);
    /// A version text as a number (see the top of this file); nullopt when it is none.
    static std::optional<float> ReadVersionNumber(std::string_view text);
    /// The banned identifiers of a version page; nullopt when the page lacks its markers or ":".
    static std::optional<std::vector<std::string>> BannedPlayersFromPage(std::string_view page);

    /// "JAN" -> 1 ... "DEC" -> 12 (exact upper-case match); -1 otherwise.
    static std::int32_t FromMonthToNumber(std::string_view month);
    /// An RFC 1123 date ("Sun, 06 Nov 1994 08:49:37 GMT") as local time; nullopt when unusable.
    static std::optional<LocalDateTime> ParseDateHeader(std::string_view header);
    /// t moved by seconds on the wall clock (no time-zone rules involved).
    static LocalDateTime AddWallSeconds(const LocalDateTime& t, std::int64_t seconds);
    /// a - b in wall-clock seconds.
    static std::int64_t WallSecondsBetween(const LocalDateTime& a, const LocalDateTime& b);

    using StoragePermission = NetworkService::StoragePermission;

    /// Hands in the platform (the scene builder's real one, or a test's).
    void UseNetwork(std::shared_ptr<NetworkService> service);
    NetworkService& Network();
    /// Whether the device can reach the internet, through the network service.
    bool InternetReachable() { return Network().internetReachable(); }
    /// Whether a time request, or a version-page request, is in flight (at most one of each).
    bool TimeRequestInFlight() const { return !timeTask.expired(); }
    bool VersionRequestInFlight() const { return !versionTask.expired(); }

  private:
    StoragePermission CheckStoragePermission();
    void RaiseTextureGot(std::shared_ptr<const Picture> picture, std::optional<std::string> error);

  private:
    /// Sets networkTime from the device's clock (see ClockMode::Auto).
    void TakeDeviceTime();

    std::shared_ptr<NetworkService> network;
    ClockSource clockSource = ClockSource::Unknown;
    std::int32_t checksWaiting = 0; // checks in a row without a known time
    std::int32_t checksOnDevice = 0;
    // Alive while the task runs: a task stopped with its component lets go of it too.
    std::weak_ptr<void> timeTask, versionTask;
    bool timeFailureLogged = false;
    bool versionFailureLogged = false;
};
