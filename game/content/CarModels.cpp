/*
 * Turns a style name and a few dimensions into a low-polygon car, first as plain vertex arrays and
 * then as engine objects. BodyShape is a continuous surface addressed by z along the car and q
 * around its section; the body skin samples it at chosen stations, while windows, lamps and sills
 * are patches laid over the same surface, so they follow a change of profile. BuildCarGeometry
 * cleans the sizes first, because wheel size, arches and body depend on them in that order. The
 * engine half caches the resulting meshes per model and returns prefabs that assemble a car from
 * named children. Cars of one model share meshes and materials, except the paint, which is made
 * for each car.
 */
#include "game/content/CarModels.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr float kPi = 3.14159265358979f;

// Side profile and section of one body style. Stations `t` run from the tail
// (0) to the nose (1); heights are fractions of the car's height.
struct StyleParams {
    // These must rise strictly and stay below 1: BodyShape::top divides by the difference between
    // neighbours and by 1 - tCowl. The tightest rows are pickup (0.44 to 0.46) and van (0.02 to
    // 0.04).
    float tDeck, tRoofRear, tRoofFront, tCowl; // rear window bottom, roof, windscreen base
    float noseH, cowlH, deckH, tailH;          // bonnet at nose and at windscreen, boot deck, tail
    float beltH;                               // waist line
    float roofHalf;                            // roof width / body width
    // Height of the underbody away from the ends. A value below 0.12 also marks a sports car in
    // BuildCarGeometry and widens its tyres.
    float clearance;                           // m
    float wheelRadius;                         // m, before clamping to the height
    bool fourDoors;
};

// Each row fills StyleParams by position, so reordering the struct's fields silently changes every
// car. The match is exact and case-sensitive. Two values also act as switches elsewhere: tDeck
// under 0.08 selects an upright tail in buildGlass, and tDeck over 0.3 selects a load bed in
// buildTrim.
StyleParams paramsFor(const std::string& style) {
    // tDeck tRR  tRF   tCowl noseH cowlH deckH tailH belt  roof  clear wheelR  doors
    if (style == "city")
        return {0.05f, 0.15f, 0.60f, 0.77f, 0.50f, 0.60f, 0.60f, 0.56f, 0.58f, 0.80f, 0.14f, 0.29f, true};
    if (style == "hatch")
        return {0.05f, 0.19f, 0.57f, 0.73f, 0.46f, 0.58f, 0.60f, 0.56f, 0.57f, 0.79f, 0.14f, 0.31f, true};
    if (style == "wagon")
        return {0.03f, 0.09f, 0.58f, 0.72f, 0.45f, 0.57f, 0.62f, 0.58f, 0.58f, 0.80f, 0.14f, 0.32f, true};
    if (style == "suv")
        return {0.03f, 0.10f, 0.60f, 0.74f, 0.56f, 0.63f, 0.64f, 0.60f, 0.61f, 0.84f, 0.21f, 0.37f, true};
    if (style == "coupe")
        return {0.15f, 0.35f, 0.57f, 0.71f, 0.42f, 0.55f, 0.60f, 0.56f, 0.58f, 0.76f, 0.12f, 0.32f, false};
    if (style == "sport")
        return {0.13f, 0.33f, 0.56f, 0.69f, 0.36f, 0.54f, 0.62f, 0.58f, 0.60f, 0.74f, 0.10f, 0.32f, false};
    if (style == "supercar")
        return {0.10f, 0.34f, 0.52f, 0.63f, 0.46f, 0.56f, 0.66f, 0.62f, 0.62f, 0.70f, 0.09f, 0.33f, false};
    if (style == "pickup")
        return {0.44f, 0.46f, 0.64f, 0.73f, 0.55f, 0.62f, 0.58f, 0.58f, 0.60f, 0.86f, 0.22f, 0.38f, true};
    if (style == "van")
        return {0.02f, 0.04f, 0.78f, 0.86f, 0.48f, 0.56f, 0.60f, 0.58f, 0.52f, 0.90f, 0.16f, 0.31f, true};
    // sedan, and anything unknown
    return {0.17f, 0.32f, 0.60f, 0.72f, 0.45f, 0.57f, 0.62f, 0.58f, 0.58f, 0.79f, 0.14f, 0.32f, true};
}

float smoothstep01(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// The body is a loft of closed sections along z. Each section is 22 points
// going counter-clockwise seen from the front: the right half from the bottom
// centre up to the roof centre, then the left half mirrored back down.
constexpr int kHalf = 12; // points on the right half, centres included
// The two centre points, 0 and 11, lie on the mirror plane and are stored once, so 12 + 12 - 2 =
// 22.
constexpr int kRing = 2 * kHalf - 2;

// The car's surface as a function, in metres: x to the side, y up from the ground, z forward with
// the car's middle at 0. Nothing is stored per point, so a query at any z and q gives the same
// answer to the skin builder and to the patches laid on it.
class BodyShape {
  public:
    BodyShape(const CarShape& s, const StyleParams& style, float wheelRadius, float wheelX, float tyreWidth)
        : L(s.length), W(s.width), H(s.height), wb(s.wheelbase), p(style), R(wheelRadius) {
        // The arch clears the tyre by 5 cm all round.
        archR = R + 0.05f;
        // Inner wall of the wheel well, 4 cm inside the tyre's inner face. For a 1.8 m wide car
        // with 0.225 m tyres, wheelX is 0.7525 and the wall stands at 0.7525 - 0.1125 - 0.04 =
        // 0.60.
        wellX = wheelX - tyreWidth * 0.5f - 0.04f;
    }

    float L, W, H, wb;
    StyleParams p;
    float R, archR, wellX;

    float zOf(float t) const { return -L * 0.5f + t * L; }
    float tOf(float z) const { return (z + L * 0.5f) / L; }

    // Roof line: boot deck, rear window, roof, windscreen, bonnet.
    float top(float z) const {
        float t = tOf(z);
        float h;
        if (t <= p.tDeck) {
            h = p.tailH + (p.deckH - p.tailH) * smoothstep01(t / std::max(p.tDeck, 1e-3f));
        } else if (t <= p.tRoofRear) {
            // A quarter sine rises fast from the deck and flattens into the roof. For a sedan
            // halfway up, h = 0.62 + 0.38 * 0.707, about 0.89 of the height.
            float u = (t - p.tDeck) / (p.tRoofRear - p.tDeck);
            h = p.deckH + (1.0f - p.deckH) * std::sin(u * kPi * 0.5f);
        } else if (t <= p.tRoofFront) {
            float u = (t - p.tRoofRear) / (p.tRoofFront - p.tRoofRear);
            h = 1.0f - 0.025f * (2.0f * u - 1.0f) * (2.0f * u - 1.0f); // gentle crown
            h = std::min(h, 1.0f);
        } else if (t <= p.tCowl) {
            float u = (t - p.tRoofFront) / (p.tCowl - p.tRoofFront);
            // Starts at 0.975 because the roof's parabola ends there at u = 1. The weights 0.35
            // and 0.65 add to 1, so the glass lands exactly on cowlH, and the squared part makes
            // it steepen on the way down.
            h = 0.975f + (p.cowlH - 0.975f) * (u * u * 0.35f + u * 0.65f);
        } else {
            float u = (t - p.tCowl) / (1.0f - p.tCowl);
            // Squaring u keeps the bonnet nearly level at the windscreen and puts most of its fall
            // near the nose.
            h = p.cowlH + (p.noseH - p.cowlH) * u * u;
        }
        // The very ends curve down into the bumpers.
        float dFront = L * 0.5f - z, dRear = z + L * 0.5f;
        // In metres, not a fraction of the height, so bumpers curve alike on low and tall cars. At
        // the very nose the drop is 6 cm; 9 cm behind it, 0.06 * 0.5 * 0.5 = 1.5 cm.
        float drop = 0.0f;
        if (dFront < 0.18f) drop = std::max(drop, 0.06f * (1.0f - dFront / 0.18f) * (1.0f - dFront / 0.18f));
        if (dRear < 0.14f) drop = std::max(drop, 0.05f * (1.0f - dRear / 0.14f) * (1.0f - dRear / 0.14f));
        return h * H - drop;
    }
    // Underside height. It sweeps up over the last 30 cm at both ends, by 10 cm at the tip and 2.5
    // cm halfway, so the bumpers do not reach down to the sill line.
    float floor(float z) const {
        float dEnd = L * 0.5f - std::abs(z);
        float lift = dEnd < 0.3f ? 0.10f * (1.0f - dEnd / 0.3f) * (1.0f - dEnd / 0.3f) : 0.0f;
        return p.clearance + lift;
    }
    // Wheel arch: the lower edge of the side rises around each wheel.
    float arch(float z) const {
        float y = floor(z);
        for (float zc : {wb * 0.5f, -wb * 0.5f}) {
            float dz = z - zc;
            // A half circle of radius archR around the axle, which is R above the ground. Over the
            // axle the edge is at 2R + 0.05; where the circle ends it falls from about R straight
            // to the floor. That jump is why bodyStations puts one station on each side of it.
            if (std::abs(dz) < archR) y = std::max(y, R + std::sqrt(archR * archR - dz * dz));
        }
        return y;
    }
    // Half width in plan view: rounded corners at both ends.
    float halfWidth(float z) const {
        float dEnd = L * 0.5f - std::abs(z);
        float r = z > 0 ? 0.38f : 0.30f;
        float f = 1.0f;
        if (dEnd < r) {
            float u = 1.0f - dEnd / r;
            // A quarter ellipse from full width down to 84% at the tip. The max matters because
            // normalAt samples 1 cm to either side and can step past the end of the car; there u
            // exceeds 1 and the square root would otherwise give NaN.
            f = 0.84f + 0.16f * std::sqrt(std::max(0.0f, 1.0f - u * u));
        }
        return W * 0.5f * f;
    }

    // Fills the right half of the section at z, bottom centre first. Points 0 to 2 are the
    // underbody and the well's inner wall, 2 to 3 the arch ceiling, 3 to 7 the side up to the
    // waist, 7 to 9 the window band and 9 to 11 the roof. The patch builders use these indices as
    // q coordinates, so moving a point moves the windows, lamps or sills tied to it.
    void section(float z, glm::vec2 out[kHalf]) const {
        float w = halfWidth(z);
        float yT = top(z);
        // The clamps down to yA keep the heights in the order floor, arch, waist, top, even on
        // extreme sizes; a crossing would fold the skin over itself. A sport nose at 0.9 m height
        // has its top at 0.264 and its wanted floor at 0.20. The floor is cut to 0.04, the waist
        // becomes 0.234 and the lower side edge 0.174.
        float yF = std::max(0.04f, std::min(floor(z), yT - 0.25f));
        yT = std::max(yT, yF + 0.2f);
        float yS = std::min(p.beltH * H, yT - 0.03f);
        float yA = std::min(arch(z), yS - 0.06f);
        yA = std::max(yA, yF + 0.01f);
        float g = yT - yS;
        float x7 = w * 0.955f;
        float roofX = W * 0.5f * p.roofHalf * (w / (W * 0.5f));
        // Leans the sides in only where there is a cabin. Over a sedan's roof, g is about 0.61 at
        // a height of 1.45, past 0.28 * H = 0.41, so the full roof width ratio applies. By the
        // bonnet g is about 0.03 and the section stays almost as wide as the waist.
        float xr = x7 - (x7 - roofX) * smoothstep01(g / (0.28f * H));
        // The well wall stays at least 8 cm inside the side panel, which matters near the ends
        // where the plan view narrows.
        float wIn = std::min(wellX, w - 0.08f);
        // The lower edge is bevelled by 5 cm at most, and by less on a shallow panel so that it
        // cannot use up the side.
        float rs = std::min(0.05f, (yS - yA) * 0.2f);
        out[0] = {0.0f, yF};
        out[1] = {wIn, yF};
        out[2] = {wIn, yA};
        out[3] = {w - rs, yA};
        out[4] = {w, yA + rs};
        out[5] = {w, yA + 0.55f * (yS - yA)};
        out[6] = {w * 0.99f, yS - std::min(0.05f, 0.3f * (yS - yA))};
        out[7] = {x7, yS};
        out[8] = {x7 + (xr - x7) * 0.55f, yS + 0.5f * g};
        out[9] = {xr, yT - std::min(0.05f, 0.25f * g) - 0.004f};
        out[10] = {xr * 0.9f, yT - 0.004f};
        out[11] = {0.0f, yT};
    }

    glm::vec3 ringPoint(float z, int j) const {
        glm::vec2 s[kHalf];
        section(z, s);
        // C++ keeps the sign of a remainder, so the second modulo is needed for a negative j: -1
        // becomes 21, and 22 becomes 0.
        j = ((j % kRing) + kRing) % kRing;
        if (j < kHalf) return {s[j].x, s[j].y, z};
        // Index 12 mirrors 10 and index 21 mirrors 1, so the two centre points are not repeated.
        glm::vec2 m = s[kRing - j];
        return {-m.x, m.y, z};
    }
    // A point on the surface; q runs along the ring (0..22, wraps).
    glm::vec3 at(float z, float q) const {
        // Uses floor rather than a plain cast so a slightly negative q still falls in the segment
        // before 0 and f stays in 0 to 1. Whole values of q hit the section points exactly.
        int j = static_cast<int>(std::floor(q));
        float f = q - static_cast<float>(j);
        return glm::mix(ringPoint(z, j), ringPoint(z, j + 1), f);
    }
    // Central differences along q and z. The order of the cross product makes it point outward: on
    // the right side q runs up and z forward, and y cross z is +x. Where the surface collapses to
    // no area the result is straight up, so callers still get a unit vector.
    glm::vec3 normalAt(float z, float q) const {
        const float e = 0.01f;
        glm::vec3 dq = at(z, q + e) - at(z, q - e);
        glm::vec3 dz = at(z + e, q) - at(z - e, q);
        glm::vec3 n = glm::cross(dq, dz);
        float len = glm::length(n);
        return len > 1e-9f ? n / len : glm::vec3(0, 1, 0);
    }
};

// Area-weighted smooth normals; a vertex touched only by degenerate faces
// gets `fallback`, so every normal stays unit length.
void smoothNormals(CarMeshData& m, std::size_t firstVertex, std::size_t firstIndex, glm::vec3 centre) {
    // Clears normals from firstVertex on, so a caller must run this before appending parts that
    // set their own, such as caps and rims. The triangles from firstIndex on should use only those
    // vertices, or finished normals would be added to.
    for (std::size_t v = firstVertex; v < m.positions.size(); ++v)
        m.normals[v] = glm::vec3(0);
    for (std::size_t i = firstIndex; i + 2 < m.indices.size(); i += 3) {
        auto a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        // Left unnormalised on purpose: the length is twice the triangle's area, which gives the
        // weighting.
        glm::vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        m.normals[a] += n;
        m.normals[b] += n;
        m.normals[c] += n;
    }
    for (std::size_t v = firstVertex; v < m.positions.size(); ++v) {
        float len = glm::length(m.normals[v]);
        if (len > 1e-10f) {
            m.normals[v] /= len;
        } else {
            glm::vec3 d = m.positions[v] - centre;
            m.normals[v] = glm::length(d) > 1e-6f ? glm::normalize(d) : glm::vec3(0, 1, 0);
        }
    }
}

std::uint32_t addVertex(CarMeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv, glm::vec4 c) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    m.colors.push_back(c);
    return static_cast<std::uint32_t>(m.positions.size() - 1);
}

// Triangle with its winding turned to face `outward`.
void addTriangle(CarMeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, glm::vec3 outward) {
    glm::vec3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // Lets callers pass corners in any order, which mirrored patches, the two caps and the two
    // wheel sides rely on. A triangle with no area, or one edge-on to `outward`, keeps the order
    // it came in.
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Stations along the body: dense around the arches and at the profile's
// corners, no gap wider than a fifteenth of the length.
std::vector<float> bodyStations(const BodyShape& b) {
    std::vector<float> z;
    float half = b.L * 0.5f;
    z.push_back(-half);
    z.push_back(half);
    for (float d : {0.04f, 0.12f, 0.24f}) {
        z.push_back(-half + d * 0.8f);
        z.push_back(half - d);
    }
    for (float t : {b.p.tDeck, b.p.tRoofRear, b.p.tRoofFront, b.p.tCowl})
        z.push_back(b.zOf(t));
    for (float zc : {b.wb * 0.5f, -b.wb * 0.5f}) {
        z.push_back(zc - b.archR - 0.004f);
        z.push_back(zc + b.archR + 0.004f);
        for (int k = 0; k <= 6; ++k) {
            // The arch circle is sampled by angle, which crowds stations where it is steepest. The
            // end angles are pulled in by 0.06 because arch() no longer applies at exactly archR.
            // With archR 0.37 the first sample lies 0.7 mm inside, and its partner above lies 4 mm
            // outside.
            float th = (k == 0 ? 0.06f : k == 6 ? kPi - 0.06f : kPi * static_cast<float>(k) / 6.0f);
            z.push_back(zc + b.archR * std::cos(th));
        }
    }
    std::sort(z.begin(), z.end());
    std::vector<float> out;
    for (float v : z) {
        v = std::clamp(v, -half, half);
        // Drops near-duplicates that would make sliver quads. The limit must stay below the
        // roughly 4.7 mm between the pair at an arch edge; merging those two would smear the
        // arch's vertical edge across to the next station.
        if (!out.empty() && v - out.back() < 0.003f) continue;
        if (!out.empty()) {
            float gap = v - out.back();
            // Counts the points to insert. At a length of 4.5 the limit is 0.3, so a gap of 0.7
            // gets 2 extra points and becomes three steps of 0.233.
            int extra = static_cast<int>(gap / (b.L / 15.0f));
            float prev = out.back();
            for (int k = 1; k <= extra; ++k)
                out.push_back(prev + gap * static_cast<float>(k) / static_cast<float>(extra + 1));
        }
        out.push_back(v);
    }
    return out;
}

// Skins the stations with quads, then closes both ends. The vertex at station i and ring point j
// is number i * kRing + j, and the last strip wraps to j = 0 instead of duplicating a seam, so
// shading stays smooth under the car.
CarMeshData buildBody(const BodyShape& b) {
    CarMeshData m;
    std::vector<float> zs = bodyStations(b);
    const glm::vec4 white(1.0f);
    for (std::size_t i = 0; i < zs.size(); ++i)
        for (int j = 0; j < kRing; ++j)
            addVertex(m, b.ringPoint(zs[i], j), {}, {static_cast<float>(j) / kRing, b.tOf(zs[i])}, white);
    for (std::size_t i = 0; i + 1 < zs.size(); ++i)
        for (int j = 0; j < kRing; ++j) {
            auto a = static_cast<std::uint32_t>(static_cast<int>(i) * kRing + j);
            auto bb = static_cast<std::uint32_t>(static_cast<int>(i) * kRing + (j + 1) % kRing);
            auto c = static_cast<std::uint32_t>((static_cast<int>(i) + 1) * kRing + (j + 1) % kRing);
            auto d = static_cast<std::uint32_t>((static_cast<int>(i) + 1) * kRing + j);
            // Already wound outward, since q runs counter-clockwise seen from the front and
            // stations run forward; that is why addTriangle is not needed here.
            m.indices.insert(m.indices.end(), {a, bb, c, a, c, d});
        }
    // Must run before the caps are added: it covers every vertex so far, and would replace their
    // flat normals.
    smoothNormals(m, 0, 0, {0, b.H * 0.5f, 0});
    // Flat end caps, their own vertices so the edge stays crisp. Rings inside the rim give
    // a dent in the nose or tail vertices to fold, instead of one fan shifting whole.
    constexpr int kCapRings = 3;
    for (int end = 0; end < 2; ++end) {
        float z = end ? zs.back() : zs.front();
        glm::vec3 n(0, 0, end ? 1.0f : -1.0f);
        glm::vec3 centre(0, 0, z);
        for (int j = 0; j < kRing; ++j)
            centre += b.ringPoint(z, j) / static_cast<float>(kRing);
        // The sum started at z and then added the ring's average z, so it holds 2z here and has to
        // be reset.
        centre.z = z;
        auto c = addVertex(m, centre, n, {0.5f, 0.5f}, white);
        auto first = static_cast<std::uint32_t>(m.positions.size());
        for (int r = 1; r <= kCapRings; ++r) {
            const float k = static_cast<float>(r) / static_cast<float>(kCapRings);
            for (int j = 0; j < kRing; ++j)
                addVertex(m, centre + (b.ringPoint(z, j) - centre) * k, n, {0.5f, 0.5f}, white);
        }
        // Ring r counts from 1, since the centre is a single vertex before `first`; ring 3 lies on
        // the rim itself. A cap is 1 + 3 * 22 = 67 vertices and 22 + 2 * 44 = 110 triangles.
        const auto at = [first](int r, int j) {
            return first + static_cast<std::uint32_t>((r - 1) * kRing + (j % kRing));
        };
        for (int j = 0; j < kRing; ++j)
            addTriangle(m, c, at(1, j), at(1, j + 1), n);
        for (int r = 1; r < kCapRings; ++r)
            for (int j = 0; j < kRing; ++j) {
                addTriangle(m, at(r, j), at(r + 1, j), at(r + 1, j + 1), n);
                addTriangle(m, at(r, j), at(r + 1, j + 1), at(r, j + 1), n);
            }
    }
    return m;
}

// A patch lying on the body, lifted `lift` m off it: corners given as
// (z, q) at u/v = (0,0), (1,0), (1,1), (0,1); u along z, v along the ring.
void addPatch(CarMeshData& m, const BodyShape& b, glm::vec2 c00, glm::vec2 c10, glm::vec2 c11, glm::vec2 c01,
              int nu, int nv, float lift, glm::vec4 colour) {
    auto first = static_cast<std::uint32_t>(m.positions.size());
    for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
            float u = static_cast<float>(i) / static_cast<float>(nu),
                  v = static_cast<float>(j) / static_cast<float>(nv);
            // Blends all four corners, so a patch may be a slanted quad, like a side window
            // between sloping pillars. Both nu and nv must be at least 1, as they are divisors.
            glm::vec2 zq = glm::mix(glm::mix(c00, c10, u), glm::mix(c01, c11, u), v);
            glm::vec3 n = b.normalAt(zq.x, zq.y);
            // Patch vertices come from the exact surface, while the body skin is flat between its
            // stations. The lift has to cover that difference as well as depth flicker, so a much
            // smaller one can let paint show through.
            addVertex(m, b.at(zq.x, zq.y) + n * lift, n, {u, v}, colour);
        }
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            auto a = first + static_cast<std::uint32_t>(i * (nv + 1) + j);
            auto bb = a + 1;
            auto c = a + static_cast<std::uint32_t>(nv + 1) + 1;
            auto d = a + static_cast<std::uint32_t>(nv + 1);
            glm::vec3 out = m.normals[a] + m.normals[c];
            addTriangle(m, a, bb, c, out);
            addTriangle(m, a, c, d, out);
        }
}

// The same patch on both sides: q mirrors to kRing - q.
void addPatchPair(CarMeshData& m, const BodyShape& b, glm::vec2 c00, glm::vec2 c10, glm::vec2 c11,
                  glm::vec2 c01, int nu, int nv, float lift, glm::vec4 colour) {
    addPatch(m, b, c00, c10, c11, c01, nu, nv, lift, colour);
    // Mirrored corners reverse the winding, which addTriangle turns back. A patch ending at q = 11
    // meets its twin on the centre line with identical positions and normals, so windscreen and
    // roof patches show no seam.
    auto mir = [](glm::vec2 c) { return glm::vec2(c.x, static_cast<float>(kRing) - c.y); };
    addPatch(m, b, mir(c00), mir(c10), mir(c11), mir(c01), nu, nv, lift, colour);
}

CarMeshData buildGlass(const BodyShape& b) {
    CarMeshData m;
    const glm::vec4 white(1.0f);
    const float lift = 0.008f;
    float zCowl = b.zOf(b.p.tCowl), zRF = b.zOf(b.p.tRoofFront);
    float zRR = b.zOf(b.p.tRoofRear), zDeck = b.zOf(b.p.tDeck);
    // Windscreen and rear window span the roof's top (q 9..13).
    addPatchPair(m, b, {zRF - 0.05f, 9.25f}, {zCowl - 0.04f, 9.25f}, {zCowl - 0.04f, 11.0f},
                 {zRF - 0.05f, 11.0f}, 4, 3, lift, white);
    // On an upright tail, tDeck lies almost at the end of the car, so the glass starts 8 cm in
    // instead of 3 to leave a frame.
    float zBack0 = b.p.tDeck < 0.08f ? zDeck + 0.08f : zDeck + 0.03f;
    addPatchPair(m, b, {zBack0, 9.3f}, {zRR + 0.05f, 9.3f}, {zRR + 0.05f, 11.0f}, {zBack0, 11.0f}, 3, 3, lift,
                 white);
    // Side windows follow the pillars' slope; four-door bodies get a B pillar.
    float qLo = 7.25f, qHi = 8.75f;
    // The lower edge reaches further forward than the upper one, and that difference gives the
    // window its windscreen slope.
    float frontLo = zCowl - 0.10f, frontHi = zRF - 0.02f;
    float rearLo = zDeck + (zRR - zDeck) * 0.35f + 0.06f, rearHi = zRR + 0.06f;
    if (b.p.tDeck < 0.08f) rearLo = rearHi = zRR + 0.10f; // upright hatch: square rear edge
    if (b.p.fourDoors) {
        // Centre of the B pillar, 8 cm behind the middle of the upper edge; the panes stop 5 cm to
        // each side. On a 4.5 m sedan the upper edge runs from -0.75 to 0.43, so the pillar is at
        // -0.24 and the panes end at -0.29 and -0.19.
        float zB = (frontHi + rearHi) * 0.5f - 0.08f;
        addPatchPair(m, b, {zB + 0.05f, qLo}, {frontLo, qLo}, {frontHi, qHi}, {zB + 0.05f, qHi}, 3, 2, lift,
                     white);
        addPatchPair(m, b, {rearLo, qLo}, {zB - 0.05f, qLo}, {zB - 0.05f, qHi}, {rearHi, qHi}, 3, 2, lift,
                     white);
    } else {
        addPatchPair(m, b, {rearLo, qLo}, {frontLo, qLo}, {frontHi, qHi}, {rearHi, qHi}, 5, 2, lift, white);
    }
    return m;
}

CarMeshData buildLights(const BodyShape& b, bool front) {
    CarMeshData m;
    const glm::vec4 white(1.0f);
    // Lamps sit on the side just under the waist point (q = 7) and run to 3 mm short of the end,
    // where the plan view curves in, so they wrap the corner. makeSignalLamps reads the bounds of
    // these meshes to place the indicators.
    float half = b.L * 0.5f;
    if (front)
        addPatchPair(m, b, {half - 0.20f, 5.5f}, {half - 0.003f, 5.5f}, {half - 0.003f, 6.85f},
                     {half - 0.20f, 6.85f}, 3, 2, 0.006f, white);
    else
        addPatchPair(m, b, {-half + 0.003f, 5.4f}, {-half + 0.14f, 5.4f}, {-half + 0.14f, 6.85f},
                     {-half + 0.003f, 6.85f}, 3, 2, 0.006f, white);
    return m;
}

// Axis-aligned quad facing `n` (±z), on a cap.
void addCapQuad(CarMeshData& m, float z, float nz, glm::vec2 lo, glm::vec2 hi, glm::vec4 colour) {
    glm::vec3 n(0, 0, nz);
    auto a = addVertex(m, {lo.x, lo.y, z}, n, {0, 0}, colour);
    auto bb = addVertex(m, {hi.x, lo.y, z}, n, {1, 0}, colour);
    auto c = addVertex(m, {hi.x, hi.y, z}, n, {1, 1}, colour);
    auto d = addVertex(m, {lo.x, hi.y, z}, n, {0, 1}, colour);
    addTriangle(m, a, bb, c, n);
    addTriangle(m, a, c, d, n);
}

CarMeshData buildTrim(const BodyShape& b) {
    CarMeshData m;
    const glm::vec4 dark(0.06f, 0.06f, 0.07f, 1.0f);
    const glm::vec4 plate(0.92f, 0.92f, 0.88f, 1.0f);
    float half = b.L * 0.5f;
    float yF = b.floor(half);
    // Same waist rule as BodyShape::section, taken at the nose so the grille stays on the cap. For
    // a 1.45 m sedan the floor is 0.24 and the waist 0.5625, which puts the grille between 0.34
    // and about 0.485.
    float yS = std::min(b.p.beltH * b.H, b.top(half) - 0.03f);
    float wEnd = b.halfWidth(half);
    // Grille and number plates on the end caps.
    addCapQuad(m, half + 0.004f, 1, {-wEnd * 0.55f, yF + 0.10f},
               {wEnd * 0.55f, yF + 0.10f + (yS - yF) * 0.45f}, dark);
    // Stands 4 mm in front of the grille, which it partly overlaps; at equal depth the two would
    // flicker.
    addCapQuad(m, half + 0.008f, 1, {-0.26f, yF + 0.04f}, {0.26f, yF + 0.15f}, plate);
    float yFr = b.floor(-half);
    addCapQuad(m, -half - 0.004f, -1, {-b.halfWidth(-half) * 0.95f, yFr},
               {b.halfWidth(-half) * 0.95f, yFr + 0.09f}, dark);
    addCapQuad(m, -half - 0.008f, -1, {-0.26f, yFr + 0.12f}, {0.26f, yFr + 0.23f}, plate);
    // Black sills along the lower sides between the arches.
    float zs0 = -b.wb * 0.5f + b.archR + 0.02f, zs1 = b.wb * 0.5f - b.archR - 0.02f;
    addPatchPair(m, b, {zs0, 3.2f}, {zs1, 3.2f}, {zs1, 4.6f}, {zs0, 4.6f}, 2, 2, 0.004f, dark);
    // A pickup's load bed is a dark tonneau cover.
    if (b.p.tDeck > 0.3f) {
        float z1 = b.zOf(b.p.tDeck) - 0.05f;
        addPatchPair(m, b, {-half + 0.08f, 9.8f}, {z1, 9.8f}, {z1, 11.0f}, {-half + 0.08f, 11.0f}, 3, 2,
                     0.006f, dark);
    }
    return m;
}

// Tyre with a recessed light rim on the +x (side = 1) or -x (side = -1) face.
CarMeshData buildWheel(float radius, float width, float side) {
    // Built around its own centre with the axle along x, so one mesh serves both the front and
    // rear wheel of a side once it is moved to its wheel centre.
    CarMeshData m;
    const int seg = 14;
    const glm::vec4 rubber(0.05f, 0.05f, 0.055f, 1.0f);
    const glm::vec4 rim(0.82f, 0.83f, 0.85f, 1.0f);
    const glm::vec4 hub(0.45f, 0.46f, 0.48f, 1.0f);
    float hw = width * 0.5f, rr = radius * 0.64f;
    // Tyre profile from the inner bead over the tread to the outer bead.
    const glm::vec2 prof[] = {{-hw, rr},           {-hw, radius * 0.93f}, {-hw * 0.6f, radius},
                              {hw * 0.6f, radius}, {hw, radius * 0.93f},  {hw, rr}};
    const int np = 6;
    auto ringDir = [&](int k) {
        float a = 2.0f * kPi * static_cast<float>(k % seg) / seg;
        return glm::vec2(std::cos(a), std::sin(a));
    };
    auto first = static_cast<std::uint32_t>(m.positions.size());
    for (int k = 0; k < seg; ++k)
        for (int i = 0; i < np; ++i) {
            glm::vec2 d = ringDir(k);
            addVertex(m, {prof[i].x, d.x * prof[i].y, d.y * prof[i].y}, {},
                      {float(k) / seg, float(i) / (np - 1)}, rubber);
        }
    for (int k = 0; k < seg; ++k)
        for (int i = 0; i + 1 < np; ++i) {
            auto a = first + static_cast<std::uint32_t>(k * np + i);
            auto bb = first + static_cast<std::uint32_t>(((k + 1) % seg) * np + i);
            auto c = bb + 1, d = a + 1;
            glm::vec3 mid = (m.positions[a] + m.positions[c]) * 0.5f;
            glm::vec3 out = mid;
            // Weakened but not zeroed: a sidewall's normal lies purely along x, so without this
            // part its facing could not be decided.
            out.x *= 0.2f;
            addTriangle(m, a, bb, c, out);
            addTriangle(m, a, c, d, out);
        }
    // Runs while the mesh holds only the tyre. The rim and disc below add their own vertices with
    // set normals, which keeps a hard edge where they meet the rubber.
    smoothNormals(m, first, 0, {0, 0, 0});
    // Rim dish: from the bead into a recessed hub, on the outer side.
    glm::vec3 nOut(side, 0, 0);
    auto r0 = static_cast<std::uint32_t>(m.positions.size());
    for (int k = 0; k < seg; ++k) {
        glm::vec2 d = ringDir(k);
        addVertex(m, {side * hw, d.x * rr, d.y * rr}, nOut, {0, 0}, rim);
        // The dish sinks 3.5 cm towards the wheel's middle, and the hub centre stands 1.5 cm proud
        // of its bottom. BuildCarGeometry keeps tyres at least 0.16 wide, so half the width is
        // always more than the recess.
        addVertex(m, {side * (hw - 0.035f), d.x * rr * 0.32f, d.y * rr * 0.32f},
                  glm::normalize(nOut + glm::vec3(0, d.x, d.y) * 0.3f), {1, 0}, rim);
    }
    auto centre = addVertex(m, {side * (hw - 0.02f), 0, 0}, nOut, {0.5f, 0.5f}, hub);
    for (int k = 0; k < seg; ++k) {
        auto a = r0 + static_cast<std::uint32_t>(2 * k);
        auto bb = r0 + static_cast<std::uint32_t>(2 * ((k + 1) % seg));
        addTriangle(m, a, bb, bb + 1, nOut);
        addTriangle(m, a, bb + 1, a + 1, nOut);
        addTriangle(m, a + 1, bb + 1, centre, nOut);
    }
    // Inner side closed with a dark disc.
    glm::vec3 nIn(-side, 0, 0);
    auto ci = addVertex(m, {-side * hw, 0, 0}, nIn, {0.5f, 0.5f}, rubber);
    auto i0 = static_cast<std::uint32_t>(m.positions.size());
    for (int k = 0; k < seg; ++k) {
        glm::vec2 d = ringDir(k);
        addVertex(m, {-side * hw, d.x * rr, d.y * rr}, nIn, {0, 0}, rubber);
    }
    for (int k = 0; k < seg; ++k)
        addTriangle(m, ci, i0 + static_cast<std::uint32_t>(k), i0 + static_cast<std::uint32_t>((k + 1) % seg),
                    nIn);
    return m;
}

} // namespace

void CarMeshData::append(const CarMeshData& other) {
    // Taken before anything is inserted, so the other mesh's vertex 0 maps to the first new slot.
    // `other` must be a different object, since its arrays are read while these grow.
    auto base = static_cast<std::uint32_t>(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    colors.insert(colors.end(), other.colors.begin(), other.colors.end());
    for (auto i : other.indices)
        indices.push_back(base + i);
}

std::size_t CarGeometry::triangleCount() const {
    // Each wheel mesh is drawn twice, front and rear, so it counts double.
    return body.triangleCount() + glass.triangleCount() + trim.triangleCount() + headLights.triangleCount() +
           brakeLights.triangleCount() + 2 * wheelRight.triangleCount() + 2 * wheelLeft.triangleCount();
}

CarGeometry BuildCarGeometry(const CarShape& in) {
    CarShape s = in;
    // Non-finite input is replaced before clamping, because std::clamp hands NaN straight back.
    // Length comes first, as the wheelbase default and limits are fractions of the cleaned length.
    s.length = std::clamp(std::isfinite(s.length) ? s.length : 4.5f, 2.4f, 8.0f);
    s.width = std::clamp(std::isfinite(s.width) ? s.width : 1.8f, 1.2f, 2.6f);
    s.height = std::clamp(std::isfinite(s.height) ? s.height : 1.45f, 0.9f, 2.8f);
    s.wheelbase = std::clamp(std::isfinite(s.wheelbase) ? s.wheelbase : s.length * 0.6f, s.length * 0.4f,
                             s.length * 0.8f);
    StyleParams p = paramsFor(s.style);

    CarGeometry g;
    // Wheels in proportion: never taller than about half the car, never
    // wider than the overhangs allow.
    float radius = std::min({p.wheelRadius, s.height * 0.23f, (s.length - s.wheelbase) * 0.5f - 0.08f});
    // Applied last, so it wins over the limits above. At length 2.4 and wheelbase 1.92 the
    // overhang allows only 0.16, and the wheel still gets 0.2.
    radius = std::max(radius, 0.2f);
    float tyreW = std::clamp(s.width * 0.125f, 0.16f, 0.3f);
    if (p.clearance < 0.12f) tyreW *= 1.15f; // wide sports tyres
    // Puts the tyre's outer face 3.5 cm inside the body side. It needs the final tyre width, so it
    // has to follow the widening above.
    float wheelX = s.width * 0.5f - tyreW * 0.5f - 0.035f;
    g.wheelRadius = radius;
    float zf = s.wheelbase * 0.5f;
    // The centre height equals the radius, so tyres touch the ground at y = 0. The order matches
    // kWheelNames: front left, front right, rear left, rear right, with left at -x.
    g.wheelCentres[0] = {-wheelX, radius, zf};
    g.wheelCentres[1] = {wheelX, radius, zf};
    g.wheelCentres[2] = {-wheelX, radius, -zf};
    g.wheelCentres[3] = {wheelX, radius, -zf};

    BodyShape body(s, p, radius, wheelX, tyreW);
    g.body = buildBody(body);
    g.glass = buildGlass(body);
    g.trim = buildTrim(body);
    g.headLights = buildLights(body, true);
    g.brakeLights = buildLights(body, false);
    g.wheelRight = buildWheel(radius, tyreW, 1.0f);
    g.wheelLeft = buildWheel(radius, tyreW, -1.0f);
    return g;
}

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "game/core/CarScripObj.h"
#include "game/core/PersCarScripObj.h"

#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <memory>

namespace {

const char* const kWheelNames[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};

std::shared_ptr<eng::Mesh> toMesh(const CarMeshData& d) {
    auto m = std::make_shared<eng::Mesh>();
    m->positions = d.positions;
    m->normals = d.normals;
    m->uvs = d.uvs;
    m->colors = d.colors;
    m->indices = d.indices;
    // Called once the arrays are filled, as makeSignalLamps does again after editing the beam.
    m->apply();
    return m;
}

// Meshes and shared materials of one model, built once.
struct CarModel {
    CarShape shape;
    std::shared_ptr<eng::Mesh> body, glass, trim, headLights, brakeLights, wheelRight, wheelLeft;
    // Signal lamps and the headlights' lit patch on the road.
    std::shared_ptr<eng::Mesh> reverseLamps, blinkersLeft, blinkersRight, headBeam;
    glm::vec3 wheelCentres[4];
};

// Small lamp boxes placed from the tail and head lamps' extent, so they fit every body.
void makeSignalLamps(CarModel& m, float length) {
    // Needs the lamp meshes to be built already. `length` must be the clamped length the body was
    // made with, or the lamps would float off the ends or sink into them.
    const glm::vec3 rMin = m.brakeLights->boundsMin(), rMax = m.brakeLights->boundsMax();
    const glm::vec3 fMin = m.headLights->boundsMin(), fMax = m.headLights->boundsMax();
    const float rearZ = -length * 0.5f - 0.008f, frontZ = length * 0.5f + 0.008f;
    const float rearY = (rMin.y + rMax.y) * 0.5f, frontY = fMin.y - 0.05f;
    const auto lamp = eng::Mesh::box({0.14f, 0.06f, 0.03f});
    auto at = [&](float x, float y, float z) {
        return eng::Mesh::Instance{lamp, glm::translate(glm::mat4(1.0f), {x, y, z}), glm::vec4(1.0f)};
    };
    const float inner = rMax.x * 0.5f;
    m.reverseLamps = eng::Mesh::combine({at(inner, rearY - 0.07f, rearZ), at(-inner, rearY - 0.07f, rearZ)});
    // Left is -x (the car looks along +z with +y up).
    m.blinkersLeft =
        eng::Mesh::combine({at(-fMax.x * 0.8f, frontY, frontZ), at(-rMax.x * 0.85f, rearY + 0.07f, rearZ)});
    m.blinkersRight =
        eng::Mesh::combine({at(fMax.x * 0.8f, frontY, frontZ), at(rMax.x * 0.85f, rearY + 0.07f, rearZ)});
    // A pool of light on the road ahead: a long quad just above the ground.
    auto beam = eng::Mesh::plane({std::max(1.6f, fMax.x * 2.0f), 9.0f});
    for (glm::vec3& p : beam->positions)
        p += glm::vec3(0, 0.03f, length * 0.5f + 5.0f);
    // Bright near the car, fading away from it.
    beam->colors.resize(beam->positions.size());
    for (size_t i = 0; i < beam->positions.size(); ++i)
        beam->colors[i] = {1, 1, 1, beam->positions[i].z < length * 0.5f + 5.0f ? 1.0f : 0.15f};
    beam->apply();
    m.headBeam = beam;
}

struct SharedMaterials {
    std::shared_ptr<eng::Material> glass, trim, wheel, headLights, brakeLights;
    // The lit states, shown over the lamps while on.
    std::shared_ptr<eng::Material> headGlow, brakeGlow, reverseGlow, blinkerGlow, beam;
    SharedMaterials() {
        glass = eng::Material::lit({0.06f, 0.08f, 0.10f, 0.72f}, 0.9f);
        glass->kind = eng::MaterialKind::Transparent;
        trim = eng::Material::lit(glm::vec4(1.0f), 0.2f);
        wheel = eng::Material::lit(glm::vec4(1.0f), 0.45f);
        headLights = eng::Material::lit({1.0f, 0.98f, 0.9f, 1.0f}, 0.8f);
        headLights->kind = eng::MaterialKind::Emissive;
        headLights->emission = {1.0f, 0.95f, 0.8f};
        brakeLights = eng::Material::lit({0.8f, 0.04f, 0.03f, 1.0f}, 0.8f);
        brakeLights->kind = eng::MaterialKind::Emissive;
        brakeLights->emission = {0.35f, 0.02f, 0.01f}; // tail lamps; the brake glow outshines them
        auto glow = [](glm::vec3 colour, glm::vec3 emission) {
            auto g = eng::Material::lit(glm::vec4(colour, 1.0f), 0.8f);
            g->kind = eng::MaterialKind::Emissive;
            g->emission = emission;
            return g;
        };
        headGlow = glow({1.0f, 1.0f, 0.95f}, {1.6f, 1.55f, 1.4f});
        brakeGlow = glow({1.0f, 0.1f, 0.08f}, {1.6f, 0.08f, 0.05f});
        reverseGlow = glow({1.0f, 1.0f, 1.0f}, {1.5f, 1.5f, 1.5f});
        blinkerGlow = glow({1.0f, 0.55f, 0.05f}, {1.6f, 0.75f, 0.05f});
        beam = glow({0.0f, 0.0f, 0.0f}, {0.55f, 0.52f, 0.4f});
    }
};

// Built on first use and then kept for the whole run. The reference is const but the materials
// behind the pointers are not, so changing one would change every car.
const SharedMaterials& sharedMaterials() {
    static const SharedMaterials m;
    return m;
}

bool sameShape(const CarShape& a, const CarShape& b) {
    // Compares exactly, without a tolerance. NaN does not equal itself, so a shape holding one is
    // rebuilt on each request.
    return a.style == b.style && a.length == b.length && a.width == b.width && a.height == b.height &&
           a.wheelbase == b.wheelbase;
}

// Cached by catalogue and model index; a model whose data changed is rebuilt.
std::shared_ptr<const CarModel> modelFor(int catalogue, int carIndex, const CarShape& shape) {
    // The catalogue is part of the key because ordinary and personal cars may use the same index.
    // There is no lock, so calls must not overlap between threads. Replacing an entry leaves older
    // prefabs intact, as they hold their own shared pointer to the earlier model.
    static std::map<std::pair<int, int>, std::shared_ptr<const CarModel>> cache;
    auto& slot = cache[{catalogue, carIndex}];
    if (slot && sameShape(slot->shape, shape)) return slot;
    CarGeometry g = BuildCarGeometry(shape);
    auto m = std::make_shared<CarModel>();
    m->shape = shape;
    m->body = toMesh(g.body);
    m->glass = toMesh(g.glass);
    m->trim = toMesh(g.trim);
    m->headLights = toMesh(g.headLights);
    m->brakeLights = toMesh(g.brakeLights);
    m->wheelRight = toMesh(g.wheelRight);
    m->wheelLeft = toMesh(g.wheelLeft);
    // Repeats the length clamp from BuildCarGeometry, which works on its own copy. The two must
    // stay identical for the lamps to meet the body.
    makeSignalLamps(*m, std::clamp(std::isfinite(shape.length) ? shape.length : 4.5f, 2.4f, 8.0f));
    for (int i = 0; i < 4; ++i)
        m->wheelCentres[i] = g.wheelCentres[i];
    slot = m;
    return slot;
}

eng::GameObject* addPart(eng::GameObject* car, const char* name, std::shared_ptr<eng::Mesh> mesh,
                         std::shared_ptr<eng::Material> material) {
    auto* go = eng::GameObject::create(name, &car->transform());
    auto* r = go->addComponent<eng::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->setMaterial(std::move(material));
    return go;
}

eng::GameObject* buildCar(const std::string& name, const CarModel& model) {
    const SharedMaterials& mats = sharedMaterials();
    auto* car = eng::GameObject::create(name);
    for (int i = 0; i < 4; ++i) {
        // Odd indices are on the +x side, so they take the mesh whose rim faces +x.
        auto* w = addPart(car, kWheelNames[i], i % 2 ? model.wheelRight : model.wheelLeft, mats.wheel);
        w->transform().setLocalPosition(model.wheelCentres[i]);
    }
    addPart(car, "Glass", model.glass, mats.glass)->getComponent<eng::MeshRenderer>()->castShadows = false;
    addPart(car, "Trim", model.trim, mats.trim);
    addPart(car, "HeadLights", model.headLights, mats.headLights);
    addPart(car, "BrakeLights", model.brakeLights, mats.brakeLights);
    // Lit states, hidden until the car's controller shows them. Pushed out a little so
    // they cover the lamps beneath without flicker.
    auto glowPart = [&](const char* partName, std::shared_ptr<eng::Mesh> mesh,
                        std::shared_ptr<eng::Material> mat, float grow) {
        eng::GameObject* go = addPart(car, partName, std::move(mesh), std::move(mat));
        // Scaling is about the car's origin, so the push grows with distance: at 1.004 a lamp 2.25
        // m ahead moves 9 mm. Lamps passed with 1.0 have no unlit twin to cover.
        go->transform().setLocalScale(glm::vec3(grow));
        go->getComponent<eng::MeshRenderer>()->castShadows = false;
        go->setActive(false);
        return go;
    };
    eng::GameObject* head = glowPart("HeadGlow", model.headLights, mats.headGlow, 1.004f);
    auto* beam = eng::GameObject::create("HeadBeam", &head->transform());
    // Cancels the parent's scale so the beam keeps its size and its height above the road. It is
    // not switched off itself and depends on HeadGlow being inactive.
    beam->transform().setLocalScale(glm::vec3(1.0f / 1.004f));
    auto* br = beam->addComponent<eng::MeshRenderer>();
    br->mesh = model.headBeam;
    br->setMaterial(mats.beam);
    br->color = {1, 1, 1, 0.35f}; // blended: the road shows through
    br->castShadows = false;
    br->receiveShadows = false;
    glowPart("BrakeGlow", model.brakeLights, mats.brakeGlow, 1.004f);
    glowPart("ReverseGlow", model.reverseLamps, mats.reverseGlow, 1.0f);
    glowPart("BlinkerLeft", model.blinkersLeft, mats.blinkerGlow, 1.0f);
    glowPart("BlinkerRight", model.blinkersRight, mats.blinkerGlow, 1.0f);
    // Last child: the exposer recolours the renderer of the car's last child.
    auto paint = eng::Material::lit(glm::vec4(1.0f), 0.65f);
    paint->reflectsEnvironment = true; // the showroom's probe shows on the paint
    addPart(car, "Body", model.body, paint);
    return car;
}

} // namespace

eng::Prefab CarPrefab(const CarScripObj& car) {
    // The model is built or fetched now, not when the prefab is used. The lambda holds it by
    // shared pointer, so spawning only creates objects and the meshes live as long as the prefab
    // does.
    auto model = modelFor(0, car.carIndex, {car.style, car.length, car.width, car.height, car.wheelbase});
    std::string name = car.carName.empty() ? "Car" : car.carName;
    return {name, [model, name] { return buildCar(name, *model); }};
}

eng::Prefab PersonalCarPrefab(const PersCarScripObj& car) {
    auto model = modelFor(1, car.carIndex, {car.style, car.length, car.width, car.height, car.wheelbase});
    std::string name = car.carName.empty() ? "PersonalCar" : car.carName;
    return {name, [model, name] { return buildCar(name, *model); }};
}

void SetCarColor(eng::GameObject* car, eng::Color32 color) {
    if (!car) return;
    for (eng::Transform* child : car->transform().children()) {
        // Looks for the name given in buildCar among direct children only; a car without that part
        // is left as it is.
        if (child->gameObject()->name() != "Body") continue;
        if (auto* r = child->gameObject()->getComponent<eng::MeshRenderer>(); r && r->material()) {
            eng::Color c = eng::toColor(color);
            r->material()->color = {c.r, c.g, c.b, c.a};
        }
    }
}

std::vector<eng::GameObject*> CarWheels(eng::GameObject* car) {
    std::vector<eng::GameObject*> out;
    if (!car) return out;
    // The outer loop runs over the names, so the result keeps the order front left, front right,
    // rear left, rear right whatever the child order. A missing wheel is skipped, which makes the
    // list shorter and shifts later entries, so check its size before indexing.
    for (const char* name : kWheelNames)
        for (eng::Transform* child : car->transform().children())
            if (child->gameObject()->name() == name) {
                out.push_back(child->gameObject());
                break;
            }
    return out;
}
