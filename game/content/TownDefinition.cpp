/*
 * Reads the town's JSON description into a TownDefinition and refuses a file that breaks the rules
 * stated here. Control runs from LoadTownDefinition through ParseTownDefinition to ReadTown, which
 * passes each section to its own Read function. Those functions pull fields through the local
 * Fields class, check ranges and order, and leave a message in a string; an empty string means
 * success. Labels are added on the way back up, so the final text names the file, the section and
 * the entry. Rules that span several entries, such as unique names, are checked once every section
 * has been read.
 */
#include "game/content/TownDefinition.h"

#include "game/core/StrictJson.h"

#include <algorithm>
#include <set>

namespace {

using StrictJson::Json;

// Indexed by the enum's value, so the order must match TownMaterial exactly; a swapped pair would
// silently exchange two materials in both lookups below. Too many names do not compile, but too
// few do, and leave empty names at the end.
constexpr std::array<std::string_view, static_cast<std::size_t>(TownMaterial::Count)> kMaterialNames{
    "Asphalt",   "LaneMarking", "Sidewalk", "Kerb",    "Grass",   "Hedge", "Paving",   "Trunk",    "Foliage",
    "Wall",      "Plaster",     "Roof",     "Glass",   "Window",  "Metal", "LampHead", "Wood",     "Floor",
    "Furniture", "Screen",      "Accent1",  "Accent2", "Accent3", "Sign",  "Planter",  "BinGreen", "Ceiling"};

// Far beyond any town, yet far inside a float: a coordinate outside is a typo.
constexpr double kMaxCoordinate = 100000.0;

using StrictJson::kOptional;
using StrictJson::kRequired;

// The town's own kinds of field on top of the plain ones, with its coordinate bound.
class Fields : public StrictJson::Fields {
  public:
    // The error string belongs to the caller and receives the first-hand message, so it must
    // outlive this object; the readers below test it after their Fields are done.
    Fields(const Json* object, std::string& error)
        : StrictJson::Fields(object, error, {kMaxCoordinate, -1000000, 1000000}) {}

    // A material is optional here: a missing or empty name leaves `out` as it was, while an
    // unknown one is an error.
    void Material(const char* name, TownMaterial& out) {
        std::string text;
        String(name, text, kOptional);
        if (failed() || text.empty()) return;
        if (const auto m = TownMaterialNamed(text))
            out = *m;
        else
            Fail(std::string(name) + " \"" + text + "\" is not a material of the town");
    }
    /// A fixed-size list of numbers.
    template <std::size_t N> bool Numbers(const char* name, std::array<float, N>& out, bool required) {
        // `out` is written only after the length and every element have passed, so a bad list
        // never leaves it half filled. False covers both a missing and a malformed list, and
        // callers then keep their default.
        const Json* v = Find(name, required);
        if (!v) return false;
        if (!v->is_array() || v->size() != N ||
            !std::all_of(v->begin(), v->end(), [this](const Json& x) { return IsNumber(x); })) {
            Fail(std::string(name) + " must be a list of " + std::to_string(N) + " numbers");
            return false;
        }
        for (std::size_t i = 0; i < N; ++i)
            out[i] = static_cast<float>((*v)[i].get<double>());
        return true;
    }
    void Vec2(const char* name, glm::vec2& out, bool required) {
        std::array<float, 2> a{};
        if (Numbers(name, a, required)) out = {a[0], a[1]};
    }
    void Vec3(const char* name, glm::vec3& out, bool required) {
        std::array<float, 3> a{};
        if (Numbers(name, a, required)) out = {a[0], a[1], a[2]};
    }
    void Rect(const char* name, TownRect& out, bool required) {
        std::array<float, 4> a{};
        // A missing optional rectangle returns before the check, so a default is not held to the
        // min-below-max rule.
        if (!Numbers(name, a, required)) return;
        out = {a[0], a[1], a[2], a[3]};
        // Strictly below: [0, 0, 10, 5] passes, while [0, 0, 0, 5] has no width and is refused.
        Check(out.minX < out.maxX && out.minZ < out.maxZ,
              std::string(name) + " must be [minX, minZ, maxX, maxZ] with min below max");
    }
    /// A list of [x, z] (or, with `Triples`, [x, y, z]) lists.
    template <class V> void VecList(const char* name, std::vector<V>& out, bool required) {
        // The vector type sets how many numbers an entry needs: 2 for glm::vec2, 3 for glm::vec3.
        constexpr int n = V::length();
        const Json* v = Find(name, required);
        if (!v) return;
        auto sound = [this](const Json& p) {
            return p.is_array() && p.size() == static_cast<std::size_t>(n) &&
                   std::all_of(p.begin(), p.end(), [this](const Json& x) { return IsNumber(x); });
        };
        // The whole list is checked before anything is converted. An empty list passes, since
        // all_of holds for no elements, so readers that need an entry check for that themselves.
        if (!v->is_array() || !std::all_of(v->begin(), v->end(), sound))
            return Fail(std::string(name) + " must be a list of [" + (n == 2 ? "x, z" : "x, y, z") +
                        "] lists");
        // A list in the file replaces the default entries; it does not add to them.
        out.clear();
        for (const Json& p : *v) {
            V e{};
            for (int i = 0; i < n; ++i)
                e[i] = static_cast<float>(p[static_cast<std::size_t>(i)].get<double>());
            out.push_back(e);
        }
    }
    /// The entries of a list field, each read by `read` under the label "<name> entry N".
    template <class T, class Read>
    void List(const char* name, std::vector<T>& out, Read read, const std::string& where, bool required) {
        const Json* v = Find(name, required);
        if (!v) return;
        if (!v->is_array()) return Fail(std::string(name) + " must be a list");
        out.clear();
        // Stops at the first bad entry; the good ones before it stay in `out`.
        for (std::size_t i = 0; i < v->size() && !failed(); ++i) {
            const Json& item = (*v)[i];
            const std::string label = StrictJson::EntryLabel(where + name + " ", i + 1, item, "name", true);
            std::string problem;
            // Each entry gets its own object, moved into the list only when its reader reported
            // nothing.
            T entry;
            // The reader writes to a separate string so the entry's label can be put in front, and
            // gets the label with a dot as the prefix for anything nested deeper.
            read(item, entry, problem, label + ".");
            // The label names the entry, so the message carries it instead of the field's.
            if (!problem.empty()) return Fail(label + ": " + problem);
            out.push_back(std::move(entry));
        }
    }
    /// A nested object read by `read`; its problems are labelled with its name.
    template <class T, class Read>
    void Object(const char* name, T& out, Read read, const std::string& where, bool required) {
        // Unlike List, this reads straight into `out`, so fields missing from the object keep the
        // values already there, and a failed read can leave it partly changed.
        const Json* v = Find(name, required);
        if (!v) return;
        std::string problem;
        read(v, out, problem, where + name + ".");
        // Avoids labelling twice. In the park, "step must be at least 1 m" from the tree row
        // becomes "park.trees: step must be at least 1 m"; one level up it already starts with
        // "park" and is passed on unchanged.
        if (!problem.empty() && !problem.starts_with(where + name))
            Fail(where + name + ": " + problem);
        else if (!problem.empty())
            Fail(problem);
    }
};

void ReadStreets(const Json* j, TownStreetsDef& s, std::string& error, const std::string&) {
    Fields f(j, error);
    f.Rect("bounds", s.bounds, kRequired);
    f.FloatList("alongZ", s.alongZ, kRequired);
    f.FloatList("alongX", s.alongX, kRequired);
    f.Float("lampSpacing", s.lampSpacing, kOptional);
    f.Float("treeSpacing", s.treeSpacing, kOptional);
    f.Float("treeInset", s.treeInset, kOptional);
    f.Int("lawnTreesPerBlock", s.lawnTreesPerBlock, kOptional);
    f.Int("buildingSeed", s.buildingSeed, kOptional);
    f.VecList("tints", s.tints, kOptional);
    // This call takes no list of names and can only go by the fields asked for so far, so a new
    // field has to be read above it.
    f.NoOtherFields();
    // Sorted with no equal neighbours means strictly rising: -80, 0, 80 passes, while 0, 0, 80
    // does not. Without a street at exactly 0 the list is refused too.
    f.Check(!s.alongZ.empty() && std::is_sorted(s.alongZ.begin(), s.alongZ.end()) &&
                std::adjacent_find(s.alongZ.begin(), s.alongZ.end()) == s.alongZ.end() &&
                std::count(s.alongZ.begin(), s.alongZ.end(), 0.0f) == 1,
            "alongZ must rise and hold the main street at 0");
    f.Check(s.alongX.size() >= 2 && std::is_sorted(s.alongX.begin(), s.alongX.end()) &&
                std::adjacent_find(s.alongX.begin(), s.alongX.end()) == s.alongX.end(),
            "alongX must rise and hold at least two streets");
    // A spacing of 0 would place lamps and trees forever.
    f.Check(s.lampSpacing >= 1 && s.treeSpacing >= 1, "lampSpacing and treeSpacing must be at least 1 m");
    f.Check(s.lawnTreesPerBlock >= 0 && s.lawnTreesPerBlock <= 100, "lawnTreesPerBlock must be 0 to 100");
    f.Check(!s.tints.empty(), "tints must list at least one colour");
}

void ReadBusStop(const Json* j, TownBusStopDef& b, std::string& error, const std::string&) {
    Fields f(j, error);
    f.Float("z", b.z, kOptional);
    f.Float("startZ", b.startZ, kOptional);
    f.Float("endZ", b.endZ, kOptional);
    f.NoOtherFields();
    // Applies to the final values, so a file that gives only z must still fit between the default
    // startZ and endZ. Equal values are refused.
    f.Check(b.startZ > b.z && b.z > b.endZ, "the bus drives toward -z: startZ > z > endZ");
}

void ReadZebra(const Json& j, TownZebraDef& z, std::string& error, const std::string&) {
    Fields f(&j, error);
    f.Rect("area", z.area, kRequired);
    f.Bool("alongZ", z.alongZ, kOptional);
    f.NoOtherFields();
}

void ReadDealership(const Json& j, TownDealershipDef& d, std::string& error, const std::string&) {
    Fields f(&j, error);
    f.Int("number", d.number, kRequired);
    f.Rect("footprint", d.footprint, kRequired);
    int front = 0;
    f.Choice("front", front, {"+x", "-x"}, kOptional);
    // `front` is the position in the list above: 0 for "+x", 1 for "-x". It starts at 0, so a
    // dealership without the field faces +x.
    d.frontMinX = front == 1;
    f.Float("doorZ", d.doorZ, kRequired);
    f.Float("height", d.height, kOptional);
    f.Material("accent", d.accent);
    f.VecList("exposers", d.exposers, kRequired);
    f.Vec2("desk", d.desk, kRequired);
    f.Float("tvZ", d.tvZ, kRequired);
    f.NoOtherFields();
    f.Check(d.height >= 3 && d.height <= 30, "height must lie within 3..30 m");
    f.Check(!d.exposers.empty(), "exposers must list at least one stand");
}

void ReadCarShop(const Json* j, TownCarShopDef& c, std::string& error, const std::string&) {
    Fields f(j, error);
    f.Rect("lot", c.lot, kRequired);
    f.VecList("exposers", c.exposers, kRequired);
    f.Vec2("kiosk", c.kiosk, kRequired);
    f.Vec2("carSpawn", c.carSpawn, kRequired);
    f.FloatList("lampsZ", c.lampsZ, kOptional);
    f.NoOtherFields();
    f.Check(c.exposers.size() == TownCarShopDef::kExposers,
            "exposers must list " + std::to_string(TownCarShopDef::kExposers) + " stands");
}

void ReadProp(const Json& j, TownPropDef& p, std::string& error, const std::string&) {
    Fields f(&j, error);
    // The position of a name in this list becomes the kind, so reordering the names changes what
    // existing files mean.
    f.Choice("kind", p.kind, {"bench", "bin", "planter", "tree"}, kRequired);
    f.Vec2("at", p.at, kRequired);
    f.Float("yaw", p.yaw, kOptional);
    f.Float("scale", p.scale, kOptional);
    f.Bool("reserve", p.reserve, kOptional);
    f.NoOtherFields();
    // Both ends are excluded: a scale of exactly 0.1 or 10 is refused.
    f.Check(p.scale > 0.1f && p.scale < 10, "scale must lie within 0.1..10");
}

void ReadTreeRow(const Json* j, TownTreeRowDef& t, std::string& error, const std::string&) {
    Fields f(j, error);
    f.Float("fromX", t.fromX, kRequired);
    f.Float("toX", t.toX, kRequired);
    f.Float("step", t.step, kRequired);
    f.FloatList("z", t.z, kRequired);
    f.NoOtherFields();
    f.Check(t.step >= 1, "step must be at least 1 m");
    f.Check(!t.z.empty(), "z must list at least one row");
}

// The one section with nested sections of its own, so it passes `where` on; the other readers
// leave that parameter unnamed.
void ReadPark(const Json* j, TownParkDef& p, std::string& error, const std::string& where) {
    Fields f(j, error);
    f.Rect("path", p.path, kRequired);
    f.Rect("open", p.open, kOptional);
    f.Object("trees", p.trees, ReadTreeRow, where, kOptional);
    f.List("props", p.props, ReadProp, where, kOptional);
    f.NoOtherFields();
}

void ReadPoint(const Json& j, TownPointDef& p, std::string& error, const std::string&) {
    Fields f(&j, error);
    f.String("name", p.name, kRequired);
    f.Vec3("at", p.at, kRequired);
    f.Float("yaw", p.yaw, kOptional);
    f.NoOtherFields();
}

void ReadRoute(const Json& j, TownRouteDef& r, std::string& error, const std::string&) {
    Fields f(&j, error);
    f.String("name", r.name, kRequired);
    f.VecList("corners", r.corners, kRequired);
    f.Float("radius", r.radius, kOptional);
    f.NoOtherFields();
    f.Check(r.corners.size() >= 3, "corners must list at least three corners");
    // The remainder pairs the last corner with the first, as the route is a closed loop: with 4
    // corners, corner 3 is compared with corner 0. Repeating the first corner at the end is
    // therefore an error. With no corners the body never runs, so there is no division by zero.
    for (std::size_t i = 0; i < r.corners.size(); ++i)
        f.Check(r.corners[i] != r.corners[(i + 1) % r.corners.size()],
                "two corners in a row are the same point");
    f.Check(r.radius > 0 && r.radius < 50, "radius must lie within 0..50 m");
}

// {"Asphalt": {"color": [r, g, b(, a)], "shading": "matte", "emission": [r, g, b]}, ...}
void ReadPalette(const Json* j, TownDefinition& town, std::string& error) {
    if (!j->is_object()) {
        error = "palette: must be an object of materials";
        return;
    }
    for (const auto& [name, value] : j->items()) {
        const auto m = TownMaterialNamed(name);
        if (!m) {
            error = "palette: \"" + name + "\" is not a material of the town";
            return;
        }
        // Written in place, so an entry without shading or emission keeps what the palette already
        // held for that material.
        TownMaterialDef& def = town.palette[static_cast<std::size_t>(*m)];
        Fields f(&value, error);
        const Json* color = f.Find("color", kRequired);
        if (color && (!color->is_array() || color->size() < 3 || color->size() > 4 ||
                      !std::all_of(color->begin(), color->end(), [&f](const Json& c) {
                          // The type test comes first, so get<double>() runs only on numbers.
                          return f.IsNumber(c) && c.get<double>() >= 0 && c.get<double>() <= 1;
                      })))
            f.Fail("color must be 3 or 4 numbers within 0..1");
        else if (color)
            for (std::size_t i = 0; i < color->size(); ++i)
                def.color[static_cast<int>(i)] = static_cast<float>((*color)[i].get<double>());
        // Three numbers mean opaque; without this line the alpha already in the palette would
        // remain.
        if (color && color->size() == 3) def.color.a = 1;
        f.Choice("shading", def.shading, {"matte", "glossy", "transparent", "emissive"}, kOptional);
        f.Vec3("emission", def.emission, kOptional);
        f.NoOtherFields();
        f.Check(def.emission.x >= 0 && def.emission.y >= 0 && def.emission.z >= 0,
                "emission must not be negative");
        // The entry's Fields share `error` with the caller, so the label is added here, and
        // returning at once keeps a second material from being put in front of it.
        if (!error.empty()) {
            error = "palette: " + name + ": " + error;
            return;
        }
    }
    // Unknown names were refused above; with this pass the palette must hold every material
    // exactly by name, so none is left to a default.
    for (std::size_t i = 0; i < kMaterialNames.size(); ++i)
        if (j->find(std::string(kMaterialNames[i])) == j->end()) {
            error = "palette: missing material " + std::string(kMaterialNames[i]);
            return;
        }
}

std::string ReadTown(const Json& root, TownDefinition& town) {
    std::string error;
    Fields f(&root, error);
    if (f.failed()) return "must be an object";
    f.Object("streets", town.streets, ReadStreets, "", kRequired);
    f.Object("busStop", town.busStop, ReadBusStop, "", kOptional);
    f.List("zebras", town.zebras, ReadZebra, "", kOptional);
    f.List("dealerships", town.dealerships, ReadDealership, "", kRequired);
    f.Object("carShop", town.carShop, ReadCarShop, "", kRequired);
    f.Object("park", town.park, ReadPark, "", kOptional);
    f.List("props", town.props, ReadProp, "", kOptional);
    f.List("points", town.points, ReadPoint, "", kOptional);
    f.List("routes", town.routes, ReadRoute, "", kOptional);
    if (const Json* palette = f.Find("palette", kRequired)) ReadPalette(palette, town, error);
    f.NoOtherFields();
    // The checks below need complete lists, and a failed read may have left them cut short.
    if (!error.empty()) return error;

    // Across entries: the scene finds dealership n as the n-th building, and points by name.
    for (std::size_t i = 0; i < town.dealerships.size(); ++i)
        if (town.dealerships[i].number != static_cast<int>(i) + 1)
            return "dealerships entry " + std::to_string(i + 1) + ": number must be " +
                   std::to_string(i + 1) + " (dealerships are numbered 1, 2, ... in their order)";
    std::set<std::string> names;
    for (std::size_t i = 0; i < town.points.size(); ++i)
        if (!names.insert(town.points[i].name).second)
            return "points entry " + std::to_string(i + 1) + " (\"" + town.points[i].name +
                   "\"): the name is already used";
    // Routes are checked apart from points, so a route and a point may share a name.
    names.clear();
    for (std::size_t i = 0; i < town.routes.size(); ++i)
        if (!names.insert(town.routes[i].name).second)
            return "routes entry " + std::to_string(i + 1) + " (\"" + town.routes[i].name +
                   "\"): the name is already used";
    return {};
}

} // namespace

// A value past the table, such as Count, gives "?" instead of reading beyond the end. The views
// point at literals and stay valid for the whole run.
std::string_view TownMaterialName(TownMaterial m) {
    const auto i = static_cast<std::size_t>(m);
    return i < kMaterialNames.size() ? kMaterialNames[i] : std::string_view("?");
}

// Matches the exact spelling, capitals included; the index found is the enum's value.
std::optional<TownMaterial> TownMaterialNamed(std::string_view name) {
    for (std::size_t i = 0; i < kMaterialNames.size(); ++i)
        if (kMaterialNames[i] == name) return static_cast<TownMaterial>(i);
    return std::nullopt;
}

LoadResult<TownDefinition> ParseTownDefinition(std::string_view text, std::string_view fileName) {
    LoadResult<TownDefinition> result;
    const std::string file(fileName);
    const Json root = StrictJson::Parse(text, file, result.error);
    // Text that does not parse ends here, with the message left to Parse and the value still at
    // its defaults.
    if (root.is_discarded()) return result;
    if (std::string error = ReadTown(root, result.value); !error.empty()) {
        // Drops whatever was read before the problem, so a caller never gets half a town along
        // with an error.
        result.value = {};
        result.error = file + ": " + error;
    }
    return result;
}

LoadResult<TownDefinition> LoadTownDefinition(const std::filesystem::path& file) {
    // The path doubles as the name shown in messages, and ParseTownDefinition is handed over to do
    // the reading of the text.
    return StrictJson::Load(file, file.string(), ParseTownDefinition);
}
