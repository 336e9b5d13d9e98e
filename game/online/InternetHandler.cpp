/*
 * Runs the market's countdown clock, reads the version page and loads pictures the player chooses.
 * GetRemainingTimeForShopRefresh drives the clock: while networkTime equals nullDateTime it starts
 * GetInternetTime or falls back to the device, and afterwards each call moves the time on by one
 * second, so it has to be called once a second. Stored dates arrive through DataHandler events
 * hooked up in awake. GetGameVersion and GetBannedPlayers each fetch the same page and read
 * different pieces of it. Results leave through OnBannedPlayerGot, OnTextureGot and the scene's
 * message panel, and requests go through Network().
 */
#include "game/online/InternetHandler.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/TextureLoader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/core/SoundHandler.h"

eng::Ref<InternetHandler> InternetHandler::SINGLETON;

namespace {

constexpr std::string_view kVersionMarker = "\u24e5"; // circled small letter v
// The network's dates are trusted only within these years: a server that sends
// year 9999 must not become the last refresh of the record.
constexpr int kFirstPlausibleYear = 2001;
constexpr int kLastPlausibleYear = 2200;
// While the device clock stands in, the network is asked again this often.
constexpr std::int32_t kNetworkRetryChecksOnDevice = 30;

// Returns a narrower view of the same characters, so the original text must stay alive.
std::string_view TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Copies the parts, so they outlive the page they came from. The separator may be several bytes
// long, as the version marker is, but must not be empty: an empty one would be found at the same
// place forever.
std::vector<std::string> SplitAt(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = text.find(separator, pos);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(pos));
            return parts;
        }
        parts.emplace_back(text.substr(pos, at - pos));
        pos = at + separator.size();
    }
}

// Case counts: "a.png" ends with ".png", "a.PNG" does not.
bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

std::vector<std::string_view> SplitAtBlanks(std::string_view text) {
    // Every blank splits, so two blanks in a row give an empty part.
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (true) {
        const std::size_t blank = text.find(' ', pos);
        parts.push_back(
            text.substr(pos, blank == std::string_view::npos ? std::string_view::npos : blank - pos));
        if (blank == std::string_view::npos) break;
        pos = blank + 1;
    }
    return parts;
}

// Accepts both forms of the setting and keeps their order, which is the order GetInternetTime asks
// in. An empty setting gives an empty list.
std::vector<std::string> ServerList(const std::string& setting) {
    // A JSON array of addresses (as data/config.json has it), or addresses separated by blanks.
    std::vector<std::string> servers;
    // Exceptions are turned off, so a plain address yields a discarded value, which is no array,
    // and falls through to the split at blanks. In an array, entries that are empty or not strings
    // are skipped.
    if (const nlohmann::json list = nlohmann::json::parse(setting, nullptr, false); list.is_array()) {
        for (const nlohmann::json& entry : list)
            if (entry.is_string() && !entry.get<std::string>().empty())
                servers.push_back(entry.get<std::string>());
        return servers;
    }
    std::istringstream words(setting);
    for (std::string word; words >> word;)
        servers.push_back(word);
    return servers;
}

// The predicate holds no owner: GCC 12 can destroy a co_await operand's
// temporaries twice, which would release a shared owner too often. The
// awaiting task keeps the reply alive.
eng::detail::WaitAwaiter UntilDone(const NetworkService::Reply* reply) {
    return eng::until([reply] { return reply->isDone(); });
}

// Keeps a failed load (no value) apart from a page that loaded but is empty.
std::optional<std::string> PageText(const NetworkService::Reply& reply) {
    if (!reply.succeeded()) return std::nullopt;
    return reply.text();
}

// A failed reply and a reply without a date both give an empty text, and GetInternetTime then
// moves on to the next server.
std::string DateHeader(const NetworkService::Reply& reply) {
    return reply.succeeded() ? reply.header("date") : std::string();
}

} // namespace

// The first instance stays. A second one destroys its object and returns before it subscribes to
// anything.
void InternetHandler::awake() {
    if (SINGLETON && SINGLETON.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    // This date stands for "no time known" and is compared by equality throughout, so networkTime
    // must not be set to it for another purpose.
    nullDateTime = ParseDayFirstDateTime("01/01/2001 1:11:11").value_or(kNullDateTime);
    timeServers = ServerList(GameConfig().getString("net.timeServer"));
    versionPage = GameConfig().getString("net.versionPage");
    const std::string clock = GameConfig().getString("net.clock", "auto");
    if (clock == "network")
        clockMode = ClockMode::Network;
    else if (clock != "auto")
        eng::logWarning("InternetHandler: unknown net.clock '", clock, "', using auto");
    // The save store arms the clock with the stored last refresh at the start
    // of the game, and forgets it when the tutorial resets the market.
    DataHandler::OnInizialize.add(this, 0, [this](LocalDateTime when) { Inizialize(when); });
    // The 0 is the key under which onDestroy removes each of these lambdas again; both places have
    // to agree.
    DataHandler::OnResetRefreshTime.add(this, 0, [this] { lastDateShopRefreshed = nullDateTime; });
    // The panel is looked up again for each game scene.
    GameManager::OnGameSceneEntered.add(this, 0, [this] { GetScreenSpaceMessageHandler(); });
    // Forgetting the time makes the next countdown check fetch a new one instead of counting on
    // from an old value.
    GameManager::OnNetworkTimeStale.add(this, 0, [this] { networkTime = nullDateTime; });
}

void InternetHandler::onDestroy() {
    // A duplicate that awake turned away has no subscriptions and must not clear the running
    // instance's SINGLETON.
    if (SINGLETON != this) return;
    GameManager::OnGameSceneEntered.remove(this, 0);
    GameManager::OnNetworkTimeStale.remove(this, 0);
    SINGLETON.reset();
    DataHandler::OnInizialize.remove(this, 0);
    DataHandler::OnResetRefreshTime.remove(this, 0);
}

// The text set here is what GetRemainingTimeForShopRefresh returns when a refresh is due. The time
// starts as unknown.
void InternetHandler::start() {
    responseIfShopRefreshed = "Il mercato si e' appena aggiornato!";
    networkTime = nullDateTime;
}

// Called through DataHandler::OnInizialize with the stored last refresh, which the countdown
// measures from.
void InternetHandler::Inizialize(const LocalDateTime& lastDateShopRefreshed_) {
    lastDateShopRefreshed = lastDateShopRefreshed_;
    Inizialised = true;
}

void InternetHandler::UseNetwork(std::shared_ptr<NetworkService> service) {
    network = std::move(service);
}

NetworkService& InternetHandler::Network() {
    if (!network) {
        // Said out loud: a clock without a network must not look like a silent server.
        eng::logWarning("InternetHandler: no network service was handed in; working without a network");
        network = MakeNullNetworkService();
    }
    return *network;
}

InternetHandler::ClockSource InternetHandler::CurrentClockSource() const {
    // Unknown is derived from networkTime, so whoever resets the time need not touch clockSource
    // as well.
    return networkTime == nullDateTime ? ClockSource::Unknown : clockSource;
}

// Tells the player which clock the countdown trusts. With no time known the text comes back
// unchanged.
std::string InternetHandler::RefreshInfoForScreen(const std::string& clockText) const {
    switch (CurrentClockSource()) {
    case ClockSource::Network:
        return clockText + " (ora di internet)";
    case ClockSource::Device:
        return clockText + " (ora del dispositivo)";
    case ClockSource::Unknown:
        break;
    }
    return clockText;
}

void InternetHandler::TakeDeviceTime() {
    // Widened before multiplying, so a large number of minutes cannot overflow 32 bits.
    const std::int64_t period = std::int64_t{shopRefreshTimeInMinutes} * 60;
    const LocalDateTime now = Network().deviceTime();
    // Never earlier than the last refresh, so setting the clock back does not
    // stretch the wait. A last refresh more than a period ahead is no real
    // refresh (a bad date); that one the countdown treats as due.
    const bool implausible = WallSecondsBetween(lastDateShopRefreshed, now) > period;
    // With a 30-minute period and a last refresh at 12:00, a device at 11:50 starts counting from
    // 12:00. A device at 10:00 is two hours behind, more than one period, so 10:00 is taken and
    // the countdown then reports the refresh as due.
    networkTime = (implausible || lastDateShopRefreshed < now) ? now : lastDateShopRefreshed;
    clockSource = ClockSource::Device;
    checksOnDevice = 0;
    eng::logInfo("InternetHandler: counting from the device's clock");
}

// Without a time it either takes the device's, or starts requests and returns a waiting text. With
// one it returns the countdown or the text for a due refresh. While the device clock is in use,
// every 30th check that is online and has no time request running asks the network again.
std::string InternetHandler::GetRemainingTimeForShopRefresh() {
    const bool reachable = InternetReachable();
    if (networkTime == nullDateTime) {
        // Counts calls, which stand for seconds. In auto mode the device clock steps in at once
        // when offline, or after more than secondsBeforeDeviceClock checks without an answer.
        ++checksWaiting;
        const bool useDevice =
            clockMode == ClockMode::Auto && (!reachable || checksWaiting > secondsBeforeDeviceClock);
        if (useDevice) {
            TakeDeviceTime();
        } else if (!reachable) {
            return "Connettiti ad internet per aggiornare il mercato";
        } else {
            // One request of each kind at a time: a slow server is waited for, not piled on.
            if (latestVersion == 0 && !VersionRequestInFlight()) startCoroutine(GetGameVersion());
            // The answer sets networkTime when the coroutine finishes; until then the waiting text
            // is returned.
            if (!TimeRequestInFlight()) startCoroutine(GetInternetTime());
            return "Sto prendendo l'ora...";
        }
    } else if (clockSource == ClockSource::Device && reachable && !TimeRequestInFlight() &&
               ++checksOnDevice >= kNetworkRetryChecksOnDevice) {
        // The network's time replaces the device's as soon as a server answers.
        checksOnDevice = 0;
        startCoroutine(GetInternetTime());
    }
    // Reached only with a time in hand. Starting again from zero gives the servers their full
    // waiting period the next time the clock goes stale.
    checksWaiting = 0;

    const std::int64_t period = std::int64_t{shopRefreshTimeInMinutes} * 60;
    // With a last refresh at 12:00:00, a 30-minute period and the time at 12:10:00, 1200 seconds
    // remain, shown as "0:20:0" because the parts are not padded.
    const std::int64_t remaining =
        WallSecondsBetween(AddWallSeconds(lastDateShopRefreshed, period), networkTime);
    // A last refresh more than a period ahead of now came from a bad date: due,
    // so the next good time heals it.
    if (remaining <= 0 || remaining > 2 * period) return responseIfShopRefreshed;

    // This step is the clock's only movement between time answers. The text below still uses the
    // seconds computed before it.
    networkTime = AddWallSeconds(networkTime, 1);
    // Whole days are dropped: a 25-hour wait shows as 0:59:59 left.
    return "Il mercato si aggiornera' in " + std::to_string(remaining / 3600 % 24) + ":" +
           std::to_string(remaining / 60 % 60) + ":" + std::to_string(remaining % 60);
}

eng::Task InternetHandler::GetInternetTime() {
    // The local pointer lives in the coroutine's frame, so it is released on every way out,
    // including the early co_return; timeTask is set from it at the start of each run.
    const std::shared_ptr<void> running = std::make_shared<char>();
    timeTask = running;
    if (timeServers.empty()) {
        if (!timeFailureLogged) eng::logWarning("InternetHandler: no time server is set (net.timeServer)");
        timeFailureLogged = true;
        co_return;
    }
    // The servers in turn: the first that gives a usable date wins.
    for (const std::string& server : timeServers) {
        const std::shared_ptr<NetworkService::Reply> reply = Network().get(server, timeRequestLimits);
        // A reply that is already complete is used at once, without suspending.
        if (!reply->isDone()) co_await UntilDone(reply.get());
        const std::string header = DateHeader(*reply);
        // No answer or no date: the next server is tried. When all of them fail, networkTime keeps
        // its value, so a running device clock goes on counting.
        if (header.empty()) continue;
        const std::optional<LocalDateTime> time = ParseDateHeader(header);
        if (!time) {
            // Cut to 80 characters because the header's length is up to the server.
            eng::logInfo("InternetHandler: unusable date header \"", header.substr(0, 80), "\" from ",
                         server);
            continue;
        }
        // Cleared on success, so the next run of failures is logged once more.
        timeFailureLogged = false;
        // Time and source change together, so CurrentClockSource does not credit the device with
        // the network's time.
        networkTime = *time;
        clockSource = ClockSource::Network;
        co_return;
    }
    // Retried every second while it fails: say it once per run of failures.
    if (!timeFailureLogged) eng::logInfo("InternetHandler: no time server gave a date (retrying)");
    timeFailureLogged = true;
}

// Expects the three-letter English month in capitals, as ParseDateHeader prepares it: "MAR" gives
// 3, anything else -1.
std::int32_t InternetHandler::FromMonthToNumber(std::string_view month) {
    static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (std::int32_t i = 0; i < 12; ++i)
        if (month == kMonths[i]) return i + 1;
    return -1;
}

// "Tue, 05 Mar 2024 14:30:00 GMT" becomes "05/3/2024 14:30:00", is read as UTC and is returned in
// local time. The weekday is not checked against the date.
std::optional<LocalDateTime> InternetHandler::ParseDateHeader(std::string_view header) {
    // weekday, day, month, year, time, zone
    const std::vector<std::string_view> parts = SplitAtBlanks(header);
    // Five parts reach as far as the time. The zone is not read, and the time is taken as UTC
    // whatever it says.
    if (parts.size() < 5) return std::nullopt;
    std::string month(parts[2]);
    // The cast to unsigned char is required: toupper is undefined for negative values, which bytes
    // above 127 can be.
    for (char& c : month)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string composed = std::string(parts[1]) + "/" + std::to_string(FromMonthToNumber(month)) +
                                 "/" + std::string(parts[3]) + " " + std::string(parts[4]);
    const std::optional<LocalDateTime> utc = ParseDayFirstDateTime(composed);
    // Both limits are inclusive, so the years 2001 and 2200 themselves pass.
    if (!utc || utc->year < kFirstPlausibleYear || utc->year > kLastPlausibleYear) return std::nullopt;
    // Converted because the last refresh and the device clock it is compared with are local times.
    return UtcToLocal(*utc);
}

LocalDateTime InternetHandler::AddWallSeconds(const LocalDateTime& t, std::int64_t seconds) {
    return FromWallSeconds(ToWallSeconds(t) + seconds);
}

// Positive when a is the later one, which is the sign the countdown relies on.
std::int64_t InternetHandler::WallSecondsBetween(const LocalDateTime& a, const LocalDateTime& b) {
    return ToWallSeconds(a) - ToWallSeconds(b);
}

InternetHandler::StoragePermission InternetHandler::CheckStoragePermission() {
    return Network().storagePermission();
}

// --- message panel ---

void InternetHandler::GetScreenSpaceMessageHandler() {
    eng::GameObject* panel = eng::GameObject::findWithTag(MessageHandler::kScreenPanelTag);
    // Without a panel the old reference is replaced by null, so messages do not go to one from an
    // earlier scene. Users of the field test it first.
    screenSpaceMessageHandler = panel ? panel->getComponent<MessageHandler>() : nullptr;
    if (!screenSpaceMessageHandler)
        eng::logWarning("InternetHandler: no screen-space message panel in the scene");
}

// Tells the player that access to their folders is missing. With no panel in the scene the message
// is dropped.
void InternetHandler::NotifyUserAboutError() {
    if (!screenSpaceMessageHandler) return;
    screenSpaceMessageHandler->SendMessageToUser(
        MittenteMessaggio::Banca, TipiDiMessaggio::Errore,
        "All'applicazione non e' concesso navigare le tue cartelle, abilita i "
        "permessi necessari nelle impostazioni del gioco.",
        4);
}

// --- version page ---

std::vector<std::string> InternetHandler::SplitAtMarker(std::string_view page) {
    return SplitAt(page, kVersionMarker);
}

// Reads "major" or "major.minor" as one number and checks the rest without using it: " 1.4.2 "
// gives 1.4, while "1.", "1.4b" and an empty text give nothing.
std::optional<float> InternetHandler::ReadVersionNumber(std::string_view text) {
    text = TrimBlanks(text);
    // Returns the position after the run of digits that starts at the given one. Getting the same
    // position back means there was no digit, which the callers below treat as an error.
    const auto digitsFrom = [&](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        return end;
    };
    std::size_t end = digitsFrom(0);
    if (end == 0) return std::nullopt;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fraction = digitsFrom(end + 1);
        if (fraction == end + 1) return std::nullopt;
        end = fraction;
    }
    const std::string_view number = text.substr(0, end);
    // Further ".digits" groups (a patch number) are allowed and do not count.
    for (std::size_t at = end; at < text.size();) {
        if (text[at] != '.') return std::nullopt;
        const std::size_t next = digitsFrom(at + 1);
        if (next == at + 1) return std::nullopt;
        at = next;
    }
    float value = 0;
    // from_chars reads "." as the decimal point in any locale. A number too large for a float is
    // refused through ec.
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The list sits in the third piece, between its first ":" and the next one, if there is one. A
// third piece "label:foo;bar" gives "foo" and "bar". Names are not trimmed, so a blank after ";"
// becomes part of the name.
std::optional<std::vector<std::string>> InternetHandler::BannedPlayersFromPage(std::string_view page) {
    const std::vector<std::string> pieces = SplitAtMarker(page);
    if (pieces.size() < 3) return std::nullopt;
    const std::vector<std::string> labelled = SplitAt(pieces[2], ":");
    if (labelled.size() < 2) return std::nullopt;
    return SplitAt(labelled[1], ";");
}

// Run alongside the time requests until a version has been read. Any failure leaves latestVersion
// as it was, so the next check without a time can try again.
eng::Task InternetHandler::GetGameVersion() {
    const std::shared_ptr<void> running = std::make_shared<char>();
    versionTask = running;
    const std::shared_ptr<NetworkService::Reply> reply = Network().get(versionPage, pageRequestLimits);
    if (!reply->isDone()) co_await UntilDone(reply.get());
    const std::optional<std::string> page = PageText(*reply);
    if (!page) {
        if (!versionFailureLogged)
            eng::logInfo("InternetHandler: the version page did not load (retrying with the clock)");
        versionFailureLogged = true;
        co_return;
    }
    versionFailureLogged = false;
    const std::vector<std::string> pieces = SplitAtMarker(*page);
    // The version is the piece after the first marker; a page without a marker has one piece and
    // no version.
    const std::optional<float> latest = pieces.size() >= 2 ? ReadVersionNumber(pieces[1]) : std::nullopt;
    if (!latest) {
        eng::logInfo("InternetHandler: the version page carries no readable version");
        co_return;
    }
    // Stored before the build's own version is read: a non-zero value is what stops the countdown
    // from requesting the page again.
    latestVersion = *latest;
    const std::optional<float> own = ReadVersionNumber(gameVersion);
    if (!own) {
        eng::logError("InternetHandler: this build's version \"", gameVersion, "\" is not a number");
        co_return;
    }
    // An equal or older version on the page ends here without a message.
    if (latestVersion <= *own) co_return;
    // The message shows the page's own text, so "1.5.2" appears in full although only 1.5 was
    // compared.
    if (screenSpaceMessageHandler)
        screenSpaceMessageHandler->SendMessageToUser(
            MittenteMessaggio::Aggiornamento, TipiDiMessaggio::Avviso,
            "E' uscita una nuova versione di gioco (v" + std::string(TrimBlanks(pieces[1])) + ")", 6);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMessaggioAvvisoClip();
}

// Called in every score round. If the page or the list is missing, the event is not raised, so
// GooglePlayManager's playerState stays as it was, and a player still Unknown sends no score.
eng::Task InternetHandler::GetBannedPlayers() {
    const std::shared_ptr<NetworkService::Reply> reply = Network().get(versionPage, pageRequestLimits);
    if (!reply->isDone()) co_await UntilDone(reply.get());
    const std::optional<std::string> page = PageText(*reply);
    if (!page) {
        eng::logInfo("InternetHandler: the version page did not load; no ban list");
        co_return;
    }
    const std::optional<std::vector<std::string>> banned = BannedPlayersFromPage(*page);
    if (!banned) {
        eng::logInfo("InternetHandler: the version page carries no ban list");
        co_return;
    }
    if (!OnBannedPlayerGot.hasHandlers())
        eng::logWarning("InternetHandler: a ban list arrived with no one to check it");
    // Raised for every list read, even one without this player's name, because that is how the
    // player is found to be Ok.
    OnBannedPlayerGot.raise(*banned);
}

// --- pictures ---

void InternetHandler::RaiseTextureGot(std::shared_ptr<const Picture> picture,
                                      std::optional<std::string> error) {
    // A null picture means failure, with the reason in error. A picture can still come with an
    // error text when the loader supplied one.
    if (!OnTextureGot.hasHandlers()) return;
    OnTextureGot.raise(std::move(picture), std::move(error));
}

// The path is taken by value because the coroutine outlives the call that started it. An empty
// path lets the player choose a file, after the storage permission is settled; any other path goes
// straight to the loader.
eng::Task InternetHandler::GetTexture(std::string path, bool savePath) {
    if (path.empty()) {
        StoragePermission permission = CheckStoragePermission();
        if (permission == StoragePermission::ShouldAsk) {
            const std::function<bool()> answered = Network().requestStoragePermission();
            // An empty function means there is nothing to wait for, and calling it would throw.
            if (answered && !answered()) co_await eng::until(answered);
            // Read again because the request says only that the player answered, not what the
            // answer was.
            permission = CheckStoragePermission();
            if (permission != StoragePermission::Granted) {
                NotifyUserAboutError();
                co_return;
            }
        } else if (permission == StoragePermission::Denied) {
            NotifyUserAboutError();
            co_return;
        }

        FilePicker::Options options;
        options.filters = {{"Immagini", {".jpg", ".png"}}};
        options.showAllFilesFilter = false;
        options.allowMultiSelection = false;
        options.title = "Scegli un'immagine a piacere";
        // The dialog's own confirm text, kept as the picture dialog is given it.
        options.loadButtonText = "Load";
        const std::shared_ptr<const FilePicker::Result> pick = Network().openFilePicker(options);
        // The predicate holds a bare pointer; the local pick keeps the result alive while the
        // coroutine is suspended.
        if (!pick->done) co_await eng::until([p = pick.get()] { return p->done; });
        const std::vector<std::string> picked = pick->paths;
        // No selection, as when the dialog is closed, ends with an error event so that listeners
        // are not left waiting.
        if (picked.empty() || picked.front().empty()) {
            RaiseTextureGot(nullptr, "Errore nella selezione di un'immagine tramite il navigatore di files!");
            co_return;
        }
        path = picked.front();
    }

    // The path is only ever data for the loader, which reads that one file.
    const std::shared_ptr<eng::TextureRequest> request = eng::TextureLoader::request("file://" + path);
    co_await request->wait();
    // A reference into the request, which the local pointer above keeps alive to the end of the
    // coroutine.
    const eng::TextureLoad& load = request->load();
    if (!load.ok()) {
        RaiseTextureGot(nullptr,
                        "Errore nella selezione dello sfondo: " + std::string(eng::resultName(load.result)) +
                            " errore " + std::to_string(load.responseCode));
        co_return;
    }
    // A path given by the caller has not been through the dialog's filter, so the ending is
    // checked here as well. It is compared exactly, so "photo.PNG" is refused.
    if (!EndsWith(path, ".png") && !EndsWith(path, ".jpg")) {
        RaiseTextureGot(nullptr, "Scegli un'immagine di tipo PNG o JPG!");
        co_return;
    }
    auto picture = std::make_shared<Picture>();
    picture->name = DataHandler::GetFileName(path);
    picture->texture = std::make_shared<eng::Texture>(load.texture);
    picture->texture->apply(); // a copy of its own, uploaded on its own
    // Listeners get the picture before anything is saved, so a missing game record does not keep
    // it from being shown.
    RaiseTextureGot(std::move(picture),
                    load.error.empty() ? std::nullopt : std::optional<std::string>(load.error));
    if (!savePath) co_return;
    if (!DataHandler::data) {
        eng::logWarning("InternetHandler: no game record to keep the background path in");
        co_return;
    }
    // Reached only after a successful load, so a failed choice leaves the stored background path
    // as it was.
    DataHandler::data->savePCbackgroundPath = path;
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
}
