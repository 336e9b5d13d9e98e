#include "game/online/InternetHandler.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

#include "engine/net/Network.h"
#include "engine/net/TextureLoader.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/core/SoundHandler.h"

eng::Ref<InternetHandler> InternetHandler::SINGLETON;
InternetHandler::Links InternetHandler::links = InternetHandler::DefaultLinks();

namespace {

constexpr std::string_view kVersionMarker = "\u24e5"; // circled small letter v
// A slow time server gets a new request every second; this bounds how many pile up.
constexpr double kTimeRequestTimeout = 10.0;

std::string_view TrimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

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

} // namespace

void InternetHandler::awake() {
    if (SINGLETON && SINGLETON.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    SINGLETON = this;
    nullDateTime = ParseDayFirstDateTime("01/01/2001 1:11:11").value_or(kNullDateTime);
    timeServer = GameConfig().getString("net.timeServer", timeServer);
    versionPage = GameConfig().getString("net.versionPage", versionPage);
    eng::Network::setReachabilityOverride(GameConfig().getString("net.reachable", "auto"));
    // The save store arms the clock with the stored last refresh at the start
    // of the game, and forgets it when the tutorial resets the market.
    DataHandler::OnInizialize.add(this, 0, [this](LocalDateTime when) { Inizialize(when); });
    DataHandler::OnResetRefreshTime.add(this, 0, [this] { lastDateShopRefreshed = nullDateTime; });
    GameManager::OnGameSceneEntered.add(this, 0, [this] { GetScreenSpaceMessageHandler(); });
    GameManager::OnNetworkTimeStale.add(this, 0, [this] { networkTime = nullDateTime; });
}

void InternetHandler::onDestroy() {
    if (SINGLETON != this) return;
    GameManager::OnGameSceneEntered.remove(this, 0);
    GameManager::OnNetworkTimeStale.remove(this, 0);
    SINGLETON.reset();
    DataHandler::OnInizialize.remove(this, 0);
    DataHandler::OnResetRefreshTime.remove(this, 0);
}

void InternetHandler::start() {
    responseIfShopRefreshed = "Il mercato si e' appena aggiornato!";
    networkTime = nullDateTime;
}

void InternetHandler::Inizialize(const LocalDateTime& lastDateShopRefreshed_) {
    lastDateShopRefreshed = lastDateShopRefreshed_;
    Inizialised = true;
}

std::string InternetHandler::GetRemainingTimeForShopRefresh() {
    if (networkTime == nullDateTime) {
        const bool reachable = links.internetReachable ? links.internetReachable() : true;
        if (!reachable) return "Connettiti ad internet per aggiornare il mercato";
        if (latestVersion == 0) startCoroutine(GetGameVersion());
        startCoroutine(GetInternetTime());
        return "Sto prendendo l'ora...";
    }
    const std::int64_t period = std::int64_t{shopRefreshTimeInMinutes} * 60;
    const std::int64_t remaining =
        WallSecondsBetween(AddWallSeconds(lastDateShopRefreshed, period), networkTime);
    if (remaining <= 0) return responseIfShopRefreshed;

    networkTime = AddWallSeconds(networkTime, 1);
    // Whole days are dropped: a 25-hour wait shows as 0:59:59 left.
    return "Il mercato si aggiornera' in " + std::to_string(remaining / 3600 % 24) + ":" +
           std::to_string(remaining / 60 % 60) + ":" + std::to_string(remaining % 60);
}

eng::Task InternetHandler::GetInternetTime() {
    if (!links.startTimeRequest) co_return; // no network layer: the time stays unknown
    TimeRequest request = links.startTimeRequest(timeServer);
    if (request.done) co_await eng::until([&request] { return request.done(); });
    const std::optional<std::string> header = request.dateHeader ? request.dateHeader() : std::nullopt;
    if (!header) {
        // Retried every second while offline: say it once per run of failures.
        if (!timeFailureLogged)
            eng::logInfo("InternetHandler: no date from the time server (retrying every second)");
        timeFailureLogged = true;
        co_return;
    }
    timeFailureLogged = false;
    const std::optional<LocalDateTime> time = ParseDateHeader(*header);
    if (!time) {
        eng::logInfo("InternetHandler: unusable date header \"", *header, "\"");
        co_return;
    }
    networkTime = *time;
}

std::int32_t InternetHandler::FromMonthToNumber(std::string_view month) {
    static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (std::int32_t i = 0; i < 12; ++i)
        if (month == kMonths[i]) return i + 1;
    return -1;
}

std::optional<LocalDateTime> InternetHandler::ParseDateHeader(std::string_view header) {
    // weekday, day, month, year, time, zone
    const std::vector<std::string_view> parts = SplitAtBlanks(header);
    if (parts.size() < 5) return std::nullopt;
    std::string month(parts[2]);
    for (char& c : month)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string composed = std::string(parts[1]) + "/" + std::to_string(FromMonthToNumber(month)) +
                                 "/" + std::string(parts[3]) + " " + std::string(parts[4]);
    const std::optional<LocalDateTime> utc = ParseDayFirstDateTime(composed);
    if (!utc) return std::nullopt;
    return UtcToLocal(*utc);
}

LocalDateTime InternetHandler::AddWallSeconds(const LocalDateTime& t, std::int64_t seconds) {
    return FromWallSeconds(ToWallSeconds(t) + seconds);
}

std::int64_t InternetHandler::WallSecondsBetween(const LocalDateTime& a, const LocalDateTime& b) {
    return ToWallSeconds(a) - ToWallSeconds(b);
}

// --- where the component meets the platform ---

InternetHandler::Links InternetHandler::DefaultLinks() {
    Links l;
    l.internetReachable = [] { return eng::Network::internetReachable(); };
    l.startTimeRequest = [](const std::string& url) {
        std::shared_ptr<eng::WebRequest> r = eng::WebRequest::get(url, kTimeRequestTimeout);
        return TimeRequest{[r] { return r->isDone(); },
                           [r]() -> std::optional<std::string> {
                               if (r->result() != eng::WebRequest::Result::Success) return std::nullopt;
                               std::string date = r->getResponseHeader("date");
                               if (date.empty()) return std::nullopt;
                               return date;
                           }};
    };
    l.startPageRequest = [](const std::string& url) {
        std::shared_ptr<eng::WebRequest> r = eng::WebRequest::get(url);
        return PageRequest{[r] { return r->isDone(); },
                           [r]() -> std::optional<std::string> {
                               if (r->result() != eng::WebRequest::Result::Success) return std::nullopt;
                               return r->text();
                           }};
    };
    // On the desktop the game reads files with the player's own rights: there
    // is no storage permission to ask for, so it is always granted.
    l.storagePermission = [] { return StoragePermission::Granted; };
    l.requestStoragePermission = [] { return std::function<bool()>([] { return true; }); };
    l.openFilePicker = [](const FilePicker::Options& options) {
        std::shared_ptr<const FilePicker::Result> result = FilePicker::Show(options)->Outcome();
        return PickRequest{[result] { return result->done; }, [result] { return result->paths; }};
    };
    return l;
}

InternetHandler::StoragePermission InternetHandler::CheckStoragePermission() const {
    return links.storagePermission ? links.storagePermission() : StoragePermission::Granted;
}

// --- message panel ---

void InternetHandler::GetScreenSpaceMessageHandler() {
    eng::GameObject* panel = eng::GameObject::findWithTag(MessageHandler::kScreenPanelTag);
    screenSpaceMessageHandler = panel ? panel->getComponent<MessageHandler>() : nullptr;
    if (!screenSpaceMessageHandler)
        eng::logWarning("InternetHandler: no screen-space message panel in the scene");
}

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

std::optional<float> InternetHandler::ReadVersionNumber(std::string_view text) {
    text = TrimBlanks(text);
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
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || ptr != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::vector<std::string>> InternetHandler::BannedPlayersFromPage(std::string_view page) {
    const std::vector<std::string> pieces = SplitAtMarker(page);
    if (pieces.size() < 3) return std::nullopt;
    const std::vector<std::string> labelled = SplitAt(pieces[2], ":");
    if (labelled.size() < 2) return std::nullopt;
    return SplitAt(labelled[1], ";");
}

eng::Task InternetHandler::GetGameVersion() {
    PageRequest request = links.startPageRequest ? links.startPageRequest(versionPage) : PageRequest{};
    if (request.done) co_await eng::until(request.done);
    const std::optional<std::string> page = request.text ? request.text() : std::nullopt;
    if (!page) {
        if (!versionFailureLogged)
            eng::logInfo("InternetHandler: the version page did not load (retrying with the clock)");
        versionFailureLogged = true;
        co_return;
    }
    versionFailureLogged = false;
    const std::vector<std::string> pieces = SplitAtMarker(*page);
    const std::optional<float> latest = pieces.size() >= 2 ? ReadVersionNumber(pieces[1]) : std::nullopt;
    if (!latest) {
        eng::logInfo("InternetHandler: the version page carries no readable version");
        co_return;
    }
    latestVersion = *latest;
    const std::optional<float> own = ReadVersionNumber(gameVersion);
    if (!own) {
        eng::logError("InternetHandler: this build's version \"", gameVersion, "\" is not a number");
        co_return;
    }
    if (latestVersion <= *own) co_return;
    if (screenSpaceMessageHandler)
        screenSpaceMessageHandler->SendMessageToUser(
            MittenteMessaggio::Aggiornamento, TipiDiMessaggio::Avviso,
            "E' uscita una nuova versione di gioco (v" + std::string(TrimBlanks(pieces[1])) + ")", 6);
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMessaggioAvvisoClip();
}

eng::Task InternetHandler::GetBannedPlayers() {
    PageRequest request = links.startPageRequest ? links.startPageRequest(versionPage) : PageRequest{};
    if (request.done) co_await eng::until(request.done);
    const std::optional<std::string> page = request.text ? request.text() : std::nullopt;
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
    OnBannedPlayerGot.raise(*banned);
}

// --- pictures ---

void InternetHandler::RaiseTextureGot(std::shared_ptr<const Picture> picture,
                                      std::optional<std::string> error) {
    if (!OnTextureGot.hasHandlers()) return;
    OnTextureGot.raise(std::move(picture), std::move(error));
}

eng::Task InternetHandler::GetTexture(std::string path, bool savePath) {
    if (path.empty()) {
        StoragePermission permission = CheckStoragePermission();
        if (permission == StoragePermission::ShouldAsk) {
            std::function<bool()> answered =
                links.requestStoragePermission ? links.requestStoragePermission() : std::function<bool()>{};
            if (answered) co_await eng::until(answered);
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
        options.loadButtonText = "Load";
        PickRequest pick = links.openFilePicker ? links.openFilePicker(options) : PickRequest{};
        if (pick.done) co_await eng::until(pick.done);
        const std::vector<std::string> picked = pick.paths ? pick.paths() : std::vector<std::string>{};
        if (picked.empty() || picked.front().empty()) {
            RaiseTextureGot(nullptr, "Errore nella selezione di un'immagine tramite il navigatore di files!");
            co_return;
        }
        path = picked.front();
    }

    // The path is only ever data for the loader, which reads that one file.
    const std::shared_ptr<eng::TextureRequest> request = eng::TextureLoader::request("file://" + path);
    co_await request->wait();
    const eng::TextureLoad& load = request->load();
    if (!load.ok()) {
        RaiseTextureGot(nullptr,
                        "Errore nella selezione dello sfondo: " + std::string(eng::resultName(load.result)) +
                            " errore " + std::to_string(load.responseCode));
        co_return;
    }
    if (!EndsWith(path, ".png") && !EndsWith(path, ".jpg")) {
        RaiseTextureGot(nullptr, "Scegli un'immagine di tipo PNG o JPG!");
        co_return;
    }
    auto picture = std::make_shared<Picture>();
    picture->name = DataHandler::GetFileName(path);
    picture->texture = std::make_shared<eng::Texture>(load.texture);
    picture->texture->apply(); // a copy of its own, uploaded on its own
    RaiseTextureGot(std::move(picture),
                    load.error.empty() ? std::nullopt : std::optional<std::string>(load.error));
    if (!savePath) co_return;
    if (!DataHandler::data) {
        eng::logWarning("InternetHandler: no game record to keep the background path in");
        co_return;
    }
    DataHandler::data->savePCbackgroundPath = path;
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
}
