#pragma once
// The special drop: a panel on the computer with a prize wheel whose pieces are catalogue
// cars. A spin costs one watched advertisement (the record's pending reward); the car
// the wheel stops on goes to the inventory as a brand-new car. Its object also carries
// the screen-space message panel, which the network component finds through SINGLETON.
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Object.h"

#include <vector>

class PickerWheel;
struct WheelPiece;
namespace eng::ui {
class Button;
}

class SpecialDropHandler : public eng::Component {
  public:
    /// The one wheel of the game scene; a second one destroys its own object.
    static eng::Ref<SpecialDropHandler> SINGLETON;
    /// Raised after a win was put in the inventory (the computer hides its offer).
    static eng::Event<> OnSpecialDropWon;

    eng::Ref<PickerWheel> spinWheel;
    eng::Ref<eng::ui::Button> spinWheelButton;
    eng::Ref<eng::ui::Button> skipSpinButton;
    eng::Ref<eng::ui::Button> closePanelButton;
    eng::Ref<eng::GameObject> adsImage;
    eng::Ref<eng::GameObject> specialDropPanel;
    std::vector<float> startWheelChances;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void TogglePanel(bool active);
    bool IsPanelShown() const;
    void SpinWheel();
    void SkipWheel();
    void UpdateAdsImage();
    /// The pieces' weights for a dealership income, from the scene's weights: unchanged up
    /// to one million, above it the first two shrink and the others grow with the income.
    static std::vector<float> WeightsForIncome(const std::vector<float>& start, float income);

  private:
    void OnUserRewarded();
    void DisableSkipButton();
    void SpinWheelEnd(WheelPiece& piece);

    bool hasAdsListener = false;
};
