#include "engine/render/RenderQuality.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// Level 1 is the default and must stay cheap on a software renderer: a 1024
// shadow map over most of the usual view and no far props.
std::vector<QualityLevel> defaultLevels() {
    QualityLevel low{512, 0.5f, 140.0f, 0, 2.0f, 64, false};
    QualityLevel medium{1024, 0.8f, 260.0f, 1, 4.0f, 64, false};
    QualityLevel high{2048, 1.0f, 450.0f, 2, 8.0f, 128, true};
    QualityLevel ultra{4096, 1.4f, 1000.0f, 3, 16.0f, 256, true};
    return {low, medium, high, ultra};
}

} // namespace

RenderQuality::RenderQuality() : levels_(defaultLevels()) {}

RenderQuality& RenderQuality::get() {
    static RenderQuality q;
    return q;
}

void RenderQuality::reset() {
    get() = RenderQuality();
}

void RenderQuality::setLevels(std::vector<QualityLevel> levels) {
    if (levels.empty()) return;
    levels_ = std::move(levels);
    setLevel(level_);
}

void RenderQuality::setLevel(int index) {
    level_ = std::clamp(index, 0, static_cast<int>(levels_.size()) - 1);
}

void RenderQuality::setRenderScale(float scale) {
    if (!std::isfinite(scale)) scale = 1.0f;
    renderScale_ = std::clamp(scale, 0.25f, 1.0f);
}

glm::ivec2 RenderQuality::sceneTargetSize(int width, int height) const {
    const auto scaled = [this](int n) {
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(std::max(n, 1)) * renderScale_)));
    };
    return {scaled(width), scaled(height)};
}

} // namespace eng
