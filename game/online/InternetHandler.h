#pragma once
// The network component: the market's refresh clock, which takes the current
// time from the "date" header of a web server's reply (so moving the device's
// clock does not move the market) and then counts it forward one second per
// check; the version page (latest version and banned players); and the
// computer's background picture, from a saved path or the file picker.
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
#include <functional>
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

    // Scene values from data/config.json (net.timeServer, net.versionPage).
    std::string timeServer = "http://127.0.0.1:8080/";
    std::string versionPage = "http://127.0.0.1:8080/version.txt";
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

    /// A time request in flight: polled once per frame until done.
    struct TimeRequest {
        std::function<bool()> done;
        /// The reply's "date" header (name matched without regard to case); nullopt on failure.
        std::function<std::optional<std::string>()> dateHeader;
    };
    /// A page request in flight; text() is the reply body after a success, nullopt after a failure.
    struct PageRequest {
        std::function<bool()> done;
        std::function<std::optional<std::string>()> text;
    };
    enum class StoragePermission { Granted, ShouldAsk, Denied };
    /// An open file picker; paths() is empty when the player cancelled.
    struct PickRequest {
        std::function<bool()> done;
        std::function<std::vector<std::string>()> paths;
    };
    /// Where this component meets the platform. The defaults are the engine's
    /// network layer and the game's own file picker; tests replace them. An
    /// empty link means: reachable, requests fail at once, permission granted,
    /// permission answered at once, picker cancelled.
    struct Links {
        std::function<bool()> internetReachable;
        std::function<TimeRequest(const std::string& url)> startTimeRequest;
        std::function<PageRequest(const std::string& url)> startPageRequest;
        std::function<StoragePermission()> storagePermission;
        /// Asks the player; the returned function tells when they answered.
        std::function<std::function<bool()>()> requestStoragePermission;
        std::function<PickRequest(const FilePicker::Options&)> openFilePicker;
    };
    static Links links;
    static Links DefaultLinks();
    static void ResetLinks() { links = DefaultLinks(); }

  private:
    StoragePermission CheckStoragePermission() const;
    void RaiseTextureGot(std::shared_ptr<const Picture> picture, std::optional<std::string> error);

  private:
    bool timeFailureLogged = false;
    bool versionFailureLogged = false;
};
