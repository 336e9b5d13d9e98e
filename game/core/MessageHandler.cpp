/*
 * Shows queued messages one after another on a single panel. Four parallel vectors form the queue:
 * the same index in each describes one message, so they must grow and shrink together.
 * SendMessageToUser appends and starts a free panel; ShowNextMessage displays the front entry, and
 * HandleAnimationStop removes it and schedules StopAnimating, which shows the next message or
 * closes the panel. The text in panelText_ marks the panel as taken, even while no animation runs.
 */
#include "game/core/MessageHandler.h"

#include "engine/scene/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/SoundHandler.h"

std::shared_ptr<const MessageHold> NeverHold() {
    struct Never final : MessageHold {
        bool Holding() const override { return false; }
    };
    // One stateless instance is shared by every caller.
    static const auto never = std::make_shared<const Never>();
    return never;
}

namespace {
constexpr const char* kIsAnimating = "IsAnimating";
constexpr const char* kWaiting = " _ ";
} // namespace

void MessageHandler::awake() {
    if (panelAnimator) panelAnimator->gameObject()->setActive(true);
}

void MessageHandler::start() {
    ResetText();
    messaggiInCoda.clear();
    tempoVisibileMessaggiInCoda.clear();
    mittentiInCoda.clear();
    tipiDiMessaggiInCoda.clear();
    // The interaction-canvas binding applies to panels on world-space interaction
    // canvases, which come with the dealership's interactive objects.
}

std::string MessageHandler::PanelText() const {
    return panelText_;
}

bool MessageHandler::IsAnimating() const {
    return panelAnimator && panelAnimator->getBool(kIsAnimating);
}

void MessageHandler::SetPanelText(const std::string& text) {
    panelText_ = text;
    if (testoMessaggio) testoMessaggio->setText(text);
}

// The message on show has already left the queue, so both places are searched. An empty text
// matches a free panel and is therefore dropped.
bool MessageHandler::MessageExists(const std::string& testo) const {
    if (panelText_ == testo) return true;
    for (auto& m : messaggiInCoda)
        if (m == testo) return true;
    return false;
}

void MessageHandler::SendMessageToUser(MittenteMessaggio mittenteMessaggio, TipiDiMessaggio tipoMessaggio,
                                       const std::string& testo, int tempoDiVisibilita) {
    if (MessageExists(testo)) return;
    messaggiInCoda.push_back(testo);
    mittentiInCoda.push_back(mittenteMessaggio);
    tipiDiMessaggiInCoda.push_back(tipoMessaggio);
    tempoVisibileMessaggiInCoda.push_back(tempoDiVisibilita);
    // A busy panel needs no start here: StopAnimating or ResetText picks the queued message up.
    if (IsAnimating() || !panelText_.empty()) return;
    if (hold && hold->Holding()) {
        // The placeholder is not empty, so messages sent during these 5 seconds only join the
        // queue instead of starting the panel a second time.
        SetPanelText(kWaiting);
        invoke("ShowNextMessage", 5, [this] { ShowNextMessage(); });
        return;
    }
    ShowNextMessage();
}

void MessageHandler::PopMessageStack() {
    if (messaggiInCoda.empty()) return;
    messaggiInCoda.erase(messaggiInCoda.begin());
    tempoVisibileMessaggiInCoda.erase(tempoVisibileMessaggiInCoda.begin());
    mittentiInCoda.erase(mittentiInCoda.begin());
    tipiDiMessaggiInCoda.erase(tipiDiMessaggiInCoda.begin());
}

void MessageHandler::PlaySoundBasedOnMessageType() {
    if (tipiDiMessaggiInCoda.empty() || !SoundHandler::SINGLETON) return;
    SoundHandler& s = *SoundHandler::SINGLETON;
    switch (tipiDiMessaggiInCoda.front()) {
    case TipiDiMessaggio::Info:
        s.PlayInfoRicevutaClip();
        break;
    case TipiDiMessaggio::Avviso:
        s.PlayMessaggioAvvisoClip();
        break;
    case TipiDiMessaggio::Errore:
        s.PlayMessaggioErroreClip();
        break;
    case TipiDiMessaggio::Successo:
        s.PlayMessaggioSuccessoClip();
        break;
    }
}

void MessageHandler::ShowNextMessage() {
    if (messaggiInCoda.empty()) return;
    // Sound, speed, colour and icon all read the front entries, so they must come before
    // HandleAnimationStop pops them.
    PlaySoundBasedOnMessageType();
    if (panelAnimator) {
        panelAnimator->setBool(kIsAnimating, true);
        // Longer messages play slower: 6 seconds gives speed 0.5, 3 seconds gives 1.
        panelAnimator->speed = 3.0f / static_cast<float>(tempoVisibileMessaggiInCoda.front());
    }
    SetPanelText(messaggiInCoda.front());
    const auto type = static_cast<size_t>(tipiDiMessaggiInCoda.front());
    // A type without a configured colour keeps the previous one; the icon below follows the same
    // rule.
    if (testoMessaggio && type < coloriAvvisi.size()) {
        const eng::Color c = eng::toColor(coloriAvvisi[type]);
        testoMessaggio->setColor({c.r, c.g, c.b, c.a});
    }
    const auto sender = static_cast<size_t>(mittentiInCoda.front());
    if (iconaMessaggio && sender < iconeMittenti.size()) iconaMessaggio->setSprite(iconeMittenti[sender]);
    HandleAnimationStop();
}

void MessageHandler::HandleAnimationStop() {
    if (messaggiInCoda.empty()) return;
    // The visible time is read before the pop, which would otherwise expose the next message's
    // time.
    invoke("StopAnimating", static_cast<float>(tempoVisibileMessaggiInCoda.front()),
           [this] { StopAnimating(); });
    PopMessageStack();
}

void MessageHandler::StopAnimating() {
    if (!messaggiInCoda.empty()) {
        ShowNextMessage();
        return;
    }
    float speed = 1;
    if (panelAnimator) {
        panelAnimator->setBool(kIsAnimating, false);
        speed = panelAnimator->speed;
    }
    // Waits for the closing animation at its current speed: 0.5 means 2 seconds. The text stays
    // until then, so the panel still counts as taken.
    invoke("ResetText", 1.0f / speed, [this] { ResetText(); });
}

void MessageHandler::ResetText() {
    SetPanelText("");
    // Picks up messages that arrived while the panel was closing.
    if (!messaggiInCoda.empty()) ShowNextMessage();
}
