/*
 * Lays out UI trees and turns them into drawable batches, one per canvas. Enabled canvases sit in
 * a shared registry; collectBatches() sorts a copy of it, then runs layout() and build() on each.
 * Layout comes first because build() reads the rects it leaves behind. build() gathers the visible
 * graphics through visitGraphics(), drops those covered or clipped away, and lets the rest fill
 * the mesh. Rects stay in canvas units, and effectiveScale() links them to screen pixels.
 */
#include "engine/ui/Canvas.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace eng::ui {
namespace {

std::vector<Canvas*>& registry() {
    static std::vector<Canvas*> r;
    return r;
}

// A source, once set, takes precedence over the fixed size.
struct ScreenState {
    glm::vec2 size{1280, 720};
    std::function<glm::vec2()> source;
};
ScreenState& screen() {
    static ScreenState s;
    return s;
}

// State handed down the tree by value, so what one branch changes never reaches its siblings.
struct WalkState {
    Rect clip;
    float alpha;
    bool blocks;
    bool interactable;
};

// Visits a parent before its children and siblings in order, which is also the drawing order:
// later visits lie on top. An inactive object hides its whole subtree.
void walk(Transform& t, const WalkState& parent, const std::function<void(const Canvas::Visit&)>& fn) {
    GameObject* go = t.gameObject();
    if (!go->activeInHierarchy()) return;
    WalkState s = parent;
    if (auto* g = go->getComponent<CanvasGroup>(); g && g->enabled()) {
        // Resets what parent groups contributed but keeps the clip, which comes from masks.
        // Otherwise alphas multiply: 0.5 inside 0.5 gives 0.25.
        if (g->ignoreParentGroups) s = {parent.clip, 1.0f, true, true};
        s.alpha *= g->alpha;
        s.blocks = s.blocks && g->blocksRaycasts;
        s.interactable = s.interactable && g->interactable;
    }
    auto* rt = go->getComponent<RectTransform>();
    const Rect r = rt ? rt->rect() : Rect{};
    if (auto* g = go->getComponent<Graphic>(); g && g->enabled())
        fn({g, r, s.clip, glm::vec4(1, 1, 1, s.alpha) * g->stateTint(), s.blocks, s.interactable});
    // Narrowed after the object's own graphic was visited, so a mask clips its descendants and not
    // itself.
    if (rt)
        if (auto* m = go->getComponent<RectMask2D>(); m && m->enabled()) s.clip = s.clip.intersect(r);
    for (Transform* c : t.children()) {
        if (c->gameObject()->getComponent<Canvas>()) continue; // nested canvases draw themselves
        walk(*c, s, fn);
    }
}

// Lists parents before children, so a child is laid out after its parent has settled. Unlike
// walk(), it goes on into nested canvases.
template <class Step> void layoutWalk(Transform& t, std::vector<Step>& out) {
    GameObject* go = t.gameObject();
    if (!go->activeInHierarchy()) return;
    auto* f = go->getComponent<ContentSizeFitter>();
    auto* l = go->getComponent<LayoutGroup>();
    if (f && !f->enabled()) f = nullptr;
    if (l && !l->enabled()) l = nullptr;
    if (f || l) out.push_back({f, l});
    for (Transform* c : t.children())
        layoutWalk(*c, out);
}

} // namespace

void Canvas::awake() {
    rectOf(gameObject());
}

void Canvas::onEnable() {
    auto& r = registry();
    // A canvas listed twice would be laid out and drawn twice.
    if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void Canvas::onDisable() {
    std::erase(registry(), this);
}
void Canvas::onDestroy() {
    std::erase(registry(), this);
}

// This is the live list: enabling or disabling a canvas while looping over it changes it
// underfoot.
const std::vector<Canvas*>& Canvas::active() {
    return registry();
}

glm::vec2 Canvas::screenSize() {
    auto& s = screen();
    if (s.source) return s.source();
    return s.size;
}
void Canvas::setScreenSize(glm::vec2 pixels) {
    screen().size = pixels;
}
void Canvas::setScreenSizeSource(std::function<glm::vec2()> source) {
    screen().source = std::move(source);
}

float Canvas::effectiveScale() const {
    if (renderMode == RenderMode::WorldSpace) return 1.0f;
    if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    const glm::vec2 s = screenSize();
    // Keeps zero or negative sizes, such as a window with no area, out of the divisions and
    // logarithms below.
    if (s.x <= 0 || s.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    if (screenMatchMode == ScreenMatchMode::Expand)
        return std::min(s.x / referenceResolution.x, s.y / referenceResolution.y);
    // Blend in log space so that doubling one side and halving the other cancel out.
    const float lw = std::log2(s.x / referenceResolution.x);
    const float lh = std::log2(s.y / referenceResolution.y);
    // 0 follows the width and 1 the height. With the width doubled (1), the height halved (-1) and
    // m = 0.5, the blend is 0 and the scale 1.
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(lw + (lh - lw) * m);
}

glm::vec2 Canvas::size() const {
    if (renderMode == RenderMode::WorldSpace) return worldSize;
    // Canvas units, not pixels: a 1920x1080 screen at scale 1.5 gives 1280x720.
    return screenSize() / effectiveScale();
}

glm::mat4 Canvas::modelMatrix() const {
    if (renderMode != RenderMode::WorldSpace) return glm::mat4(1.0f);
    const float upp = pixelsPerUnit > 0 ? 1.0f / pixelsPerUnit : 0.01f;
    // Points meet these steps in reverse: centred on the origin, scaled from pixels to units, then
    // placed by the object's transform. With worldSize 200x100 and 100 pixels per unit, corner (0,
    // 0) lands at (-1, -0.5) before the transform.
    glm::mat4 m = transform().localToWorldMatrix();
    m = glm::scale(m, glm::vec3(upp, upp, upp));
    return glm::translate(m, glm::vec3(-worldSize * 0.5f, 0.0f));
}

void Canvas::visitGraphics(const std::function<void(const Visit&)>& fn) {
    // The canvas's own object is handled here rather than in walk(), because its graphic fills
    // size() and walking starts at the children.
    WalkState s{unboundedRect(), 1.0f, true, true};
    auto* go = gameObject();
    if (auto* g = go->getComponent<CanvasGroup>(); g && g->enabled()) {
        s.alpha = g->alpha;
        s.blocks = g->blocksRaycasts;
        s.interactable = g->interactable;
    }
    if (auto* g = go->getComponent<Graphic>(); g && g->enabled())
        fn({g,
            {glm::vec2(0), size()},
            s.clip,
            glm::vec4(1, 1, 1, s.alpha) * g->stateTint(),
            s.blocks,
            s.interactable});
    for (Transform* c : transform().children())
        if (!c->gameObject()->getComponent<Canvas>()) walk(*c, s, fn);
}

void Canvas::layout() {
    // The component search runs again only when the hierarchy version has moved; otherwise the
    // cached steps are replayed.
    if (layoutStepsVersion_ != Transform::hierarchyVersion()) {
        layoutSteps_.clear();
        layoutWalk(transform(), layoutSteps_);
        layoutStepsVersion_ = Transform::hierarchyVersion();
    }
    // Fitting and arranging only move rects, which leaves the steps as they are; should one
    // ever reshape the tree, the rest waits for the next walk rather than use a stale step.
    for (const LayoutStep& s : layoutSteps_) {
        if (layoutStepsVersion_ != Transform::hierarchyVersion()) break;
        if (s.fitter) s.fitter->fit();
        // Checked again because fit() itself may have reshaped the tree, leaving s.group stale.
        if (layoutStepsVersion_ != Transform::hierarchyVersion()) break;
        if (s.group) s.group->arrange();
    }
}

// Turned about its z axis, or inside a turned parent below the canvas.
bool Canvas::turned(const Graphic& g) const {
    for (const Transform* t = &g.transform(); t && t != &transform(); t = t->parent()) {
        const glm::quat q = t->localRotation();
        // For a turn about z alone this is the angle in radians: 90 degrees has z = w = 0.707,
        // giving pi/2. The threshold must match the one in build(), or a graphic could be judged
        // unturned here and still be turned when drawn.
        if (std::abs(2.0f * std::atan2(q.z, q.w)) > 1e-5f) return true;
    }
    return false;
}

const OverlayBatch& Canvas::build() {
    batch_.worldSpace = renderMode == RenderMode::WorldSpace;
    batch_.model = modelMatrix();
    batch_.sortOrder = sortOrder;
    mesh_.begin(&batch_, effectiveScale());
    const float scale = effectiveScale();
    // A plain opaque rectangle (a panel) hides pictures wholly under it; they are left out,
    // since every pixel drawn costs (in software GL most of all), and a render texture's
    // camera need not draw a picture nothing shows. Text may spill out of its rect, so it is
    // always drawn.
    visits_.clear();
    // Collected up front because whether a graphic is hidden depends on those visited after it.
    visitGraphics([this](const Visit& v) { visits_.push_back(v); });
    hidden_.assign(visits_.size(), false);
    covers_.clear();
    // Goes from the topmost graphic down, so covers_ holds only panels drawn above the current
    // one.
    for (size_t i = visits_.size(); i-- > 0;) {
        const Visit& v = visits_[i];
        const Rect area = v.rect.intersect(v.clip);
        const auto* image = dynamic_cast<const Image*>(v.graphic);
        const bool staysInRect = image || dynamic_cast<const RawImage*>(v.graphic);
        // Clipped away entirely (a list row scrolled out of its view) it shows nothing either.
        const bool empty = area.width() <= 0.0f || area.height() <= 0.0f;
        // One cover must contain the whole area; two panels hiding half each do not count. Across
        // 0..100, an area of 10..50 is hidden, while 50..120 is cut to 50..100, differs and is
        // drawn. Turned graphics are exempt, as their rect is not where they appear.
        if (staysInRect && !turned(*v.graphic) &&
            (empty || std::any_of(covers_.begin(), covers_.end(),
                                  [&](const Rect& c) { return c.intersect(area) == area; }))) {
            hidden_[i] = true;
            continue;
        }
        // Only a plain fill counts as a cover: a texture may have see-through pixels, and a
        // group's fade in the tint can make an opaque colour translucent.
        if (image && image->type == Image::Type::Simple && !(image->sprite() && image->sprite()->texture) &&
            image->color().a * v.tint.a >= 1.0f && !turned(*v.graphic))
            covers_.push_back(area);
    }
    for (size_t i = 0; i < visits_.size(); ++i) {
        if (hidden_[i]) continue;
        const Visit& v = visits_[i];
        mesh_.setClip(v.clip);
        // Marks where this graphic's vertices begin, so the turning below leaves earlier graphics
        // alone.
        const size_t first = batch_.vertices.size();
        v.graphic->populate(mesh_, v.rect, v.tint);
        // A graphic turned about its z axis (a spinner), or inside a turned parent (a
        // wheel's pieces), is drawn turned about each pivot in turn, innermost first;
        // layout itself stays axis-aligned.
        if (batch_.vertices.size() == first) continue;
        for (Transform* t = &v.graphic->transform(); t && t != &transform(); t = t->parent()) {
            const glm::quat q = t->localRotation();
            const float angle = 2.0f * std::atan2(q.z, q.w);
            if (std::abs(angle) <= 1e-5f) continue;
            glm::vec2 pivot;
            if (t == &v.graphic->transform()) {
                pivot = v.rect.min + (v.rect.max - v.rect.min) * 0.5f;
                if (auto* rt = v.graphic->rectTransform())
                    pivot = v.rect.min + (v.rect.max - v.rect.min) * rt->pivot();
            } else if (auto* rt = t->gameObject()->getComponent<RectTransform>()) {
                // The parent's unturned rect is right here, because turns further out are applied
                // afterwards and carry this pivot's result along.
                const Rect r = rt->rect();
                pivot = r.min + (r.max - r.min) * rt->pivot();
            } else {
                continue;
            }
            // Vertices are already in scaled pixels while rects are in canvas units: a pivot at
            // 150 with scale 2 becomes 300.
            pivot *= scale;
            const float c = std::cos(angle), sn = std::sin(angle);
            for (size_t k = first; k < batch_.vertices.size(); ++k) {
                const glm::vec2 d = batch_.vertices[k].pos - pivot;
                // A plain 2D rotation about the pivot: at 90 degrees, offset (10, 0) becomes (0,
                // 10).
                batch_.vertices[k].pos = pivot + glm::vec2(c * d.x - sn * d.y, sn * d.x + c * d.y);
            }
        }
    }
    return batch_;
}

void Canvas::layoutAll() {
    for (Canvas* c : registry())
        c->layout();
}

void Canvas::collectBatches(std::vector<const OverlayBatch*>& out) {
    // Copy: a canvas could be disabled by code running during layout.
    static std::vector<Canvas*> order;
    order.assign(registry().begin(), registry().end());
    // World-space canvases come first, so screen ones are drawn over them; then lower sortOrder
    // first. Ties keep the order in which the canvases were enabled.
    std::stable_sort(order.begin(), order.end(), [](const Canvas* a, const Canvas* b) {
        const bool aw = a->renderMode == RenderMode::WorldSpace, bw = b->renderMode == RenderMode::WorldSpace;
        if (aw != bw) return aw;
        return a->sortOrder < b->sortOrder;
    });
    for (Canvas* c : order) {
        c->layout();
        // Points at the canvas's own batch, which its next build() reuses, so the pointers serve
        // only until then.
        out.push_back(&c->build());
    }
}

} // namespace eng::ui
