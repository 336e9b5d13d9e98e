/*
 * Shows one subtitle at a time in a shared panel, either for its reading time or until something
 * replaces or closes it. Both ways of sending go through Show, which drops the pending close
 * before it puts up the new text. Separately, update moves the panel between its built layout and
 * a top-centre one while the car controls are on screen. The reading time computed here also paces
 * the customers' speech bubbles.
 */
#include "game/customers/SubtitlesHandler.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/driving/InputHandler.h"

eng::Ref<SubtitlesHandler> SubtitlesHandler::SINGLETON;

namespace {

// UTF-16 code units of UTF-8 text: one per code point, two above the BMP.
int Utf16Length(const std::string& text) {
    int units = 0;
    for (const char ch : text) {
        // Plain char may be signed, and then a lead byte such as 0xF0 would be negative and fail
        // the comparison below.
        const auto c = static_cast<unsigned char>(ch);
        if ((c & 0xC0) == 0x80) continue; // continuation byte
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

float SubtitlesHandler::GetTimeToRead(const std::string& text) {
    // Integer division gives whole seconds: 52 units give 10, and fewer than 5 give 0.
    return static_cast<float>(Utf16Length(text) / 5);
}

void SubtitlesHandler::awake() {
    SINGLETON = this;
}

void SubtitlesHandler::start() {
    if (subtitlesObject) subtitlesObject->setActive(false);
    input_ = eng::Runtime::get().findObjectOfType<InputHandler>(true);
}

void SubtitlesHandler::update() {
    SetDrivingLayout(input_ && input_->CarUIShown());
}

void SubtitlesHandler::SetDrivingLayout(bool driving) {
    if (!subtitlesObject) return;
    auto* rect = subtitlesObject->getComponent<eng::ui::RectTransform>();
    if (!rect) return;
    // Acts only on a change. Otherwise the second driving frame would save the driving layout as
    // the one to go back to.
    if (driving == drivingLayout_) return;
    if (driving) {
        // Remember the built layout to go back to.
        walkingAnchor_ = rect->anchorMin();
        walkingPivot_ = rect->pivot();
        walkingPosition_ = rect->anchoredPosition();
    }
    drivingLayout_ = driving;
    const glm::vec2 top{0.5f, 1.0f};
    // Only anchorMin was saved and it is restored to both corners, so the built layout must have
    // equal anchors.
    rect->setAnchors(driving ? top : walkingAnchor_, driving ? top : walkingAnchor_);
    rect->setPivot(driving ? top : walkingPivot_);
    // Below the message panel's 36 + 132 units.
    rect->setAnchoredPosition(driving ? glm::vec2(0, -190) : walkingPosition_);
}

void SubtitlesHandler::onDestroy() {
    // Leaves the reference alone if another instance has since taken it over.
    if (SINGLETON.get() == this) SINGLETON.reset();
}

eng::ui::Text* SubtitlesHandler::TextWidget() const {
    if (!subtitlesObject || subtitlesObject->transform().childCount() == 0) return nullptr;
    return subtitlesObject->transform().getChild(0)->gameObject()->getComponent<eng::ui::Text>();
}

void SubtitlesHandler::Show(const std::string& text) {
    // A pending close belongs to the line being replaced.
    cancelInvoke();
    if (subtitlesObject) subtitlesObject->setActive(true);
    if (eng::ui::Text* widget = TextWidget()) widget->setText(text);
}

float SubtitlesHandler::SendSubtitle(const std::string& text) {
    Show(text);
    const float time = GetTimeToRead(text);
    invoke("CloseSubtitlePanel", time, [this] { CloseSubtitlePanel(); });
    return time;
}

// Schedules no close, so the line stays until the next subtitle or a call to CloseSubtitlePanel.
void SubtitlesHandler::SendSubtitleWithoutLeaving(const std::string& text) {
    Show(text);
}

void SubtitlesHandler::CloseSubtitlePanel() {
    if (subtitlesObject) subtitlesObject->setActive(false);
}
