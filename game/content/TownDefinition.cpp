#include "game/content/TownDefinition.h"

#include "game/core/JsonText.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, static_cast<std::size_t>(TownMaterial::Count)> kMaterialNames{
    "Asphalt",   "LaneMarking", "Sidewalk", "Kerb",    "Grass",   "Hedge", "Paving",   "Trunk",    "Foliage",
    "Wall",      "Plaster",     "Roof",     "Glass",   "Window",  "Metal", "LampHead", "Wood",     "Floor",
    "Furniture", "Screen",      "Accent1",  "Accent2", "Accent3", "Sign",  "Planter",  "BinGreen", "Ceiling"};

// Far beyond any town, yet far inside a float: a coordinate outside is a typo.
constexpr double kMaxCoordinate = 100000.0;

bool IsNumber(const Json& v) {
    return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= kMaxCoordinate;
}

// The fields of one JSON object. The first problem found becomes `error`; after it every
// read is a no-op, so a reader can go on without checking each step.
class Fields {
  public:
    Fields(const Json* object, std::string& error) : object_(object), error_(error) {
        if (!failed() && (!object_ || !object_->is_object())) Fail("must be an object");
    }

    bool failed() const { return !error_.empty(); }
    void Fail(const std::string& message) {
        if (error_.empty()) error_ = message;
    }
    void Check(bool condition, const std::string& message) {
        if (!failed() && !condition) Fail(message);
    }
    /// The field's value, or null when it is absent (an error if `required`).
    const Json* Find(const char* name, bool required) {
        known_.insert(name);
        if (failed()) return nullptr;
        const auto it = object_->find(name);
        if (it == object_->end()) {
            if (required) Fail(std::string("missing field ") + name);
            return nullptr;
        }
        return &*it;
    }

    void Float(const char* name, float& out, bool required = false) {
        if (const Json* v = Find(name, required)) {
            if (!IsNumber(*v)) return Fail(std::string(name) + " must be a number");
            out = static_cast<float>(v->get<double>());
        }
    }
    void Int(const char* name, int& out, bool required = false) {
        if (const Json* v = Find(name, required)) {
            if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<std::uint64_t>() > 1000000) ||
                v->get<std::int64_t>() < -1000000 || v->get<std::int64_t>() > 1000000)
                return Fail(std::string(name) + " must be a whole number");
            out = static_cast<int>(v->get<std::int64_t>());
        }
    }
    void Bool(const char* name, bool& out) {
        if (const Json* v = Find(name, false)) {
            if (!v->is_boolean()) return Fail(std::string(name) + " must be true or false");
            out = v->get<bool>();
        }
    }
    void String(const char* name, std::string& out, bool required = false) {
        if (const Json* v = Find(name, required)) {
            if (!v->is_string() || v->get<std::string>().empty())
                return Fail(std::string(name) + " must be a non-empty text");
            out = v->get<std::string>();
        }
    }
    /// One of `choices` by name; the answer is its position.
    template <class E>
    void Choice(const char* name, E& out, std::initializer_list<std::string_view> choices,
                bool required = false) {
        std::string text;
        String(name, text, required);
        if (failed() || text.empty()) return;
        std::size_t i = 0;
        for (std::string_view c : choices) {
            if (c == text) {
                out = static_cast<E>(i);
                return;
            }
            ++i;
        }
        std::string list;
        for (std::string_view c : choices)
            list += (list.empty() ? "" : ", ") + std::string(c);
        Fail(std::string(name) + " \"" + text + "\" is not one of " + list);
    }
    void Material(const char* name, TownMaterial& out) {
        std::string text;
        String(name, text);
        if (failed() || text.empty()) return;
        if (const auto m = TownMaterialNamed(text))
            out = *m;
        else
            Fail(std::string(name) + " \"" + text + "\" is not a material of the town");
    }
    /// A fixed-size list of numbers.
    template <std::size_t N> bool Numbers(const char* name, std::array<float, N>& out, bool required) {
        const Json* v = Find(name, required);
        if (!v) return false;
        if (!v->is_array() || v->size() != N || !std::all_of(v->begin(), v->end(), IsNumber)) {
            Fail(std::string(name) + " must be a list of " + std::to_string(N) + " numbers");
            return false;
        }
        for (std::size_t i = 0; i < N; ++i)
            out[i] = static_cast<float>((*v)[i].get<double>());
        return true;
    }
    void Vec2(const char* name, glm::vec2& out, bool required = false) {
        std::array<float, 2> a{};
        if (Numbers(name, a, required)) out = {a[0], a[1]};
    }
    void Vec3(const char* name, glm::vec3& out, bool required = false) {
        std::array<float, 3> a{};
        if (Numbers(name, a, required)) out = {a[0], a[1], a[2]};
    }
    void Rect(const char* name, TownRect& out, bool required = false) {
        std::array<float, 4> a{};
        if (!Numbers(name, a, required)) return;
        out = {a[0], a[1], a[2], a[3]};
        Check(out.minX < out.maxX && out.minZ < out.maxZ,
              std::string(name) + " must be [minX, minZ, maxX, maxZ] with min below max");
    }
    void FloatList(const char* name, std::vector<float>& out, bool required = false) {
        const Json* v = Find(name, required);
        if (!v) return;
        if (!v->is_array() || !std::all_of(v->begin(), v->end(), IsNumber))
            return Fail(std::string(name) + " must be a list of numbers");
        out.clear();
        for (const Json& x : *v)
            out.push_back(static_cast<float>(x.get<double>()));
    }
    /// A list of [x, z] (or, with `Triples`, [x, y, z]) lists.
    template <class V> void VecList(const char* name, std::vector<V>& out, bool required = false) {
        constexpr int n = V::length();
        const Json* v = Find(name, required);
        if (!v) return;
        auto sound = [](const Json& p) {
            return p.is_array() && p.size() == static_cast<std::size_t>(n) &&
                   std::all_of(p.begin(), p.end(), IsNumber);
        };
        if (!v->is_array() || !std::all_of(v->begin(), v->end(), sound))
            return Fail(std::string(name) + " must be a list of [" + (n == 2 ? "x, z" : "x, y, z") +
                        "] lists");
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
    void List(const char* name, std::vector<T>& out, Read read, const std::string& where,
              bool required = false) {
        const Json* v = Find(name, required);
        if (!v) return;
        if (!v->is_array()) return Fail(std::string(name) + " must be a list");
        out.clear();
        for (std::size_t i = 0; i < v->size() && !failed(); ++i) {
            const Json& item = (*v)[i];
            std::string label = where + name + " entry " + std::to_string(i + 1);
            if (item.is_object())
                if (const auto n = item.find("name"); n != item.end() && n->is_string())
                    label += " (\"" + n->get<std::string>() + "\")";
            std::string problem;
            T entry;
            read(item, entry, problem, label + ".");
            if (!problem.empty()) {
                // The label names the entry, so the message carries it instead of the field's.
                error_ = label + ": " + problem;
                return;
            }
            out.push_back(std::move(entry));
        }
    }
    /// A nested object read by `read`; its problems are labelled with its name.
    template <class T, class Read>
    void Object(const char* name, T& out, Read read, const std::string& where, bool required = false) {
        const Json* v = Find(name, required);
        if (!v) return;
        std::string problem;
        read(v, out, problem, where + name + ".");
        if (!problem.empty() && !problem.starts_with(where + name))
            error_ = where + name + ": " + problem;
        else if (!problem.empty())
            error_ = problem;
    }
    /// After all reads: anything not asked for is unknown.
    void NoOtherFields() {
        if (failed()) return;
        for (const auto& [key, value] : object_->items())
            if (!known_.count(key)) return Fail("unknown field \"" + key + "\"");
    }

  private:
    const Json* object_;
    std::string& error_;
    std::set<std::string> known_;
};

void ReadStreets(const Json* j, TownStreetsDef& s, std::string& error, const std::string&) {
    Fields f(j, error);
    f.Rect("bounds", s.bounds, true);
    f.FloatList("alongZ", s.alongZ, true);
    f.FloatList("alongX", s.alongX, true);
    f.Float("lampSpacing", s.lampSpacing);
    f.Float("treeSpacing", s.treeSpacing);
    f.Float("treeInset", s.treeInset);
    f.Int("lawnTreesPerBlock", s.lawnTreesPerBlock);
    f.Int("buildingSeed", s.buildingSeed);
    f.VecList("tints", s.tints);
    f.NoOtherFields();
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
    f.Float("z", b.z);
    f.Float("startZ", b.startZ);
    f.Float("endZ", b.endZ);
    f.NoOtherFields();
    f.Check(b.startZ > b.z && b.z > b.endZ, "the bus drives toward -z: startZ > z > endZ");
}

void ReadZebra(const Json& j, TownZebraDef& z, std::string& error, const std::string&) {
    Fields f(&j, error);
    f.Rect("area", z.area, true);
    f.Bool("alongZ", z.alongZ);
    f.NoOtherFields();
}

void ReadDealership(const Json& j, TownDealershipDef& d, std::string& error, const std::string&) {
    Fields f(&j, error);
    f.Int("number", d.number, true);
    f.Rect("footprint", d.footprint, true);
    int front = 0;
    f.Choice("front", front, {"+x", "-x"});
    d.frontMinX = front == 1;
    f.Float("doorZ", d.doorZ, true);
    f.Float("height", d.height);
    f.Material("accent", d.accent);
    f.VecList("exposers", d.exposers, true);
    f.Vec2("desk", d.desk, true);
    f.Float("tvZ", d.tvZ, true);
    f.NoOtherFields();
    f.Check(d.height >= 3 && d.height <= 30, "height must lie within 3..30 m");
    f.Check(!d.exposers.empty(), "exposers must list at least one stand");
}

void ReadCarShop(const Json* j, TownCarShopDef& c, std::string& error, const std::string&) {
    Fields f(j, error);
    f.Rect("lot", c.lot, true);
    f.VecList("exposers", c.exposers, true);
    f.Vec2("kiosk", c.kiosk, true);
    f.Vec2("carSpawn", c.carSpawn, true);
    f.FloatList("lampsZ", c.lampsZ);
    f.NoOtherFields();
    f.Check(c.exposers.size() == TownCarShopDef::kExposers,
            "exposers must list " + std::to_string(TownCarShopDef::kExposers) + " stands");
}

void ReadProp(const Json& j, TownPropDef& p, std::string& error, const std::string&) {
    Fields f(&j, error);
    f.Choice("kind", p.kind, {"bench", "bin", "planter", "tree"}, true);
    f.Vec2("at", p.at, true);
    f.Float("yaw", p.yaw);
    f.Float("scale", p.scale);
    f.Bool("reserve", p.reserve);
    f.NoOtherFields();
    f.Check(p.scale > 0.1f && p.scale < 10, "scale must lie within 0.1..10");
}

void ReadTreeRow(const Json* j, TownTreeRowDef& t, std::string& error, const std::string&) {
    Fields f(j, error);
    f.Float("fromX", t.fromX, true);
    f.Float("toX", t.toX, true);
    f.Float("step", t.step, true);
    f.FloatList("z", t.z, true);
    f.NoOtherFields();
    f.Check(t.step >= 1, "step must be at least 1 m");
    f.Check(!t.z.empty(), "z must list at least one row");
}

void ReadPark(const Json* j, TownParkDef& p, std::string& error, const std::string& where) {
    Fields f(j, error);
    f.Rect("path", p.path, true);
    f.Rect("open", p.open);
    f.Object("trees", p.trees, ReadTreeRow, where);
    f.List("props", p.props, ReadProp, where);
    f.NoOtherFields();
}

void ReadPoint(const Json& j, TownPointDef& p, std::string& error, const std::string&) {
    Fields f(&j, error);
    f.String("name", p.name, true);
    f.Vec3("at", p.at, true);
    f.Float("yaw", p.yaw);
    f.NoOtherFields();
}

void ReadRoute(const Json& j, TownRouteDef& r, std::string& error, const std::string&) {
    Fields f(&j, error);
    f.String("name", r.name, true);
    f.VecList("corners", r.corners, true);
    f.Float("radius", r.radius);
    f.NoOtherFields();
    f.Check(r.corners.size() >= 3, "corners must list at least three corners");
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
        TownMaterialDef& def = town.palette[static_cast<std::size_t>(*m)];
        Fields f(&value, error);
        const Json* color = f.Find("color", true);
        if (color && (!color->is_array() || color->size() < 3 || color->size() > 4 ||
                      !std::all_of(color->begin(), color->end(), [](const Json& c) {
                          return IsNumber(c) && c.get<double>() >= 0 && c.get<double>() <= 1;
                      })))
            f.Fail("color must be 3 or 4 numbers within 0..1");
        else if (color)
            for (std::size_t i = 0; i < color->size(); ++i)
                def.color[static_cast<int>(i)] = static_cast<float>((*color)[i].get<double>());
        if (color && color->size() == 3) def.color.a = 1;
        f.Choice("shading", def.shading, {"matte", "glossy", "transparent", "emissive"});
        f.Vec3("emission", def.emission);
        f.NoOtherFields();
        f.Check(def.emission.x >= 0 && def.emission.y >= 0 && def.emission.z >= 0,
                "emission must not be negative");
        if (!error.empty()) {
            error = "palette: " + name + ": " + error;
            return;
        }
    }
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
    f.Object("streets", town.streets, ReadStreets, "", true);
    f.Object("busStop", town.busStop, ReadBusStop, "");
    f.List("zebras", town.zebras, ReadZebra, "");
    f.List("dealerships", town.dealerships, ReadDealership, "", true);
    f.Object("carShop", town.carShop, ReadCarShop, "", true);
    f.Object("park", town.park, ReadPark, "");
    f.List("props", town.props, ReadProp, "");
    f.List("points", town.points, ReadPoint, "");
    f.List("routes", town.routes, ReadRoute, "");
    if (const Json* palette = f.Find("palette", true)) ReadPalette(palette, town, error);
    f.NoOtherFields();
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
    names.clear();
    for (std::size_t i = 0; i < town.routes.size(); ++i)
        if (!names.insert(town.routes[i].name).second)
            return "routes entry " + std::to_string(i + 1) + " (\"" + town.routes[i].name +
                   "\"): the name is already used";
    return {};
}

} // namespace

std::string_view TownMaterialName(TownMaterial m) {
    const auto i = static_cast<std::size_t>(m);
    return i < kMaterialNames.size() ? kMaterialNames[i] : std::string_view("?");
}

std::optional<TownMaterial> TownMaterialNamed(std::string_view name) {
    for (std::size_t i = 0; i < kMaterialNames.size(); ++i)
        if (kMaterialNames[i] == name) return static_cast<TownMaterial>(i);
    return std::nullopt;
}

LoadResult<TownDefinition> ParseTownDefinition(std::string_view text, std::string_view fileName) {
    LoadResult<TownDefinition> result;
    const std::string file(fileName);
    std::string problem;
    const Json root = JsonText::Parse(text, problem);
    if (root.is_discarded()) {
        result.error = file + ": not valid JSON: " + problem;
        return result;
    }
    if (std::string error = ReadTown(root, result.value); !error.empty()) {
        result.value = {};
        result.error = file + ": " + error;
    }
    return result;
}

LoadResult<TownDefinition> LoadTownDefinition(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {{}, file.string() + ": cannot be read"};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseTownDefinition(text.str(), file.string());
}
