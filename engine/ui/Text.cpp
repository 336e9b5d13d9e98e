/*
 * Turns a string into positioned quads and feeds them to a mesh. quads() compares a key of the
 * layout inputs with the last one and runs relayout() only on a difference. That parses the text
 * into chars_, breaks it into lines_ and emits quads_, whose line ranges index into chars_, so the
 * three must come from the same pass. The preferred-size queries reuse chars_ as scratch space and
 * therefore mark the layout dirty. populate() sets the screen scale first, because it is part of
 * the key.
 */
#include "engine/ui/Text.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {
namespace {

const Font& faceOf(const RichChar& c) {
    // Only bold picks another face; italic is made by slanting the quad in populate().
    return Font::get(c.bold ? Font::Style::Bold : Font::Style::Regular);
}

const Glyph* glyphOf(const RichChar& c) {
    const Font& f = faceOf(c);
    if (const Glyph* g = f.glyph(c.codepoint)) return g;
    return f.glyph(U'?');
}

/// The glyph to draw at `pixelSize` on screen; same fallback as glyphOf.
const Glyph* glyphOf(const RichChar& c, float pixelSize) {
    // The base glyph decides on the fallback, so the drawn character is the one that layout
    // measured.
    const Font& f = faceOf(c);
    if (f.glyph(c.codepoint)) return f.glyph(c.codepoint, pixelSize);
    return f.glyph(U'?', pixelSize);
}

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0xA0;
}

} // namespace

// The order must match the fields of Key. A new field that affects layout has to be added to both,
// or changing it would leave the old quads in place.
Text::Key Text::currentKey() {
    return {text_,
            rectTransform()->rect(),
            fontSize,
            fontStyle,
            alignment,
            horizontalOverflow,
            verticalOverflow,
            lineSpacing,
            richText,
            resizeTextForBestFit,
            resizeTextMinSize,
            resizeTextMaxSize,
            spriteAsset.get(),
            color_,
            screenScale_};
}

float Text::advanceOf(size_t i, float size) const {
    const RichChar& c = chars_[i];
    const float s = c.size / Font::kBaseSize;
    if (c.sprite >= 0) {
        const float h = c.size;
        float aspect = 1.0f;
        if (spriteAsset && static_cast<size_t>(c.sprite) < spriteAsset->rects.size()) {
            const glm::vec4 r = spriteAsset->rects[static_cast<size_t>(c.sprite)];
            // A 64 x 32 sprite at size 20 is 40 wide. Without a usable rect the aspect stays 1, so
            // the sprite takes up a square.
            if (r.w > 0) aspect = r.z / r.w;
        }
        return h * aspect;
    }
    if (c.codepoint == U'\t') {
        const Glyph* sp = faceOf(c).glyph(U' ');
        return sp ? sp->advance * s * 4.0f : 0.0f;
    }
    const Glyph* g = glyphOf(c);
    float a = g ? g->advance * s : 0.0f;
    if (i > 0) {
        const RichChar& p = chars_[i - 1];
        // Kerning pairs belong to one face and one scale, so a change of weight or size, or a
        // sprite before the character, gets none.
        if (p.sprite < 0 && p.bold == c.bold && p.size == c.size)
            a += faceOf(c).kerning(p.codepoint, c.codepoint) * s;
    }
    return a;
}

float Text::breakLines(float size, float wrapWidth, bool wrap, std::vector<Line>& lines) {
    lines.clear();
    const Font& base = Font::get(fontStyle);
    const float baseScale = size / Font::kBaseSize;
    auto metricsOf = [&](Line& l) {
        // These base metrics remain only for a line without characters, which gives a blank line
        // its height.
        l.ascent = base.ascent() * baseScale;
        l.descent = base.descent() * baseScale;
        l.gap = base.lineGap() * baseScale;
        bool any = false;
        for (size_t k = l.begin; k < l.end; ++k) {
            const RichChar& c = chars_[k];
            const Font& f = faceOf(c);
            const float s = c.size / Font::kBaseSize;
            if (!any) {
                // The first character replaces the base metrics instead of joining the maximum, so
                // a line of smaller text gets a smaller height.
                l.ascent = f.ascent() * s;
                l.descent = f.descent() * s;
                l.gap = f.lineGap() * s;
                any = true;
            } else {
                l.ascent = std::max(l.ascent, f.ascent() * s);
                // Descent is subtracted to get a height, so the lowest value is the deepest one.
                l.descent = std::min(l.descent, f.descent() * s);
                l.gap = std::max(l.gap, f.lineGap() * s);
            }
        }
    };
    auto measure = [&](size_t b, size_t e) {
        float w = 0;
        for (size_t k = b; k < e; ++k)
            w += advanceOf(k, size);
        return w;
    };
    auto trimmedWidth = [&](size_t b, size_t e) {
        // Trailing blanks do not count towards the width, which keeps centred and right-aligned
        // lines from shifting.
        while (e > b && chars_[e - 1].sprite < 0 && isSpace(chars_[e - 1].codepoint))
            --e;
        return measure(b, e);
    };
    size_t begin = 0;
    float x = 0;
    size_t lastSpace = std::string::npos;
    auto close = [&](size_t end, size_t next) {
        Line l{begin, end, trimmedWidth(begin, end), 0, 0, 0};
        metricsOf(l);
        lines.push_back(l);
        begin = next;
        lastSpace = std::string::npos;
        x = measure(begin, next);
    };
    for (size_t i = 0; i < chars_.size(); ++i) {
        const RichChar& c = chars_[i];
        if (c.sprite < 0 && c.codepoint == U'\n') {
            // The newline belongs to neither line: one ends before it and the next begins after
            // it.
            close(i, i + 1);
            x = 0;
            continue;
        }
        const bool space = c.sprite < 0 && isSpace(c.codepoint);
        const float a = advanceOf(i, size);
        // Blanks never cause a break and may hang past the edge. The test i > begin leaves at
        // least one character on a line, however narrow the rect is.
        if (wrap && !space && i > begin && x + a > wrapWidth + 0.01f) {
            if (lastSpace != std::string::npos && lastSpace >= begin) {
                // With advances of 10 and a width of 45, "aa bbb" overflows at the second b. The
                // first line closes as "aa", the blank is dropped, and x restarts at 10 for the b
                // already passed.
                const size_t next = lastSpace + 1;
                close(lastSpace, next);
                x = measure(next, i);
            } else {
                // No blank on this line, so the word is split before the character that does not
                // fit.
                close(i, i);
                x = 0;
            }
        }
        if (space) lastSpace = i;
        x += a;
    }
    {
        // Added without a condition, so empty text still has one line and a final newline yields a
        // blank last line.
        Line l{begin, chars_.size(), trimmedWidth(begin, chars_.size()), 0, 0, 0};
        metricsOf(l);
        lines.push_back(l);
    }
    float h = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const Line& l = lines[k];
        // The last line adds neither gap nor line spacing. Three lines with ascent 10, descent -3
        // and gap 2 at spacing 1 make 15 + 15 + 13 = 43.
        h += (k + 1 < lines.size() ? (l.ascent - l.descent + l.gap) * lineSpacing : (l.ascent - l.descent));
    }
    return h;
}

void Text::relayout() {
    const Rect r = key_.rect;
    const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    auto parseAt = [&](int size) {
        RichText::parse(text_, {color_, static_cast<float>(size), fontStyle == Font::Style::Bold}, richText,
                        chars_);
    };
    int size = std::max(fontSize, 0);
    if (resizeTextForBestFit) {
        // Largest size in [min, max] that fits; the minimum when none does.
        int lo = std::max(resizeTextMinSize, 1), hi = std::max(resizeTextMaxSize, lo);
        size = lo;
        // Binary search, which assumes that if a size fits, smaller ones do too. For 10..40 with
        // 20 the largest fit, it tries 25, 17, 21, 19 and 20.
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            // Character sizes are set by the parse, so each trial has to parse again.
            parseAt(mid);
            const float h = breakLines(static_cast<float>(mid), r.width(), wrap, lines_);
            bool fits = h <= r.height() + 0.01f;
            for (const Line& l : lines_)
                fits = fits && l.width <= r.width() + 0.01f;
            if (fits) {
                size = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    // The last size tried may be one that failed, so chars_ and lines_ are rebuilt for the chosen
    // one.
    parseAt(size);
    breakLines(static_cast<float>(size), r.width(), wrap, lines_);
    appliedSize_ = size;
    emit(r, static_cast<float>(size));
}

void Text::emit(const Rect& r, float size) {
    quads_.clear();
    // Vertical: keep the lines that fit (at least the first) when truncating.
    auto heightOf = [&](size_t n) {
        float h = 0;
        for (size_t k = 0; k < n; ++k) {
            const Line& l = lines_[k];
            // Same sum as in breakLines, but line n counts as the last, so dropping lines also
            // drops the gap before them.
            h += k + 1 < n ? (l.ascent - l.descent + l.gap) * lineSpacing : (l.ascent - l.descent);
        }
        return h;
    };
    size_t shown = lines_.size();
    if (verticalOverflow == VerticalWrapMode::Truncate)
        while (shown > 1 && heightOf(shown) > r.height() + 0.01f)
            --shown;
    const float total = heightOf(shown);
    const int ai = static_cast<int>(alignment);
    // The alignment values are read as a 3 x 3 grid, row by row: 5 gives column 2 (right) and row
    // 1 (middle). Reordering the enum would break this.
    const float hx = static_cast<float>(ai % 3) * 0.5f; // 0 left, 0.5 centre, 1 right
    const float vy = static_cast<float>(ai / 3) * 0.5f; // 0 upper, 0.5 middle, 1 lower
    // A height of 100 and a total of 40 put a middle-aligned block 30 below the top edge.
    float top = r.max.y - (r.height() - total) * vy;
    for (size_t k = 0; k < shown; ++k) {
        const Line& l = lines_[k];
        const float baseline = top - l.ascent;
        float x = r.min.x + (r.width() - l.width) * hx;
        for (size_t i = l.begin; i < l.end; ++i) {
            const RichChar& c = chars_[i];
            const float a = advanceOf(i, size);
            if (c.sprite >= 0) {
                // An index outside the asset emits nothing, but x still moves on by its advance.
                if (spriteAsset && static_cast<size_t>(c.sprite) < spriteAsset->rects.size()) {
                    const float s = c.size / Font::kBaseSize;
                    // The sprite stands on the descent line, not on the baseline, and takes only
                    // its alpha from the text colour.
                    const float bottom = baseline + faceOf(c).descent() * s;
                    TextQuad q{{{x, bottom}, {x + a, bottom + c.size}},
                               spriteAsset->uv(static_cast<size_t>(c.sprite)),
                               glm::vec4(1, 1, 1, c.color.a),
                               0,
                               c.sprite,
                               static_cast<int>(k),
                               c.size,
                               false};
                    quads_.push_back(q);
                }
            } else if (!isSpace(c.codepoint) && c.codepoint != U'\n') {
                // Kerning was added to this char's advance; it shifts the glyph too.
                const Glyph* g = glyphOf(c);
                const float s = c.size / Font::kBaseSize;
                // What remains of the advance is the kerning: 9 against a glyph advance of 10
                // moves the glyph 1 pixel left.
                const float kern = a - (g ? g->advance * s : 0.0f);
                // Layout used the base glyph; the drawn one suits the size on screen.
                const Glyph* d = glyphOf(c, c.size * screenScale_);
                // Glyphs with an empty box give no quad.
                if (d && d->q1.x > d->q0.x) {
                    const glm::vec2 o{x + kern, baseline};
                    TextQuad q{{o + d->q0 * s, o + d->q1 * s},
                               {d->uv0.x, d->uv0.y, d->uv1.x, d->uv1.y},
                               c.color,
                               c.codepoint,
                               -1,
                               static_cast<int>(k),
                               c.size,
                               c.italic};
                    quads_.push_back(q);
                }
            }
            x += a;
        }
        top -= (l.ascent - l.descent + l.gap) * lineSpacing;
    }
}

const std::vector<TextQuad>& Text::quads() {
    Key k = currentKey();
    if (dirty_ || !(k == key_)) {
        // Stored before relayout(), which takes its rect from key_.
        key_ = std::move(k);
        dirty_ = false;
        relayout();
    }
    return quads_;
}

int Text::lineCount() {
    // Refreshes the layout first. Lines hidden by truncation are counted too.
    quads();
    return static_cast<int>(lines_.size());
}

int Text::appliedFontSize() {
    quads();
    return appliedSize_;
}

float Text::preferredWidth() {
    RichText::parse(text_, {color_, static_cast<float>(fontSize), fontStyle == Font::Style::Bold}, richText,
                    chars_);
    std::vector<Line> lines;
    // Measured at fontSize, without best fit. The lines go to a local list, and the width of 0 is
    // ignored because wrapping is off.
    breakLines(static_cast<float>(fontSize), 0, false, lines);
    float w = 0;
    for (const Line& l : lines)
        w = std::max(w, l.width);
    dirty_ = true; // chars_ now holds the unfitted parse
    return w;
}

float Text::preferredHeight(float width) {
    RichText::parse(text_, {color_, static_cast<float>(fontSize), fontStyle == Font::Style::Bold}, richText,
                    chars_);
    std::vector<Line> lines;
    const float h = breakLines(static_cast<float>(fontSize), width,
                               horizontalOverflow == HorizontalWrapMode::Wrap, lines);
    // chars_ was parsed anew, so the cached lines may no longer match it.
    dirty_ = true;
    return h;
}

void Text::populate(UiMesh& mesh, const Rect& r, glm::vec4 tint) {
    (void)r;
    screenScale_ = mesh.scale();
    const Texture* atlas = Font::atlasTexture();
    for (const TextQuad& q : quads()) {
        const glm::vec4 c = q.color * tint;
        // A sprite quad exists only if spriteAsset was set at layout, and a changed pointer forces
        // a new layout, so it is not null here.
        const Texture* tex = q.sprite >= 0 ? spriteAsset->texture.get() : atlas;
        if (!tex) continue;
        if (q.italic) {
            // Slant the top edge to the right; the baseline stays put.
            const float k = 0.2f * q.rect.height();
            // Corners run bottom-left, bottom-right, top-right, top-left, and uv must keep the
            // same order. A quad 20 high has its top edge moved by 4.
            const glm::vec2 p[4] = {q.rect.min,
                                    {q.rect.max.x, q.rect.min.y},
                                    {q.rect.max.x + k, q.rect.max.y},
                                    {q.rect.min.x + k, q.rect.max.y}};
            const glm::vec2 uv[4] = {{q.uv.x, q.uv.y}, {q.uv.z, q.uv.y}, {q.uv.z, q.uv.w}, {q.uv.x, q.uv.w}};
            mesh.addQuad(tex, p, uv, c);
        } else {
            mesh.addQuad(tex, q.rect, q.uv, c);
        }
    }
}

} // namespace eng::ui
