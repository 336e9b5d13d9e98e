/*
 * Draws a winning piece by weight, then turns the wheel so that this piece stops at the top. start
 * fixes the piece angles and builds the pieces before the first Spin. Spin holds its choice in
 * chosenIndex until OnRotationDone clears it, so a restarted turn does not draw again. The tween's
 * updates feed OnRotate for the ticks, and its completion hands the piece to the end callback.
 */
#include "game/dealership/PickerWheel.h"

#include "engine/audio/AudioSource.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Log.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/CarScripObj.h"

#include <algorithm>
#include <cmath>

namespace {

// C's fmod: the remainder keeps the sign of the dividend.
float Mod(float a, float b) {
    // The kept sign matters for piece 0: with 8 pieces its landing range runs from 16.875 to
    // -16.875, straight through zero, where a remainder forced positive would stretch it over
    // nearly the whole circle.
    return std::fmod(a, b);
}

eng::ui::RectTransform* Child(eng::GameObject* parent, const std::string& name, glm::vec2 pos,
                              glm::vec2 size) {
    auto* go = eng::GameObject::create(name);
    go->transform().setParent(&parent->transform(), false);
    auto* r = go->addComponent<eng::ui::RectTransform>();
    r->setAnchorMin({0.5f, 0.5f});
    r->setAnchorMax({0.5f, 0.5f});
    r->setPivot({0.5f, 0.5f});
    r->setAnchoredPosition(pos);
    r->setSizeDelta(size);
    return r;
}

} // namespace

void PickerWheel::start() {
    chosenIndex = -1;
    const int n = std::max<int>(1, static_cast<int>(wheelPieces.size()));
    // Whole-number division, matching DrawPieces, so 7 pieces are 51 degrees apart in both. With 8
    // the slice is 45, its half 22.5 and the padded half 16.875, which keeps the stop away from
    // the lines.
    pieceAngle = static_cast<float>(360 / n);
    halfPieceAngle = pieceAngle / 2.0f;
    halfPieceAngleWithPaddings = halfPieceAngle - halfPieceAngle / 4.0f;
    DrawPieces();
    CalculateWeightsAndIndices();
    if (nonZeroChancesIndices.empty()) eng::logError("PickerWheel: every piece has a chance of 0");
}

// Expects an empty piecesParent: it only adds children, and HighlightWonCar pairs child i with
// wheelPieces[i].
void PickerWheel::DrawPieces() {
    if (!piecesParent) return;
    for (std::size_t i = 0; i < wheelPieces.size(); ++i) {
        const WheelPiece& p = wheelPieces[i];
        // Piece i sits i piece angles clockwise from the top, as on the disc's picture.
        auto* piece = Child(piecesParent.get(), "Piece " + std::to_string(i), {0, 0}, {wheelSize, wheelSize});
        piece->transform().setLocalEulerAngles(
            {0, 0,
             -static_cast<float>(360 / std::max<std::size_t>(1, wheelPieces.size())) *
                 static_cast<float>(i)});
        // Must stay the piece's first child, with the picture as its own first child: ResetColors
        // and HighlightWonCar reach the image by position, not by name.
        auto* frame = Child(piece->gameObject(), "Icon", {0, wheelSize * 0.30f},
                            {wheelSize * 0.16f, wheelSize * 0.11f});
        auto* pic = Child(frame->gameObject(), "Picture", {0, 0}, {wheelSize * 0.16f, wheelSize * 0.11f});
        auto* img = pic->gameObject()->addComponent<eng::ui::Image>();
        if (p.Icon) img->setSprite(*p.Icon);
        img->setColor({0, 0, 0, 1});
        // As wide as the slice is where the label starts, so a long name shrinks or wraps
        // instead of running into the next one.
        auto* label = Child(piece->gameObject(), "Label", {0, wheelSize * 0.215f},
                            {wheelSize * 0.15f, wheelSize * 0.06f});
        auto* lt = label->gameObject()->addComponent<eng::ui::Text>();
        lt->setText(p.Label);
        lt->fontSize = static_cast<int>(wheelSize * 0.032f);
        lt->resizeTextForBestFit = true;
        lt->resizeTextMaxSize = lt->fontSize;
        lt->resizeTextMinSize = std::max(1, static_cast<int>(wheelSize * 0.018f));
        lt->alignment = eng::ui::TextAnchor::MiddleCenter;
        lt->setColor({1, 1, 1, 1});
        auto* amount = Child(piece->gameObject(), "Amount", {0, wheelSize * 0.145f},
                             {wheelSize * 0.30f, wheelSize * 0.05f});
        auto* at = amount->gameObject()->addComponent<eng::ui::Text>();
        at->setText(p.Amount > 0 ? "x" + std::to_string(p.Amount) : "");
        at->fontSize = static_cast<int>(wheelSize * 0.028f);
        at->alignment = eng::ui::TextAnchor::MiddleCenter;
        at->setColor({1, 0.93f, 0.7f, 1});
    }
}

void PickerWheel::CalculateWeightsAndIndices() {
    accumulatedWeight = 0;
    nonZeroChancesIndices.clear();
    for (std::size_t i = 0; i < wheelPieces.size(); ++i) {
        WheelPiece& p = wheelPieces[i];
        accumulatedWeight += static_cast<double>(p.Chance);
        p.weight = accumulatedWeight;
        p.Index = static_cast<std::int32_t>(i);
        if (p.Chance > 0) nonZeroChancesIndices.push_back(static_cast<std::int32_t>(i));
    }
}

// Chances 1, 3 and 4 give running weights 1, 4 and 8: u = 0.5 makes r = 4 and picks piece 1, u =
// 0.6 makes r = 4.8 and picks piece 2. A zero-chance piece repeats the weight before it, so the
// search stops earlier, except for leading ones when r is 0.
std::int32_t PickerWheel::PickIndex(double u) const {
    const double r = u * accumulatedWeight;
    for (std::size_t i = 0; i < wheelPieces.size(); ++i)
        if (wheelPieces[i].weight >= r) return static_cast<std::int32_t>(i);
    return 0;
}

void PickerWheel::Spin() {
    if (wheelPieces.empty()) return;
    if (rotation) rotation->pause(); // the turn in progress is abandoned where it is
    isSpinning = true;
    if (onSpinStartEvent) onSpinStartEvent();
    if (chosenIndex < 0) {
        // Recomputed for each new draw because a Chance may have been changed between spins.
        CalculateWeightsAndIndices();
        const double u = static_cast<double>(eng::Random::bits() >> 11) * 0x1p-53; // [0, 1)
        chosenIndex = PickIndex(u);
    }
    // A draw of exactly 0 can land on a leading piece without a chance; it is swapped for one of
    // the pieces that have one, ignoring their weights. If every chance is 0, piece 0 stands.
    if (wheelPieces[static_cast<std::size_t>(chosenIndex)].Chance == 0 && !nonZeroChancesIndices.empty())
        chosenIndex = nonZeroChancesIndices[static_cast<std::size_t>(
            eng::Random::range(0, static_cast<int>(nonZeroChancesIndices.size())))];

    const float a = pieceAngle * static_cast<float>(chosenIndex);
    const float p = halfPieceAngleWithPaddings;
    // Piece 2 of 8 lies 90 degrees clockwise, so angle falls between -73.125 and -106.875, and the
    // negated target, 73.125 to 106.875, brings it to the top.
    const float lo = Mod(p - a, 360.0f), hi = Mod(-a - p, 360.0f);
    const float angle = lo + (hi - lo) * eng::Random::value();
    if (!wheelCircle) {
        OnRotationDone();
        return;
    }
    // Turned about the viewer's axis (-z): on screen the wheel goes clockwise, and ends
    // on the target angle, going round a couple of times a second so it looks like a spin.
    eng::Transform& t = wheelCircle->transform();
    const float from = t.localEulerAngles().z;
    const float target = -Mod(angle, 360.0f);
    const float back = eng::math::repeat(from - target, 360.0f); // clockwise distance to the target
    // Whole turns only, so the end still matches the target: 8 seconds give 6 turns, 1 second
    // gives none. From 0 to a target of 90, back is 270 and the tween ends at -2430, which is 90
    // again.
    const float turns = 360.0f * std::floor(static_cast<float>(std::max(1, spinDuration)) * 0.75f);
    auto* runner = wheelCircle->getComponent<eng::TweenRunner>();
    if (!runner) runner = wheelCircle->addComponent<eng::TweenRunner>();
    if (rotation) rotation->kill();
    rotation = runner->add(std::make_shared<eng::Tween>(
        from, from - back - turns, static_cast<float>(spinDuration), eng::Ease::InOutQuart));
    prevAngle = currentAngle = from;
    rotation->onUpdate = [this, &t](float z) {
        glm::vec3 e = t.localEulerAngles();
        e.z = z;
        t.setLocalEulerAngles(e);
        OnRotate(z);
    };
    rotation->onComplete = [this] { OnRotationDone(); };
}

void PickerWheel::OnRotate(float z) {
    currentAngle = z;
    // Half a piece of travel flips the indicator and every second flip may tick, so 8 pieces tick
    // about every 45 degrees. A tick that comes too soon is dropped, not postponed.
    if (std::abs(currentAngle - prevAngle) < halfPieceAngle) return;
    prevAngle = currentAngle;
    isIndicatorOnTheLine = !isIndicatorOnTheLine;
    if (++lineFlips % 2 != 0) return;
    const float now = eng::Time::time();
    if (now < nextTickTime) return;
    nextTickTime = now + maxTikSpeed;
    if (audioSource && tickAudioClip) {
        audioSource->setPitch(pitch);
        audioSource->playOneShot(tickAudioClip, volume);
    }
}

void PickerWheel::OnRotationDone() {
    isSpinning = false;
    // The wheel is idle again before the callback runs, so the callback can set new events or spin
    // without having them wiped here. Both events serve one spin and must be set again for the
    // next.
    const std::int32_t won = chosenIndex;
    chosenIndex = -1;
    auto end = std::move(onSpinEndEvent);
    onSpinStartEvent = nullptr;
    onSpinEndEvent = nullptr;
    if (end && won >= 0 && won < static_cast<std::int32_t>(wheelPieces.size()))
        end(wheelPieces[static_cast<std::size_t>(won)]);
}

void PickerWheel::ResetColors() {
    if (!piecesParent) return;
    for (eng::Transform* piece : piecesParent->transform().children()) {
        if (piece->childCount() == 0 || piece->getChild(0)->childCount() == 0) continue;
        if (auto* img = piece->getChild(0)->getChild(0)->gameObject()->getComponent<eng::ui::Image>())
            img->setColor({0, 0, 0, 1});
    }
}

// Lights each piece that holds this car, so a car placed on several pieces shows on all of them.
void PickerWheel::HighlightWonCar(std::int32_t carIndex) {
    if (!piecesParent) return;
    const auto& kids = piecesParent->transform().children();
    for (std::size_t i = 0; i < wheelPieces.size() && i < kids.size(); ++i) {
        if (!wheelPieces[i].Car || wheelPieces[i].Car->carIndex != carIndex) continue;
        eng::Transform* piece = kids[i];
        if (piece->childCount() == 0 || piece->getChild(0)->childCount() == 0) continue;
        if (auto* img = piece->getChild(0)->getChild(0)->gameObject()->getComponent<eng::ui::Image>())
            img->setColor({1, 1, 1, 1});
    }
}
