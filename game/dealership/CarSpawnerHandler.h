#pragma once
// The personal-car shop: a screen beside a row of display stands and a spawn point. The
// player browses the drivable models (name, price, three rating bars, the model itself on
// a free stand of the market's row, filmed live), buys one, spawns an owned one to drive,
// or, after a rewarded ad, takes any model for a five-minute test drive.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "game/core/CommandResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace eng {
class MeshRenderer;
class Texture;
namespace ui {
class Button;
class Canvas;
class Image;
class RawImage;
class Slider;
class Text;
} // namespace ui
} // namespace eng
struct PersCarScripObj;
class ColorPickerHandler;
class MessageHandler;
class RewardedAdService;

/// A rating bar coloured along a gradient by its value.
struct SliderWithGradient {
    eng::Ref<eng::ui::Slider> slider;
    eng::Gradient gradient;
    void SetValueOfSlider(float value);
};

class CarSpawnerHandler : public eng::Component {
  public:
    eng::Ref<eng::GameObject> spawnCarPanel, buyCarPanel;
    eng::Ref<eng::ui::Text> carNameText, carPriceText;
    SliderWithGradient carPowerSlider, carWeightSlider, carCapacitySlider;
    eng::Ref<eng::GameObject> adsImage;
    eng::Ref<eng::ui::RawImage> carImage;
    eng::Ref<eng::GameObject> carSpawnPosition;
    eng::Ref<eng::MeshRenderer>
        carSpawner; ///< its visibility gates the screen; its heading orients spawned cars
    eng::Ref<eng::ui::Button> testDriveCarBtn, spawnCarBtn, buyCarBtn, nextCarBtn, previousCarBtn;
    eng::Ref<MessageHandler> messageHandler;
    /// Opens the colour picker; shown only for models that allow a colour.
    eng::Ref<eng::GameObject> colorButton;
    eng::Ref<ColorPickerHandler> colorPicker;
    float showDistance = 12; ///< m, horizontal
    /// The live pictures of the market's stands (index = stand).
    std::vector<std::shared_ptr<eng::Texture>> standPictures;
    /// The rewarded ad that pays for a test drive; owned by the scene.
    std::shared_ptr<RewardedAdService> ads;
    /// The drivable template of a catalogue entry (set by the scene).
    std::function<eng::Prefab(const PersCarScripObj&)> drivableTemplate;

    eng::Ref<eng::ui::Canvas> canvas;
    /// The ID of the browsed model; -1 before the first activation.
    std::int32_t currentCarIndex = -1;
    bool hasAdsListener = false;
    std::int32_t usingShopExposerIndex = -1;
    /// The body colour of the browsed model: an owned car's own colour, else the
    /// player's last pick. Applied to the shown car and to cars bought or test-driven.
    eng::Color32 chosenColor{255, 255, 255, 255};

    void start() override;
    void onDestroy() override;

    void UpdateState();
    void EnableUI();
    void DisableUI();
    void UpdateAdsImage();
    void RefreshCurrentCarUI(const PersCarScripObj& model);
    void RefreshCarOnExposer(const PersCarScripObj& model);
    void ScrollToNextCar();
    void ScrollToPreviousCar();
    void BuyCar();
    void SpawnCar();
    void AskToTestDrive();
    void TestDrive();
    void DestroyTestCar();
    /// Paints the shown car while the player tries colours (models that allow one).
    void PreviewColor(eng::Color c);
    /// The player's pick: kept for a purchase, and stored (and saved) on an owned car.
    void ChooseColor(eng::Color c);

    /// Buys the personal car `model` for the player: checks the wallet, takes the price
    /// (with the wallet's incentive), adds the car to the record and saves.
    /// `colour` is kept with the car when the model allows a colour (white otherwise).
    static CommandResult BuyPersonalCar(const PersCarScripObj& model, CommandMode mode,
                                        eng::Color32 colour = {255, 255, 255, 255});
    /// Repaints every owned car of model `ID` and saves.
    static CommandResult PaintPersonalCar(std::int32_t ID, eng::Color32 colour, CommandMode mode);
    /// The colour a car of `model` is made in: the owned car's, else the player's pick;
    /// white for models that keep their paint.
    eng::Color32 ColorFor(const PersCarScripObj& model) const;
    /// The personal car `model` made drivable at `position`, facing `heading` degrees, in `colour`.
    eng::GameObject* MakeCar(const PersCarScripObj& model, glm::vec3 position, float heading,
                             eng::Color32 colour) const;

  private:
    const PersCarScripObj* browsed() const;
    std::int32_t GetCarIndex() const;
    void DisableUsedExposer();
    int position_ = -1; ///< catalogue position of currentCarIndex
};
