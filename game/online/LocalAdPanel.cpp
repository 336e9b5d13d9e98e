/*
 * Runs a timed full-screen ad and a small queue of delayed calls, both driven by unscaled time in
 * update. Show stores two callbacks and starts the countdown; update fires the reward at zero, and
 * Close fires the closing callback whether or not the reward was earned.
 */
#include "game/online/LocalAdPanel.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "engine/ui/Text.h"

#include <cmath>

void LocalAdPanel::start() {
    // Show may have run before start, so an ad that is already open stays visible.
    if (panel && !showing) panel->setActive(false);
}

void LocalAdPanel::After(float delay, std::function<void()> fn) {
    pending.push_back({clock + delay, std::move(fn)});
}

void LocalAdPanel::Show(std::function<void()> rewarded, std::function<void()> closed) {
    onRewarded = std::move(rewarded);
    onClosed = std::move(closed);
    showing = true;
    remaining = watchSeconds;
    if (tipText && !tips.empty()) tipText->setText(tips[nextTip++ % tips.size()]);
    if (closeButton) closeButton->setActive(false);
    if (skipButton) skipButton->setActive(true);
    if (countdownText)
        countdownText->setText("Premio tra " + std::to_string(static_cast<int>(std::ceil(remaining))) + " s");
    if (panel) panel->setActive(true);
}

void LocalAdPanel::Close() {
    if (!showing) return;
    showing = false;
    onRewarded = nullptr; // closed early: the countdown's reward is gone
    if (panel) panel->setActive(false);
    if (auto done = std::move(onClosed)) done();
}

void LocalAdPanel::update() {
    // Real time: the ad runs while the game is paused behind it.
    const float dt = eng::Time::unscaledDeltaTime();
    clock += dt;
    // Each callback is moved out and erased before it runs, because it may call After and grow the
    // vector. The index stays put after an erase, since the next entry has slid into it.
    for (std::size_t i = 0; i < pending.size();) {
        if (pending[i].due <= clock) {
            auto fn = std::move(pending[i].fn);
            pending.erase(pending.begin() + static_cast<long>(i));
            if (fn) fn();
        } else {
            ++i;
        }
    }
    // After the reward the panel stays open with remaining at or below zero; this return keeps the
    // reward from firing again.
    if (!showing || remaining <= 0) return;
    remaining -= dt;
    if (remaining > 0) {
        if (countdownText)
            countdownText->setText("Premio tra " + std::to_string(static_cast<int>(std::ceil(remaining))) +
                                   " s");
        return;
    }
    if (countdownText) countdownText->setText("Premio ottenuto!");
    if (closeButton) closeButton->setActive(true);
    if (skipButton) skipButton->setActive(false);
    if (auto earned = std::move(onRewarded)) earned();
}
