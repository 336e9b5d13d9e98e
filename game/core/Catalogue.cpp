#include "game/core/Catalogue.h"

#include "game/core/JsonText.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Plausible body sizes, metres. Wide enough for a city car and a van; a
// number outside is almost surely a typo (millimetres, a missing dot).
struct Range {
    float min, max;
};
constexpr Range kLength{2.0f, 7.5f};
constexpr Range kWidth{1.3f, 2.6f};
constexpr Range kHeight{0.9f, 3.2f};
constexpr Range kWheelbase{1.5f, 4.5f};

std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Reads the fields of one entry; the first problem found becomes `error`.
class EntryReader {
  public:
    explicit EntryReader(const Json& entry) : entry_(entry) {}

    bool failed() const { return !error.empty(); }
    std::string error;

    void Int(const char* name, std::int32_t& out) {
        const Json* v = Find(name);
        if (!v) return;
        if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<std::uint64_t>() > INT32_MAX) ||
            (!v->is_number_unsigned() &&
             (v->get<std::int64_t>() < INT32_MIN || v->get<std::int64_t>() > INT32_MAX)))
            return Fail(std::string(name) + " must be a whole number");
        out = static_cast<std::int32_t>(v->get<std::int64_t>());
    }
    void Float(const char* name, float& out) {
        const Json* v = Find(name);
        if (!v) return;
        if (!v->is_number() || !std::isfinite(v->get<double>()) ||
            std::fabs(v->get<double>()) > static_cast<double>(std::numeric_limits<float>::max()))
            return Fail(std::string(name) + " must be a number");
        out = static_cast<float>(v->get<double>());
    }
    /// A number that may be left out; `out` keeps its default then.
    void OptionalFloat(const char* name, float& out) {
        if (!failed() && entry_.find(name) == entry_.end()) {
            known_.insert(name);
            return;
        }
        Float(name, out);
    }
    /// A list of numbers that may be left out; `out` keeps its default then.
    void OptionalFloatList(const char* name, std::vector<float>& out) {
        if (!failed() && entry_.find(name) == entry_.end()) {
            known_.insert(name);
            return;
        }
        const Json* v = Find(name);
        if (!v) return;
        if (!v->is_array()) return Fail(std::string(name) + " must be a list of numbers");
        std::vector<float> values;
        for (const Json& x : *v) {
            if (!x.is_number() || !std::isfinite(x.get<double>()) ||
                std::fabs(x.get<double>()) > static_cast<double>(std::numeric_limits<float>::max()))
                return Fail(std::string(name) + " must be a list of numbers");
            values.push_back(static_cast<float>(x.get<double>()));
        }
        out = std::move(values);
    }
    void Bool(const char* name, bool& out) {
        const Json* v = Find(name);
        if (!v) return;
        if (!v->is_boolean()) return Fail(std::string(name) + " must be true or false");
        out = v->get<bool>();
    }
    void String(const char* name, std::string& out) {
        const Json* v = Find(name);
        if (!v) return;
        if (!v->is_string() || v->get<std::string>().empty())
            return Fail(std::string(name) + " must be a non-empty text");
        out = v->get<std::string>();
    }
    void Check(bool condition, const std::string& message) {
        if (!failed() && !condition) Fail(message);
    }
    void InRange(const char* name, float value, Range r) {
        Check(value >= r.min && value <= r.max, std::string("bad dimensions: ") + name + " " + Number(value) +
                                                    " m is outside " + Number(r.min) + ".." + Number(r.max));
    }
    // After all fields: anything not asked for is unknown.
    void NoOtherFields() {
        if (failed()) return;
        for (const auto& [key, value] : entry_.items())
            if (!known_.count(key)) return Fail("unknown field \"" + key + "\"");
    }

  private:
    const Json* Find(const char* name) {
        known_.insert(name);
        if (failed()) return nullptr;
        const auto it = entry_.find(name);
        if (it == entry_.end()) {
            Fail(std::string("missing field ") + name);
            return nullptr;
        }
        return &*it;
    }
    void Fail(std::string message) {
        if (error.empty()) error = std::move(message);
    }

    const Json& entry_;
    std::set<std::string> known_;
};

// The fields and rules both catalogues share.
template <class Entry> void ReadBody(EntryReader& r, Entry& e) {
    r.Float("rightHeightForExposer", e.rightHeightForExposer);
    r.String("style", e.style);
    r.Float("length", e.length);
    r.Float("width", e.width);
    r.Float("height", e.height);
    r.Float("wheelbase", e.wheelbase);
    r.Check(e.carPrice > 0, "carPrice must be positive");
    const auto& styles = CarStyles();
    r.Check(std::find(styles.begin(), styles.end(), e.style) != styles.end(),
            "style \"" + e.style + "\" is not one of the known styles");
    r.Check(e.rightHeightForExposer >= -1.0f && e.rightHeightForExposer <= 2.0f,
            "rightHeightForExposer must lie within -1..2 m");
    r.InRange("length", e.length, kLength);
    r.InRange("width", e.width, kWidth);
    r.InRange("height", e.height, kHeight);
    r.InRange("wheelbase", e.wheelbase, kWheelbase);
    r.Check(e.wheelbase < e.length, "bad dimensions: wheelbase " + Number(e.wheelbase) +
                                        " m must be shorter than length " + Number(e.length) + " m");
}

void ReadEntry(EntryReader& r, CarScripObj& e) {
    r.Int("carIndex", e.carIndex);
    r.String("carName", e.carName);
    r.Int("carLevel", e.carLevel);
    r.Int("carPrice", e.carPrice);
    r.Int("carDate", e.carDate);
    r.Bool("canChangeColor", e.canChangeColor);
    ReadBody(r, e);
    r.Check(e.carLevel >= 1 && e.carLevel <= 5, "carLevel must be 1 to 5");
    r.Check(e.carDate >= 1900 && e.carDate <= 2100, "carDate must be a model year (1900..2100)");
}

void ReadEntry(EntryReader& r, PersCarScripObj& e) {
    r.Int("carIndex", e.carIndex);
    r.String("carName", e.carName);
    r.Int("carPrice", e.carPrice);
    r.Bool("canChangeColor", e.canChangeColor);
    r.Float("power", e.power);
    r.Int("capacity", e.capacity);
    r.Float("mass", e.mass);
    r.OptionalFloat("topSpeed", e.topSpeed);
    r.OptionalFloat("brakePower", e.brakePower);
    r.OptionalFloatList("gears", e.gears);
    ReadBody(r, e);
    r.Check(e.power > 0 && e.power <= 10000, "power must lie within 0..10000");
    r.Check(e.capacity >= 1 && e.capacity <= 9, "capacity must be 1 to 9 seats");
    r.Check(e.mass >= 300 && e.mass <= 10000, "mass must lie within 300..10000 kg");
    r.Check(e.topSpeed == 0 || (e.topSpeed >= 30 && e.topSpeed <= 500),
            "topSpeed must lie within 30..500 km/h");
    r.Check(e.brakePower >= 0 && e.brakePower <= 100000, "brakePower must lie within 0..100000 N m");
    // Reverse first, then forward gears; an automatic needs reverse and at least one forward gear.
    r.Check(e.gears.empty() ||
                (e.gears.size() >= 2 && e.gears.size() <= 10 && e.gears[0] < 0 &&
                 std::all_of(e.gears.begin() + 1, e.gears.end(), [](float g) { return g > 0; })),
            "gears must be a reverse ratio below 0, then 1 to 9 forward ratios above 0");
}

template <class Entry>
LoadResult<std::vector<Entry>> Parse(std::string_view text, std::string_view fileName) {
    LoadResult<std::vector<Entry>> result;
    const std::string file(fileName);
    std::string problem;
    const Json root = JsonText::Parse(text, problem);
    if (root.is_discarded()) {
        result.error = file + ": not valid JSON: " + problem;
        return result;
    }
    if (!root.is_array() || root.empty()) {
        result.error = file + ": must be a non-empty array of entries";
        return result;
    }
    std::map<std::int32_t, std::size_t> firstWithIndex; // carIndex -> entry number
    for (std::size_t i = 0; i < root.size(); ++i) {
        const Json& item = root[i];
        const std::size_t number = i + 1;
        std::string label = file + ": entry " + std::to_string(number);
        if (item.is_object()) {
            const auto name = item.find("carName");
            if (name != item.end() && name->is_string() && !name->get<std::string>().empty())
                label += " (\"" + name->get<std::string>() + "\")";
        }
        if (!item.is_object()) {
            result.error = label + ": must be an object";
            result.value.clear();
            return result;
        }
        Entry entry;
        EntryReader reader(item);
        ReadEntry(reader, entry);
        reader.NoOtherFields();
        if (!reader.failed()) {
            const auto [it, added] = firstWithIndex.emplace(entry.carIndex, number);
            if (!added)
                reader.error = "carIndex " + std::to_string(entry.carIndex) + " is already used by entry " +
                               std::to_string(it->second);
        }
        if (reader.failed()) {
            result.error = label + ": " + reader.error;
            result.value.clear();
            return result;
        }
        result.value.push_back(std::move(entry));
    }
    return result;
}

template <class Entry> LoadResult<std::vector<Entry>> Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {{}, file.string() + ": cannot be read"};
    std::ostringstream text;
    text << in.rdbuf();
    return Parse<Entry>(text.str(), file.string());
}

} // namespace

const std::vector<std::string>& CarStyles() {
    static const std::vector<std::string> styles = {"city",  "hatch", "sedan",    "wagon",  "suv",
                                                    "coupe", "sport", "supercar", "pickup", "van"};
    return styles;
}

LoadResult<std::vector<CarScripObj>> ParseCarCatalogue(std::string_view text, std::string_view fileName) {
    return Parse<CarScripObj>(text, fileName);
}

LoadResult<std::vector<PersCarScripObj>> ParsePersonalCarCatalogue(std::string_view text,
                                                                   std::string_view fileName) {
    return Parse<PersCarScripObj>(text, fileName);
}

LoadResult<std::vector<CarScripObj>> LoadCarCatalogue(const std::filesystem::path& file) {
    return Load<CarScripObj>(file);
}

LoadResult<std::vector<PersCarScripObj>> LoadPersonalCarCatalogue(const std::filesystem::path& file) {
    return Load<PersCarScripObj>(file);
}

const CarScripObj* GetCarWhichIndexIs(std::span<const CarScripObj* const> cars, std::int32_t index) {
    for (const CarScripObj* car : cars)
        if (car && car->carIndex == index) return car;
    return nullptr;
}
