/*
 * Steps through the tutorial's messages with a timer that keeps rescheduling itself. start chooses
 * the first entry from the cars the record holds; ShowMessage then either sends a line and moves
 * on after its reading time, or stays on a conditional message while ConditionsNotPassed arms the
 * next check. Running off the end of the list, or a record with no tutorial due, leads to
 * EndTutorial, which releases the game and removes the component. The parser rejects a sequence
 * whose entries do not fit the indexes start jumps to.
 */
#include "game/ui/TutorialHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/core/DataHandler.h"
#include "game/core/GameData.h"
#include "game/core/GameManager.h"
#include "game/core/JsonText.h"
#include "game/core/SoundHandler.h"
#include "game/core/StrictJson.h"
#include "game/customers/SubtitlesHandler.h"
#include "game/market/ShopHandler.h"
#include "game/online/InternetHandler.h"
#include "game/ui/UIHandler.h"

#include <algorithm>

eng::Ref<TutorialHandler> TutorialHandler::SINGLETON;

namespace {

using StrictJson::Json;

bool Shown(const eng::Ref<eng::GameObject>& panel) {
    // Looks at the whole hierarchy, so a panel that is switched on under an inactive parent does
    // not count as shown.
    return panel && panel->activeInHierarchy();
}

void SetShown(const eng::Ref<eng::GameObject>& button, bool on) {
    if (button) button->setActive(on);
}

std::size_t InventoryCount() {
    // Without a record the count is zero, so the conditions that wait for a car keep waiting.
    return DataHandler::data ? DataHandler::data->carsInInventory.size() : 0;
}

std::size_t ExposureCount() {
    return DataHandler::data ? DataHandler::data->carsOnExposure.size() : 0;
}

void PlayReceived() {
    if (SoundHandler::SINGLETON) SoundHandler::SINGLETON->PlayMessaggioRicevutoClip();
}

} // namespace

const std::vector<std::string>& TutorialHandler::Conditions() {
    // These names must match the comparisons in ConditionsNotPassed. A name added here alone would
    // get through the parser and then pass at once with a warning.
    static const std::vector<std::string> names{"computer", "bank", "shop", "buyCar", "inventory", "showCar"};
    return names;
}

void TutorialHandler::awake() {
    SINGLETON = this;
    // From now on a pending tutorial holds the customers back until it ends.
    if (GameManager::SINGLETON) GameManager::SINGLETON->tutorialAvailable = true;
}

void TutorialHandler::onDestroy() {
    // If another instance has taken over SINGLETON, this one must not clear that reference or
    // lower the flag the other one relies on.
    if (SINGLETON != this) return;
    SINGLETON.reset();
    if (GameManager::SINGLETON) GameManager::SINGLETON->tutorialAvailable = false;
}

void TutorialHandler::start() {
    const GameData* data = DataHandler::data.get();
    if (!data || !data->hasToTutorial) {
        EndTutorial();
        return;
    }
    // The display is checked before the inventory because a player can have cars in both; the
    // furthest progress decides.
    if (!data->carsOnExposure.empty()) {
        currentMessage = kShowCarResume;
    } else if (data->carsInInventory.empty()) {
        // Only the bank is offered at first. ConditionsNotPassed reveals the shop button when
        // "bank" passes and the inventory button when "buyCar" passes.
        SetShown(bankBTN, true);
        SetShown(shopBTN, false);
        SetShown(inventoryBTN, false);
        // The first market is made now, not at the end of a refresh period.
        if (DataHandler::SINGLETON) DataHandler::SINGLETON->ResetLastShopRefreshTime();
        // Ten times the current frame time, about 0.17 seconds at 60 frames per second, so the
        // check runs some frames after start.
        invoke("CheckIfPlayerCanRefreshShop", 10 * eng::Time::deltaTime(),
               [this] { CheckIfPlayerCanRefreshShop(); });
    } else {
        currentMessage = kInventoryResume;
    }
    invoke("ShowMessage", 1.0f, [this] { ShowMessage(); });
}

void TutorialHandler::CheckIfPlayerCanRefreshShop() {
    InternetHandler* net = InternetHandler::SINGLETON.get();
    // A missing network component counts as offline, and the market is then made here.
    if (net && net->InternetReachable()) return; // the market clock regenerates it
    if (ShopHandler::SINGLETON) ShopHandler::SINGLETON->RefreshShop(true);
}

bool TutorialHandler::SubtitleShows(const std::string& text) const {
    // Uses the text known to UIHandler first, then the first child of the subtitles panel. If
    // neither exists the answer is false, and a waiting message is sent again at each check.
    const eng::ui::Text* line = UIHandler::SINGLETON ? UIHandler::SINGLETON->subtitlesText.get() : nullptr;
    if (!line && SubtitlesHandler::SINGLETON && SubtitlesHandler::SINGLETON->subtitlesObject) {
        eng::Transform& panel = SubtitlesHandler::SINGLETON->subtitlesObject->transform();
        if (panel.childCount() > 0) line = panel.getChild(0)->gameObject()->getComponent<eng::ui::Text>();
    }
    // A line closed since it was written shows nothing.
    return line && line->gameObject()->activeInHierarchy() && line->text() == text;
}

void TutorialHandler::ShowMessage() {
    if (ended) return;
    // Nothing is said behind the start-up window, where the player would miss it.
    if (GameManager::SINGLETON && GameManager::SINGLETON->startupWindowOpen) {
        invoke("ShowMessage", kCheckInterval, [this] { ShowMessage(); });
        return;
    }
    // Running past the last message is the normal way to finish: with 10 messages, index 10 ends
    // the tutorial.
    if (currentMessage < 0 || currentMessage >= static_cast<std::int32_t>(messages.size())) {
        EndTutorial();
        return;
    }
    const TutorialMessageStruct& message = messages[static_cast<std::size_t>(currentMessage)];
    currentCondition = message.condition;
    const std::string text = message.messageTraduction.empty() ? std::string() : message.messageTraduction[0];
    SubtitlesHandler* subtitles = SubtitlesHandler::SINGLETON.get();

    if (currentCondition.empty()) {
        // Without a subtitles component the reading time is still computed, so the sequence keeps
        // its pace.
        const float time = subtitles ? subtitles->SendSubtitle(text) : SubtitlesHandler::GetTimeToRead(text);
        invoke("ShowMessage", time, [this] { ShowMessage(); });
        PlayReceived();
        // Advanced when the line is sent, not when it has been read; the call scheduled above then
        // finds the next message.
        ++currentMessage;
        return;
    }
    // This call also schedules the next ShowMessage, so neither branch below may schedule another
    // one, or two timers would run side by side.
    if (ConditionsNotPassed()) {
        // Sent again only when the line has been closed or replaced; otherwise the text and its
        // sound would repeat at each check.
        if (!SubtitleShows(text)) {
            if (subtitles) subtitles->SendSubtitleWithoutLeaving(text);
            PlayReceived();
        }
        return;
    }
    // The check already scheduled shows the next message. A condition that is met on the first
    // look skips its message without showing it.
    ++currentMessage;
}

bool TutorialHandler::ConditionsNotPassed() {
    // Armed before the tests so that each return below leaves a check pending; without it the
    // sequence would stop here.
    invoke("ShowMessage", kCheckInterval, [this] { ShowMessage(); });
    const UIHandler* ui = UIHandler::SINGLETON.get();
    if (currentCondition == "computer") {
        return !(ui && ui->CanvasRenderer && ui->CanvasRenderer->enabled());
    }
    if (currentCondition == "bank") {
        if (!(ui && Shown(ui->bankPanel))) return true;
        SetShown(shopBTN, true);
        return false;
    }
    if (currentCondition == "shop") {
        // Owning a car passes too, so a player who bought one and closed the shop between two
        // checks is not held back.
        return !((ui && Shown(ui->shopPanel)) || InventoryCount() > 0);
    }
    if (currentCondition == "buyCar") {
        if (InventoryCount() == 0) return true;
        SetShown(inventoryBTN, true);
        return false;
    }
    if (currentCondition == "inventory") {
        // A car on display passes as well, for a player who opened and closed the inventory
        // between two checks.
        return !((ui && Shown(ui->inventoryPanel)) || ExposureCount() > 0);
    }
    if (currentCondition == "showCar") {
        if (ExposureCount() == 0) return true;
        // Recorded as soon as a car is on display, so quitting during the closing lines does not
        // bring the tutorial back. The flag must change before SaveGame writes the record.
        if (DataHandler::data) DataHandler::data->hasToTutorial = false;
        if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
        return false;
    }
    // The parser refuses unknown names, so this is reached only by messages set in some other way.
    // Passing keeps such a name from blocking the player for good.
    eng::logWarning("TutorialHandler: unknown condition \"", currentCondition, "\" passes at once");
    return false;
}

void TutorialHandler::EndTutorial() {
    if (ended) return;
    // Set before the calls below, so a second call that comes through any of them returns at the
    // top.
    ended = true;
    // Drops the pending message and market checks, which would otherwise run on a finished
    // tutorial.
    cancelInvoke();
    if (eng::GameObject* collider = eng::GameObject::findWithTag(kColliderTag)) eng::destroy(collider);
    // The sequence may also end without its "showCar" step (a player who resumed past it):
    // a finished tutorial is never offered again.
    if (DataHandler::data && DataHandler::data->hasToTutorial) {
        DataHandler::data->hasToTutorial = false;
        if (DataHandler::SINGLETON) DataHandler::SINGLETON->SaveGame();
    }
    if (GameManager* manager = GameManager::SINGLETON.get()) {
        // Lowered before StartGame, so the game does not start with the tutorial still marked as
        // pending.
        manager->tutorialAvailable = false;
        // At scene start the manager's own start is still due, once the dealership is filled:
        // the bus must not leave before it knows its seats.
        if (!manager->isInvoking("StartGame")) manager->StartGame();
    }
    SetShown(bankBTN, true);
    SetShown(shopBTN, true);
    SetShown(inventoryBTN, true);
    eng::destroy(this);
}

LoadResult<std::vector<TutorialHandler::TutorialMessageStruct>>
TutorialHandler::ParseTutorialMessages(std::string_view text, std::string_view fileName) {
    LoadResult<std::vector<TutorialMessageStruct>> result;
    auto fail = [&](const std::string& why) {
        // Entries parsed before the error are dropped, so a failed load does not hand out half a
        // sequence.
        result.value.clear();
        result.error = std::string(fileName) + ": " + why;
        return result;
    };
    std::string problem;
    const Json root = JsonText::Parse(text, problem);
    if (root.is_discarded()) return fail("not valid JSON (" + problem + ")");
    if (!root.is_object()) return fail("must be an object with a messages list");
    StrictJson::Fields file(&root, problem);
    file.Allow({"messages"});
    file.NoOtherFields();
    const Json* list = file.Find("messages", StrictJson::kOptional);
    // A missing list and one of the wrong type are reported by the same message.
    file.Check(list && list->is_array(), "missing list messages");
    if (file.failed()) return fail(problem);
    std::size_t n = 0;
    for (const Json& entry : *list) {
        // Raised before use, so error lines count entries from 1.
        ++n;
        StrictJson::Fields fields(&entry, problem);
        fields.Allow({"messageTraduction", "condition"});
        fields.NoOtherFields();
        TutorialMessageStruct m;
        const Json* texts = fields.Find("messageTraduction", StrictJson::kOptional);
        fields.Check(texts && texts->is_array() && !texts->empty(),
                     "messageTraduction must be a non-empty list");
        // This guard also keeps the loop from following a null pointer when the list is missing.
        if (!fields.failed())
            for (const Json& t : *texts) {
                if (!t.is_string() || t.get_ref<const std::string&>().empty()) {
                    fields.Fail("every messageTraduction must be a non-empty text");
                    break;
                }
                m.messageTraduction.push_back(t.get<std::string>());
            }
        // An absent condition leaves the text empty, which makes it a timed message.
        if (const Json* c = fields.Find("condition", StrictJson::kOptional)) {
            fields.Check(c->is_string(), "condition must be a text");
            if (!fields.failed()) m.condition = c->get<std::string>();
            const auto& known = Conditions();
            fields.Check(m.condition.empty() ||
                             std::find(known.begin(), known.end(), m.condition) != known.end(),
                         "unknown condition \"" + m.condition + "\"");
        }
        if (fields.failed()) return fail(StrictJson::EntryLabel("", n, entry) + ": " + problem);
        result.value.push_back(std::move(m));
    }
    // A player who restarts is put back at these places by what they own.
    const auto& v = result.value;
    // Index 9 must exist, so 10 messages are the minimum. This has to come before the two checks
    // below, which read indexes 7 and 8.
    if (v.size() <= static_cast<std::size_t>(kShowCarResume))
        return fail("needs at least " + std::to_string(kShowCarResume + 1) + " messages");
    if (v[kInventoryResume].condition != "inventory")
        return fail("entry " + std::to_string(kInventoryResume + 1) + " must wait for \"inventory\"");
    // The resume point is the line right after the "showCar" step, so index 8 must be that step.
    // The error counts from 1 and calls it entry 9.
    if (v[kShowCarResume - 1].condition != "showCar")
        return fail("entry " + std::to_string(kShowCarResume) + " must wait for \"showCar\"");
    return result;
}

LoadResult<std::vector<TutorialHandler::TutorialMessageStruct>>
TutorialHandler::LoadTutorialMessages(const std::filesystem::path& file) {
    return StrictJson::Load(file, "data/" + file.filename().string(), ParseTutorialMessages);
}
