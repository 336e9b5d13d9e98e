/*
 * Ties the player's platform account to the game: sign-in, ban check, score reports, a leaderboard
 * on a television and one cloud slot. Scores wait for the ban check:
 * AddScoreToDealershipValueLeaderboard asks for the list, CheckIfPlayerIsLegit sets playerState,
 * and a player newly found Ok goes on to the report. UpdateState switches the canvas and the
 * refresh timers by the player's distance from the screen. Cloud traffic runs from OpenCloudSave
 * to OnCloudSave, which commits or reads the slot as isSaving says. Text that was read reaches
 * RecoverData as an event, and recoveryPending holds SaveOnCloud back while an offer is open.
 */
#include "game/online/GooglePlayManager.h"

#include "engine/math/Mathf.h"
#include "engine/net/Network.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/MessageHandler.h"
#include "game/core/MoneyText.h"
#include "game/driving/PlayerController.h"
#include "game/online/InternetHandler.h"

#include <charconv>
#include <ctime>

eng::Ref<GooglePlayManager> GooglePlayManager::SINGLETON;
eng::Event<> GooglePlayManager::OnPlayerBanned;
eng::Event<const std::string&> GooglePlayManager::OnRecoveryOffered;

namespace {

// Reading and writing share this one slot, so a changed name would leave the games already stored
// under the old one out of reach.
constexpr const char* kSlotName = "GameCloudSave";

// The parts are views into the text, which must outlive them. There is one part more than there
// are separators: "a||b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(sep, from);
        out.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

// A whole decimal 32-bit integer, an optional leading '-' and nothing else.
std::optional<std::int32_t> ParseInt(std::string_view s) {
    // Eleven characters are the longest 32-bit value, "-2147483648". A number that fits the length
    // but not the type, such as 2147483648, is refused by from_chars through ec.
    if (s.empty() || s.size() > 11) return std::nullopt;
    std::int32_t v = 0;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || p != end || s.front() == '+') return std::nullopt;
    return v;
}

// An empty field is a valid empty list, while a single part that parseOne refuses makes the whole
// field invalid, so a list is not shortened in silence.
template <class T, class F> std::optional<std::vector<T>> ParseList(std::string_view field, F parseOne) {
    std::vector<T> out;
    // Split would turn an empty field into one empty part, and a record without cars would then be
    // refused.
    if (field.empty()) return out;
    for (std::string_view part : Split(field, ';')) {
        auto v = parseOne(part);
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

// Local time as day/month/year and 24-hour time, 19 characters, well inside the buffer. It goes
// into the description of the cloud slot.
std::string NowText() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &local);
    return buf;
}

// Height is left out, so standing above or below the other point does not count: offsets of 3 in x
// and 4 in z give 5 whatever y is.
float HorizontalDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// A missing panel drops the message, which lets callers pass whatever panel they have without
// testing it.
void Tell(const eng::Ref<MessageHandler>& panel, MittenteMessaggio who, TipiDiMessaggio type,
          const std::string& text, int seconds) {
    if (panel) panel->SendMessageToUser(who, type, text, seconds);
}

// The scene's own panel comes first, then the one InternetHandler found. The result can still be
// empty, and Tell accepts that.
eng::Ref<MessageHandler> ScreenPanel(const eng::Ref<MessageHandler>& own) {
    if (own) return own;
    return InternetHandler::SINGLETON ? InternetHandler::SINGLETON->screenSpaceMessageHandler
                                      : eng::Ref<MessageHandler>{};
}

} // namespace

void GooglePlayManager::start() {
    SINGLETON = this;
    _transform = &transform();
    // References set by the scene are kept; the lookups here and below fill in only what was left
    // empty.
    if (!canvas) canvas = getComponent<eng::ui::Canvas>();
    if (!TVRenderer && transform().parent())
        TVRenderer = transform().parent()->gameObject()->getComponent<eng::MeshRenderer>();
    if (recordTemplate) recordTemplate->setActive(false);
    // The canvas starts hidden so that the first UpdateState that finds the player near sees a
    // change and starts the score and leaderboard rounds.
    if (canvas) canvas->setEnabled(false);
    // Unknown blocks score reports until a ban list has been read and checked.
    playerState = PlayerStates::Unknown;
    usersNames.clear();
    // Subscribed before the services are activated below, because sign-in requests the ban list
    // and its answer arrives through this event.
    if (InternetHandler::SINGLETON)
        InternetHandler::SINGLETON->OnBannedPlayerGot.add(this, &GooglePlayManager::CheckIfPlayerIsLegit);
    GameManager::OnCloudSaveDue.add(this, &GooglePlayManager::SaveOnCloud);
    invokeRepeating("UpdateState", 1, 1, [this] { UpdateState(); });
    ActivateGooglePlayServices();
}

// Handler of GameManager::OnCloudSaveDue. A save held back here is not queued; the next raise of
// the event tries again.
void GooglePlayManager::SaveOnCloud() {
    // Until the player has answered the recovery offer, the cloud keeps the game it holds:
    // a fresh game on a new computer must not overwrite the one the player came to recover.
    if (recoveryPending) {
        eng::logInfo("Cloud save held back: a cloud game is offered for recovery");
        return;
    }
    OpenCloudSave(true);
}

// Lifts only the block. Nothing is written here, so the cloud keeps its old game until the next
// save falls due.
void GooglePlayManager::RecoveryDeclined() {
    recoveryPending = false;
}

// Takes back the subscriptions made in start, whose handlers point at this component.
void GooglePlayManager::onDestroy() {
    GameManager::OnCloudSaveDue.remove(this, &GooglePlayManager::SaveOnCloud);
    if (InternetHandler::SINGLETON) InternetHandler::SINGLETON->OnBannedPlayerGot.removeAll(this);
    // Cleared only while it still names this component, since another manager's start may already
    // have put itself there.
    if (SINGLETON == this) SINGLETON.reset();
}

std::int32_t GooglePlayManager::GetPlayerDealershipTotalValue() {
    // Summed wide; the score is a 32-bit number.
    std::int64_t total = DataHandler::data ? DataHandler::data->moneyInWallet : 0;
    // The worth object's total replaces the wallet and is not added to it, so an implementation
    // has to count the money itself.
    if (SINGLETON && SINGLETON->worth) total = SINGLETON->worth->TotalValue();
    // A total of 3,000,000,000 is reported as 2,147,483,647; a bare cast would wrap it to a
    // negative score.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

void GooglePlayManager::SendToYouTubeHelpPage() {
    if (links && !helpVideoUrl.empty()) links->open(helpVideoUrl);
}

// While offline this shows the error and calls itself again a second later, until the network is
// reachable. A session that is already signed in is not activated a second time.
void GooglePlayManager::ActivateGooglePlayServices() {
    if (!eng::Network::internetReachable()) {
        // Passes false because this path repeats every second, and each pass would otherwise send
        // another message to the laptop panel.
        ExitWithErrorCode("Connettiti ad internet per partecipare alla classifica globale", false);
        invoke("ActivateGooglePlayServices", 1, [this] { ActivateGooglePlayServices(); });
        return;
    }
    if (services && services->isSignedIn()) return;
    if (services) services->activate();
    AuthenticateUser();
    CheckIfNeededToRecoverData();
    if (errorPanel) errorPanel->setActive(false);
    if (authenticatedPanel) authenticatedPanel->setActive(true);
}

void GooglePlayManager::AuthenticateUser() {
    // The reply can come long after the call, so the lambda carries its own reference and tests it
    // before touching the component.
    auto done = [self = eng::Ref<GooglePlayManager>(this)](bool success) {
        if (!self) return;
        if (!success) {
            self->ExitWithErrorCode("Connessione a Google Play fallita", true);
            return;
        }
        // OnScoresLoaded recognises the player among the top rows only when their id is in
        // usersNames, so the entry has to exist before the leaderboard is loaded.
        self->usersNames[self->services->localUserId()] = self->services->localUserName();
        // At the first sign-in playerState is still Unknown, so this call just requests the ban
        // list. The score follows from CheckIfPlayerIsLegit.
        self->AddScoreToDealershipValueLeaderboard();
        self->RefreshLeaderboard();
    };
    // Having no platform is handled as a failed sign-in, through the same callback.
    if (!services) {
        done(false);
        return;
    }
    services->signIn(done);
}

// Swaps the authenticated panel for the error panel. With fireMessage the same text also goes to
// the laptop's message panel for 4 seconds.
void GooglePlayManager::ExitWithErrorCode(const std::string& error, bool fireMessage) {
    if (errorPanel) errorPanel->setActive(true);
    if (authenticatedPanel) authenticatedPanel->setActive(false);
    if (errorText) errorText->setText(error);
    if (fireMessage)
        Tell(laptopMessageHandler, MittenteMessaggio::Impostazioni, TipiDiMessaggio::Errore, error, 4);
}

// Each round asks for a fresh ban list first, so a ban that appears during play is noticed at a
// later round. The report below uses the state left by earlier lists, not the one just requested.
void GooglePlayManager::AddScoreToDealershipValueLeaderboard() {
    if (InternetHandler::SINGLETON)
        InternetHandler::SINGLETON->startCoroutine(InternetHandler::SINGLETON->GetBannedPlayers());
    // Unknown and Banned end the chain here without a new timer. CheckIfPlayerIsLegit starts it
    // again when the state turns to Ok.
    if (playerState != PlayerStates::Ok) return;
    AddScoreToLeaderboard(leaderboardId, GetPlayerDealershipTotalValue());
    if (services && services->isSignedIn())
        invoke("AddScoreToDealershipValueLeaderboard", 30,
               [this] { AddScoreToDealershipValueLeaderboard(); });
}

// Compares the player's display name exactly, including case and blanks. A match wins whatever the
// state was before, and a later list without the name turns Banned back into Ok.
void GooglePlayManager::CheckIfPlayerIsLegit(const std::vector<std::string>& playersBanned) {
    const std::string me = services ? services->localUserName() : std::string();
    for (const std::string& name : playersBanned) {
        if (name == me) {
            OnPlayerBanned.raise();
            playerState = PlayerStates::Banned;
            return;
        }
    }
    // Without this return each list would start another score round, which requests a list again,
    // and the two would call each other with no 30-second pause.
    if (playerState == PlayerStates::Ok) return;
    playerState = PlayerStates::Ok;
    AddScoreToDealershipValueLeaderboard();
}

// Sends only a new best. With 50,000 already sent, 50,000 stops here and 50,001 goes out.
void GooglePlayManager::AddScoreToLeaderboard(const std::string& leaderboardID, std::int32_t localScore) {
    GameData* data = DataHandler::data.get();
    if (!services || !services->isSignedIn() || !data || data->dealershipValueRecordSent >= localScore)
        return;
    services->reportScore(localScore, leaderboardID, [localScore](bool ok) {
        // Fetched again instead of captured, because the answer comes later and the record may be
        // gone by then.
        GameData* d = DataHandler::data.get();
        if (!ok || !d) return;
        // Noted only after the platform confirms, so a failed report is tried again in the next
        // round.
        d->dealershipValueRecordSent = localScore;
        if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    });
}

// Loads the top three and repeats every 30 seconds while signed in. UpdateState ends the
// repetition when the player walks away.
void GooglePlayManager::RefreshLeaderboard() {
    eng::logInfo("LOADING SCORES");
    if (services)
        services->loadTopScores(leaderboardId, 3,
                                [self = eng::Ref<GooglePlayManager>(this)](const eng::LeaderboardPage& p) {
                                    if (self) self->OnScoresLoaded(p);
                                });
    if (services && services->isSignedIn())
        invoke("RefreshLeaderboard", 30, [this] { RefreshLeaderboard(); });
}

// Null when the prefab or the container is missing. SetRow ignores a null row, and OnScoresLoaded
// tests the player's own row before using it further.
eng::GameObject* GooglePlayManager::NewRow() {
    if (!recordPrefab || !leaderboardContainer) return nullptr;
    return eng::instantiate(recordPrefab, &leaderboardContainer->transform());
}

// Fills children 0, 1 and 2 with name, value and rank, skipping texts the row lacks. An empty name
// keeps the text already shown, which OnScoresLoaded uses while a name is still being fetched.
void GooglePlayManager::SetRow(eng::GameObject* row, const std::string& name, std::int64_t value, int rank) {
    if (!row) return;
    auto text = [row](int child) -> eng::ui::Text* {
        if (row->transform().childCount() <= child) return nullptr;
        return row->transform().getChild(child)->gameObject()->getComponent<eng::ui::Text>();
    };
    if (auto* t = text(0); t && !name.empty()) t->setText(name);
    const auto clamped = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    if (auto* t = text(1)) t->setText(FormatNumberWithDotsEveryTousand(clamped) + "$");
    if (auto* t = text(2)) t->setText(std::to_string(rank));
    row->setActive(true);
}

void GooglePlayManager::OnScoresLoaded(const eng::LeaderboardPage& page) {
    eng::logInfo("Loaded scores");
    eng::logInfo("Ciclying into items");
    if (!leaderboardContainer) return;
    eng::Transform& box = leaderboardContainer->transform();
    const std::string me = services ? services->localUserId() : std::string();
    bool onBoard = false;
    for (std::size_t i = 0; i < page.top.size(); ++i) {
        const eng::LeaderboardScore& s = page.top[i];
        eng::logInfo("Child at ", i, ": ", box.childCount());
        const int idx = static_cast<int>(i);
        // Child 0 is the template, so score i belongs in child i + 1. With four children, i = 2
        // reuses child 3; with the template alone, i = 0 makes a new row.
        eng::GameObject* row = idx < box.childCount() - 1 ? box.getChild(idx + 1)->gameObject() : NewRow();
        // Value and rank go up at once; the name follows below, either from the cache or when the
        // platform answers.
        SetRow(row, {}, s.value, s.rank);
        if (auto it = usersNames.find(s.userId); it != usersNames.end()) {
            SetRow(row, it->second, s.value, s.rank);
            if (!onBoard && s.userId == me) onBoard = true;
        } else if (services) {
            // The row may be destroyed before the names arrive, so the callback holds a reference
            // it can test instead of the bare pointer.
            eng::Ref<eng::GameObject> rowRef(row);
            services->loadUserNames({s.userId}, [self = eng::Ref<GooglePlayManager>(this), rowRef,
                                                 id = s.userId, s](const std::vector<std::string>& names) {
                if (!self || names.empty()) return;
                // Cached so that the next refresh finds the name without another request.
                self->usersNames.emplace(id, names[0]);
                if (rowRef) self->SetRow(rowRef.get(), names[0], s.value, s.rank);
            });
        }
    }
    if (!onBoard) {
        // After the template and three top rows, index 4 is the player's own row: five children
        // mean it exists, four mean it has to be made.
        eng::GameObject* own = box.childCount() >= 5 ? box.getChild(4)->gameObject() : NewRow();
        const std::string name = services ? services->localUserName() : std::string();
        if (page.hasOwn) {
            SetRow(own, name, page.own.value, page.own.rank);
        } else if (own) {
            // Not on the board yet: the player sees what they would report, without a rank.
            SetRow(own, name, GetPlayerDealershipTotalValue(), 0);
            // Has to follow SetRow, which has just written the rank as "0".
            if (own->transform().childCount() > 2)
                if (auto* rank = own->transform().getChild(2)->gameObject()->getComponent<eng::ui::Text>())
                    rank->setText("-");
        }
    } else if (box.childCount() >= 5) {
        // The player is among the top rows, so the separate row from an earlier refresh would show
        // them twice.
        eng::destroy(box.getChild(4)->gameObject());
    }
}

// Runs once a second and acts only on a change, so standing in front of the screen does not start
// the rounds again at every tick.
void GooglePlayManager::UpdateState() {
    PlayerController* player = PlayerController::SINGLETON.get();
    const bool visible = TVRenderer && TVRenderer->isVisible();
    const bool watched = visible && player &&
                         HorizontalDistance(transform().position(), player->transform().position()) < 2.5f;
    const bool shown = canvas && canvas->enabled();
    if (watched && !shown) {
        if (canvas) canvas->setEnabled(true);
        AddScoreToDealershipValueLeaderboard();
        RefreshLeaderboard();
    } else if (!watched && shown) {
        // Ends the 30-second score and leaderboard rounds. It also stops UpdateState itself, which
        // is why that timer is set up again below.
        cancelInvoke();
        canvas->setEnabled(false);
        invokeRepeating("UpdateState", 1, 1, [this] { UpdateState(); });
    }
}

// ---- Cloud save ----

std::string GooglePlayManager::GetSaveString(const GameData& data) {
    // Field order is money, stand levels, building, inventory, cars on display, personal cars.
    // Money 5000, levels 1 and 2, building 2, no cars and personal cars 3 and 7 give
    // "5000|1;2|2|||3;7". Text from GetAllResources must hold neither "|" nor ";", or the fields
    // would not split back.
    std::string out = std::to_string(data.moneyInWallet) + "|";
    auto join = [&out](const auto& list, auto toText) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            out += toText(list[i]);
            // No separator after the last item: it would read back as an extra empty part, which
            // ParseInt refuses.
            if (i + 1 < list.size()) out += ";";
        }
    };
    join(data.dealershipExposersLevels, [](std::int32_t l) { return std::to_string(l); });
    out += "|" + std::to_string(data.currentDealership) + "|";
    join(data.carsInInventory, [](const CarGeneratedItem& c) { return c.GetAllResources(); });
    out += "|";
    join(data.carsOnExposure, [](const CarGeneratedItem& c) { return c.GetAllResources(); });
    out += "|";
    join(data.personalCars, [](const PersonalCar& p) { return std::to_string(p.ID); });
    return out;
}

// Parses every field before building anything, and works on a copy of base, so a refusal leaves
// the caller's record as it was.
std::optional<GameData> GooglePlayManager::ParseSaveString(const std::string& text, const GameData& base,
                                                           std::int32_t dealershipCount) {
    // Texts over 1,048,576 bytes are turned away before any splitting or copying.
    if (text.size() > (1u << 20)) return std::nullopt;
    const auto fields = Split(text, '|');
    if (fields.size() != 6) return std::nullopt;
    const auto money = ParseInt(fields[0]);
    const auto levels =
        ParseList<std::int32_t>(fields[1], [](std::string_view s) -> std::optional<std::int32_t> {
            auto v = ParseInt(s);
            // Levels count from 1, so a single "0" refuses the whole text.
            if (!v || *v < 1) return std::nullopt;
            return v;
        });
    const auto dealership = ParseInt(fields[2]);
    const auto car = [](std::string_view s) { return CarGeneratedItem::FromResources(s); };
    const auto inventory = ParseList<CarGeneratedItem>(fields[3], car);
    const auto exposure = ParseList<CarGeneratedItem>(fields[4], car);
    const auto personal =
        ParseList<PersonalCar>(fields[5], [](std::string_view s) -> std::optional<PersonalCar> {
            auto v = ParseInt(s);
            if (!v) return std::nullopt;
            return PersonalCar(*v);
        });
    // A list of levels must have at least one entry, while the three car lists may be empty. With
    // a dealershipCount of 3, buildings 1 to 3 pass and 0 or 4 is refused.
    if (!money || !levels || levels->empty() || !dealership || *dealership < 1 ||
        *dealership > dealershipCount || !inventory || !exposure || !personal)
        return std::nullopt;
    // Starting from base keeps what the text does not carry, such as dealershipValueRecordSent and
    // the tutorial flag.
    GameData out = base;
    out.moneyInWallet = *money;
    out.dealershipExposersLevels = *levels;
    out.currentDealership = *dealership;
    out.carsInInventory = *inventory;
    out.carsOnExposure = *exposure;
    out.personalCars = *personal;
    // The text carries no paint: a car this device already knows keeps its colour.
    for (PersonalCar& owned : out.personalCars)
        for (const PersonalCar& known : base.personalCars)
            if (known.ID == owned.ID) owned.carColor = known.carColor;
    return out;
}

// Overwrites the record in place, so pointers to it stay valid; RecoverGame goes on using its own
// after this call.
bool GooglePlayManager::LoadSaveString(const std::string& loadedData) {
    GameData* data = DataHandler::data.get();
    if (!data) return false;
    auto parsed = ParseSaveString(loadedData, *data, dealershipCount);
    if (!parsed) {
        eng::logWarning("Cloud save text refused: it is not a game of this version");
        Tell(ScreenPanel(screenSpaceMessageHandler), MittenteMessaggio::Impostazioni, TipiDiMessaggio::Errore,
             "Il salvataggio sul cloud è danneggiato: la partita sul dispositivo resta com'è.", 6);
        return false;
    }
    *data = std::move(*parsed);
    return true;
}

void GooglePlayManager::OpenCloudSave(bool saving) {
    eng::logInfo("Opening cloud save, saving: ", saving ? "True" : "False");
    if (!services || !services->isSignedIn()) return;
    // Set before the slot is opened, because OnCloudSave runs from that callback and branches on
    // it.
    isSaving = saving;
    services->openSlot(
        kSlotName, [self = eng::Ref<GooglePlayManager>(this)](eng::SlotStatus st, const eng::SlotMeta* m) {
            if (self) self->OnCloudSave(st, m);
        });
}

// Second step of both directions: reading continues in LoadCallBack, writing in SaveCallBack. A
// slot that did not open ends here with just the log line.
void GooglePlayManager::OnCloudSave(eng::SlotStatus status, const eng::SlotMeta* meta) {
    eng::logInfo("Got cloud save: ", status == eng::SlotStatus::Success ? "Success" : "Failure",
                 " meta: ", meta ? meta->name : std::string("null"));
    if (status != eng::SlotStatus::Success || !meta || !services) return;
    auto self = eng::Ref<GooglePlayManager>(this);
    if (!isSaving) {
        services->readSlot(*meta, [self](eng::SlotStatus st, const std::string& bytes) {
            if (self) self->LoadCallBack(st, bytes);
        });
        return;
    }
    // The record is taken when the slot has opened, so the text holds the game as it is now and
    // not as it was when the save was requested.
    const GameData* data = DataHandler::data.get();
    if (!data) return;
    services->commitSlot(*meta, "Update of : " + NowText(), GetSaveString(*data),
                         [self](eng::SlotStatus st, const eng::SlotMeta* m) {
                             if (self) self->SaveCallBack(st, m);
                         });
}

void GooglePlayManager::SaveCallBack(eng::SlotStatus status, const eng::SlotMeta*) {
    if (status != eng::SlotStatus::Success) return;
    Tell(ScreenPanel(screenSpaceMessageHandler), MittenteMessaggio::Impostazioni, TipiDiMessaggio::Successo,
         "Il gioco è stato salvato sul cloud con successo!", 6);
}

// Hands the text on as an event instead of loading it. RecoverData is subscribed by
// CheckIfNeededToRecoverData.
void GooglePlayManager::LoadCallBack(eng::SlotStatus status, const std::string& data) {
    if (status != eng::SlotStatus::Success) return;
    if (OnDataLoaded.hasHandlers()) OnDataLoaded.raise(data);
}

void GooglePlayManager::CheckIfNeededToRecoverData() {
    eng::logInfo("Checking if user needs to recover data");
    const GameData* data = DataHandler::data.get();
    if (!data || !data->canRecoverGame || !eng::Network::internetReachable()) return;
    // Removed before it is added, so that a repeated check leaves one subscription and one offer
    // per read.
    OnDataLoaded.remove(this, &GooglePlayManager::RecoverData);
    OnDataLoaded.add(this, &GooglePlayManager::RecoverData);
    OpenCloudSave(false);
}

// Four outcomes, in this order: an empty slot is ignored, the same game is ignored, a damaged text
// is reported, and anything else is offered to the player.
void GooglePlayManager::RecoverData(const std::string& data) {
    eng::logInfo("GOT DATA FROM CLOUD SAVE: ", data);
    if (data.empty()) return;
    // Offered only when it would load: a damaged text is refused here, once, not after
    // the player has chosen to recover it.
    const GameData* record = DataHandler::data.get();
    // Compares the saved text, so a difference it does not carry, such as paint, does not lead to
    // an offer.
    if (record && data == GetSaveString(*record)) return; // the cloud holds this very game
    if (!record || !ParseSaveString(data, *record, dealershipCount)) {
        LoadSaveString(data); // tells the player, changes nothing
        return;
    }
    // Set before the event is raised: a handler that declines at once clears the flag, and setting
    // it afterwards would block saves again.
    recoveryPending = true;
    OnRecoveryOffered.raise(data);
}

// Runs when the offer is accepted, and parses the text afresh against the record as it is now.
void GooglePlayManager::RecoverGame(const std::string& data) {
    GameData* record = DataHandler::data.get();
    if (!record) return;
    if (!LoadSaveString(data)) return;
    // Keeps CheckIfNeededToRecoverData from reading the cloud for another offer.
    record->canRecoverGame = false;
    // A recovered game is no new player's: the scene reloaded below starts without a tutorial.
    record->hasToTutorial = false;
    // Stored before the menu is entered, so the recovered game and both flags are on the device
    // when the scene changes.
    if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    if (GameManager::SINGLETON) GameManager::SINGLETON->GotoMenu();
}
