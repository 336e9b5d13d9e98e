#pragma once
// The root of a UI tree. Screen-space canvases cover the screen, scaled from a
// reference resolution; world-space canvases are a flat rectangle placed by the
// object's Transform (size in canvas pixels, `pixelsPerUnit` pixels per world unit).
//
// Draw data: every enabled canvas rebuilds its OverlayBatch in `collectBatches`
// (called by the renderer's overlay source, or by the UI system each frame).
#include "engine/render/OverlayPass.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"
#include "engine/ui/UiMesh.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace eng::ui {

class ContentSizeFitter;
class Graphic;
class LayoutGroup;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
/// How ScaleWithScreenSize meets a screen of another shape than the reference: blend the two
/// ratios, or Expand, so the whole reference rectangle always fits and the canvas grows the other way.
enum class ScreenMatchMode { MatchWidthOrHeight, Expand };

class Canvas : public Component {
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    /// Screen-space canvases draw in ascending order; the highest is hit first.
    int sortOrder = 0;

    // Scaler (screen space).
    ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;                  ///< ConstantPixelSize
    glm::vec2 referenceResolution{1920, 1080}; ///< ScaleWithScreenSize
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f; ///< MatchWidthOrHeight: 0 follows the width, 1 the height

    // World space.
    glm::vec2 worldSize{1000, 600}; ///< canvas pixels
    float pixelsPerUnit = 100.0f;

    /// Canvas pixels to screen pixels (screen space); 1 in world space.
    float effectiveScale() const;
    /// Size in canvas pixels.
    glm::vec2 size() const;
    /// Canvas pixels to world (world space): the Transform, then 1/pixelsPerUnit,
    /// with the canvas's centre at the object's position.
    glm::mat4 modelMatrix() const;

    /// Rebuilds and returns the draw data of this canvas.
    const OverlayBatch& build();

    // --- all canvases ---
    /// Enabled canvases on active objects, in enabling order.
    static const std::vector<Canvas*>& active();
    /// Lays out every canvas, rebuilds its draw data and appends the batches:
    /// world-space ones first, then screen-space ones in ascending sort order.
    static void collectBatches(std::vector<const OverlayBatch*>& out);
    /// Runs layout groups and fitters on every canvas.
    static void layoutAll();

    /// The screen size in pixels, from the platform (defaults to 1280x720).
    static glm::vec2 screenSize();
    static void setScreenSize(glm::vec2 pixels);
    /// Replaces where the size comes from (for example the renderer's Screen).
    static void setScreenSizeSource(std::function<glm::vec2()> source);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    /// Visits drawable graphics in draw order with their rect, clip, tint and
    /// whether they take pointer events (canvas groups applied).
    struct Visit {
        Graphic* graphic;
        Rect rect;
        Rect clip;
        glm::vec4 tint;
        bool blocksRaycasts;
        bool interactable;
    };
    void visitGraphics(const std::function<void(const Visit&)>& fn);
    /// Runs layout groups and fitters below this canvas, parents before children.
    void layout();

  private:
    struct LayoutStep {
        ContentSizeFitter* fitter;
        LayoutGroup* group;
    };
    bool turned(const Graphic& g) const;
    // Which fitters and groups the layout runs, in walk order; found again only when the
    // hierarchy changed, since the walk itself costs more than the arranging.
    std::vector<LayoutStep> layoutSteps_;
    std::uint64_t layoutStepsVersion_ = 0;
    OverlayBatch batch_;
    UiMesh mesh_;
    std::vector<Visit> visits_;
    std::vector<bool> hidden_;
    std::vector<Rect> covers_;
};

} // namespace eng::ui
