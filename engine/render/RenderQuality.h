#pragma once
// What the renderer may spend: the active quality level (shadow map, shadow and
// draw distances, detail groups, sampler anisotropy) and the switches a player
// sets on top of it (render scale, anisotropic filtering, real-time reflection
// probes, post-processing with HDR). Game code sets these; the GL backend reads
// them every frame, so a change shows on the next frame.
#include <glm/glm.hpp>

#include <vector>

namespace eng {

struct QualityLevel {
    int shadowMapSize = 2048;         ///< square depth map, pixels
    float shadowDistanceScale = 1.0f; ///< times RenderSettings::shadowDistance
    float drawDistance = 1000.0f;     ///< metres; renderers whose bounds lie farther are skipped
    int detailLevel = 2;              ///< highest detail group the scene shows (see DetailsHandler)
    float maxAnisotropy = 8.0f;       ///< sampler anisotropy while anisotropic filtering is on
    int reflectionProbeSize = 128;    ///< cube face pixels of a reflection probe
    /// With post-processing and hdr on, the scene is drawn into a float target (slow in
    /// software GL); off, into a plain one, where only the brightest parts bloom.
    bool floatTarget = true;
};

class RenderQuality {
  public:
    static RenderQuality& get();
    /// Back to level 1 with every switch at its default (a fresh runtime).
    static void reset();

    /// The levels, cheapest first. Four by default; replaceable (at least one is kept).
    const std::vector<QualityLevel>& levels() const { return levels_; }
    void setLevels(std::vector<QualityLevel> levels);
    /// Clamped to the levels that exist.
    void setLevel(int index);
    int level() const { return level_; }
    const QualityLevel& current() const { return levels_[static_cast<size_t>(level_)]; }

    /// The 3D scene is drawn at this fraction of the screen's size and scaled up;
    /// the screen-space UI is drawn at full size. Clamped to [0.25, 1].
    void setRenderScale(float scale);
    float renderScale() const { return renderScale_; }
    /// Pixel size of the scene target for a screen of `width` x `height` (at least 1x1).
    glm::ivec2 sceneTargetSize(int width, int height) const;

    bool anisotropicFiltering = true;
    /// Off: reflection probes keep their last picture and are not re-rendered.
    bool realtimeReflectionProbes = true;
    /// The full-screen pass (tone mapping, bloom, vignette) runs while on.
    bool postProcessing = false;
    /// The scene keeps values above white for the pass (a float target).
    bool hdr = false;

    /// Sampler anisotropy the textures should get: 1 while filtering is off.
    float wantedAnisotropy() const { return anisotropicFiltering ? current().maxAnisotropy : 1.0f; }

    /// The switches the scene being loaded will set (a saved game's), told while it loads so
    /// work that depends on them can start early. Only a forecast: nothing applies it.
    struct Expected {
        int level = 1;
        float renderScale = 1.0f;
        bool anisotropicFiltering = true, postProcessing = false, hdr = false;
    };
    void expect(const Expected& e) {
        expected_ = e;
        hasExpected_ = true;
    }
    const Expected* expected() const { return hasExpected_ ? &expected_ : nullptr; }

  private:
    RenderQuality();
    Expected expected_;
    bool hasExpected_ = false;
    std::vector<QualityLevel> levels_;
    int level_ = 1;
    float renderScale_ = 1.0f;
};

} // namespace eng
