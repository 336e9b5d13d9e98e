#pragma once
// A prize wheel: pieces laid around a circle, a weighted draw of the winning piece, an
// eased spin onto it with a tick at every second piece line, and a callback with the
// piece won. A second spin during a spin turns onto the same piece.
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Tween.h"
#include "engine/ui/Sprite.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CarScripObj;
namespace eng {
class AudioSource;
}

struct WheelPiece {
    std::optional<eng::ui::Sprite> Icon;
    std::string Label;
    std::int32_t Amount = 0;
    const CarScripObj* Car = nullptr;
    float Chance = 1.0f;    ///< the piece's weight
    std::int32_t Index = 0; ///< set by the wheel
    double weight = 0;      ///< running total of the chances up to this piece; set by the wheel
};

class PickerWheel : public eng::Component {
  public:
    std::vector<WheelPiece> wheelPieces; ///< 2 to 12
    std::int32_t spinDuration = 8;       ///< whole seconds
    std::function<void()> onSpinStartEvent;
    std::function<void(WheelPiece&)> onSpinEndEvent;
    bool isSpinning = false;

    eng::Ref<eng::GameObject> wheelCircle;  ///< turns; holds the pieces
    eng::Ref<eng::GameObject> piecesParent; ///< piece i is child i; its child 0's child 0 is the picture
    float wheelSize = 600;                  ///< pixels across
    eng::Ref<eng::AudioSource> audioSource;
    eng::AudioClipPtr tickAudioClip;
    float volume = 0.5f;
    float pitch = 1.0f;
    float maxTikSpeed = 0.04f; ///< least seconds between two ticks

    void start() override;

    void Spin();
    void SkipWheel() { Spin(); }
    void ResetColors();
    void HighlightWonCar(std::int32_t carIndex);
    /// Walks the pieces and sets each one's running weight and index.
    void CalculateWeightsAndIndices();
    /// Builds the pieces' pictures, labels and lines under piecesParent.
    void DrawPieces();

    float PieceAngle() const { return pieceAngle; }
    std::int32_t ChosenIndex() const { return chosenIndex; }
    /// The piece the weights pick for a draw u in [0, 1): the first whose running weight
    /// reaches u times the total (0 when none does).
    std::int32_t PickIndex(double u) const;

  private:
    void OnRotate(float z);
    void OnRotationDone();

    std::int32_t chosenIndex = -1;
    float pieceAngle = 0, halfPieceAngle = 0, halfPieceAngleWithPaddings = 0;
    double accumulatedWeight = 0;
    std::vector<std::int32_t> nonZeroChancesIndices;
    std::shared_ptr<eng::Tween> rotation;
    float prevAngle = 0, currentAngle = 0;
    bool isIndicatorOnTheLine = false;
    int lineFlips = 0;
    float nextTickTime = 0;
};
