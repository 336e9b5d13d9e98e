#include "game/online/InternetHandler.h"

#include <cctype>
#include <ctime>
#include <vector>

#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "game/core/DataHandler.h"
#include "game/core/GameConfig.h"
#include "game/market/ShopHandler.h"

eng::Ref<InternetHandler> InternetHandler::SINGLETON;
InternetHandler::Links InternetHandler::links;

namespace {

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
    // The save store arms the clock with the stored last refresh at the start
    // of the game, and forgets it when the tutorial resets the market.
    DataHandler::onInizialize = [](const LocalDateTime& when) {
        if (SINGLETON) SINGLETON->Inizialize(when);
    };
    DataHandler::onResetRefreshTime = [] {
        if (SINGLETON) SINGLETON->lastDateShopRefreshed = SINGLETON->nullDateTime;
    };
}

void InternetHandler::onDestroy() {
    if (SINGLETON != this) return;
    SINGLETON.reset();
    DataHandler::onInizialize = nullptr;
    DataHandler::onResetRefreshTime = nullptr;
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
        // latestVersion == 0 also starts the version check here, once the
        // version page request is in the game.
        startCoroutine(GetInternetTime());
        return "Sto prendendo l'ora...";
    }
    const ShopHandler* shop = ShopHandler::SINGLETON.get();
    const std::int64_t period = shop ? std::int64_t{shop->shopRefreshTimeInMinutes} * 60 : 0;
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
        eng::logInfo("InternetHandler: no date from the time server");
        co_return;
    }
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

namespace {
// Wall-clock arithmetic: the fields read as if they were UTC, where there is no summer time.
std::int64_t WallSeconds(const LocalDateTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
#ifdef _WIN32
    return static_cast<std::int64_t>(_mkgmtime(&tm));
#else
    return static_cast<std::int64_t>(timegm(&tm));
#endif
}
} // namespace

LocalDateTime InternetHandler::AddWallSeconds(const LocalDateTime& t, std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(WallSeconds(t) + seconds);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &when);
#else
    gmtime_r(&when, &tm);
#endif
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t InternetHandler::WallSecondsBetween(const LocalDateTime& a, const LocalDateTime& b) {
    return WallSeconds(a) - WallSeconds(b);
}
