#pragma once
// One message panel: shows short notifications one at a time, each with the
// icon of its sender, the colour and sound of its type, for a number of whole
// seconds. Messages that arrive meanwhile wait in a queue; a text already shown
// or waiting is dropped.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Sprite.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {
class Animator;
}
namespace eng::ui {
class Text;
class Image;
class Canvas;
} // namespace eng::ui
class InterationCanvasHandler;

enum class TipiDiMessaggio { Info = 0, Avviso = 1, Errore = 2, Successo = 3 };
enum class MittenteMessaggio {
    Banca = 0,
    Mercato = 1,
    Inventario = 2,
    Pubblicita = 3,
    Aggiornamento = 4,
    Impostazioni = 5,
    Bug = 6
};

/// Whether a message panel holds new messages back for a while.
class MessageHold {
  public:
    virtual ~MessageHold() = default;
    virtual bool Holding() const = 0;
};
/// Never holds: a panel with no player character to wait for.
std::shared_ptr<const MessageHold> NeverHold();

class MessageHandler : public eng::Component {
  public:
    /// The tag of the object holding the screen-space panel (the reward wheel's object).
    static constexpr const char* kScreenPanelTag = "ScreenMessagePanel";

    eng::Ref<eng::Animator> panelAnimator;
    std::vector<eng::Color32> coloriAvvisi;     ///< text colour by message type (4)
    std::vector<eng::ui::Sprite> iconeMittenti; ///< icon by sender (7)
    std::vector<std::string> messaggiInCoda;
    std::vector<int> tempoVisibileMessaggiInCoda;
    std::vector<MittenteMessaggio> mittentiInCoda;
    std::vector<TipiDiMessaggio> tipiDiMessaggiInCoda;
    eng::Ref<eng::ui::Text> testoMessaggio;
    eng::Ref<eng::ui::Image> iconaMessaggio;
    bool useInterationCanvas = false;
    eng::Ref<eng::ui::Canvas> thisCanvasRenderer;
    eng::Ref<InterationCanvasHandler> interationCanvasHandler;

    /// Asked when a message arrives at a free panel: while it holds, the message waits
    /// 5 seconds. The game scene hands in the player character's look-at-dealership pause.
    std::shared_ptr<const MessageHold> hold = NeverHold();

    void awake() override;
    void start() override;

    void SendMessageToUser(MittenteMessaggio mittenteMessaggio, TipiDiMessaggio tipoMessaggio,
                           const std::string& testo, int tempoDiVisibilita);
    bool MessageExists(const std::string& testo) const;
    void PopMessageStack();
    void PlaySoundBasedOnMessageType();

    /// The text on the panel ("" when free, " _ " while a message waits for the pause).
    std::string PanelText() const;
    bool IsAnimating() const;

  private:
    void ShowNextMessage();
    void HandleAnimationStop();
    void StopAnimating();
    void ResetText();
    void SetPanelText(const std::string& text);
    std::string panelText_;
};
