/*
 * Turns a game record into encrypted save text and back. Saving writes JSON by hand in a fixed
 * member order, encrypts it with a key derived from the pass phrase, and encodes the result as
 * Base64. Loading undoes these steps in reverse, and each stage can refuse its input, which ends
 * the load with no record. Absent members are accepted and keep their defaults, but a member of
 * the wrong type or range rejects the whole save. The names in ToJson and FromJson must therefore
 * stay in step.
 */
#include "game/core/SaveCodec.h"

#include "game/core/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace SaveCodec {
namespace {

using Json = nlohmann::ordered_json;

// ---- writing ---------------------------------------------------------------

void WriteString(std::string& out, const std::string& s) {
    // nlohmann escapes as JSON requires; bytes that are not UTF-8 become U+FFFD
    // rather than an exception, so a strange file path cannot stop a save.
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Begins with a comma, so it must follow another member of the same object. The channels print as
// numbers, not characters, because to_string takes them as integers.
void WriteColor(std::string& out, const CarColor& c) {
    out += ",\"carColor\":{\"r\":" + std::to_string(c.r) + ",\"g\":" + std::to_string(c.g) +
           ",\"b\":" + std::to_string(c.b) + ",\"a\":" + std::to_string(c.a) + "}";
}

// The first member has no comma and opens the object; the ones after it bring their own.
void WriteItem(std::string& out, const CarGeneratedItem& c) {
    out += "{\"carTypeIndex\":" + std::to_string(c.carTypeIndex);
    out += ",\"madeKM\":" + std::to_string(c.madeKM);
    out += ",\"price\":" + std::to_string(c.price);
    out += ",\"boughtChance\":" + std::to_string(c.boughtChance);
    out += ",\"priceInterest\":" + std::to_string(c.priceInterest);
    WriteColor(out, c.carColor);
    out += '}';
}

// The leading comma means this list can never be the first member of the record. An empty list is
// written as [].
void WriteItems(std::string& out, const char* name, const std::vector<CarGeneratedItem>& list) {
    out += ",\"";
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        WriteItem(out, list[i]);
    }
    out += ']';
}

// The type of the field picks the format at compile time. Bool needs its own branch because
// to_string would write 1 or 0, which ReadBool refuses, and floats go through FormatFloat because
// to_string keeps only six decimals.
template <class T> void WriteMember(std::string& out, const char* name, const T& value) {
    out += ",\"";
    out += name;
    out += "\":";
    if constexpr (std::is_same_v<T, bool>)
        out += value ? "true" : "false";
    else if constexpr (std::is_same_v<T, float>)
        out += FormatFloat(value);
    else
        out += std::to_string(value);
}

// ---- reading ---------------------------------------------------------------

bool ReadInt(const Json& j, std::int32_t& out) {
    // The unsigned case must come first, since is_number_integer is true for it as well. A value
    // above the signed 64-bit range would turn negative in the second branch and could pass its
    // check; here 3000000000 is simply refused.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    // Numbers written with a fraction or exponent end up here, so 5.0 is refused where an integer
    // is expected.
    return false;
}

bool ReadFloat(const Json& j, float& out) {
    // Integers are accepted too, so a volume written as 1 reads as 1.0.
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    // The range is checked before the cast, because converting a double beyond the float range is
    // undefined. 1e39 is refused.
    if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(v);
    return true;
}

bool ReadBool(const Json& j, bool& out) {
    // No conversion from numbers: 1 is not taken as true.
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}

bool ReadString(const Json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}

bool ReadChannel(const Json& j, std::uint8_t& out) {
    std::int32_t v = 0;
    // Reading through 32 bits lets 256 and -1 be refused; a direct cast would turn them into 0 and
    // 255.
    if (!ReadInt(j, v) || v < 0 || v > 255) return false;
    out = static_cast<std::uint8_t>(v);
    return true;
}

// Calls read(value) for the member if present; absent members are fine.
template <class F> bool Member(const Json& object, const char* name, F&& read) {
    // False therefore means a member that is present but unusable, and chains of these calls stop
    // at the first such one.
    const auto it = object.find(name);
    return it == object.end() || read(*it);
}

// A missing channel keeps the value already in the colour. On failure the earlier channels may
// have been overwritten, so callers must discard the colour.
bool ReadColor(const Json& v, CarColor& c) {
    return v.is_object() && Member(v, "r", [&](const Json& x) { return ReadChannel(x, c.r); }) &&
           Member(v, "g", [&](const Json& x) { return ReadChannel(x, c.g); }) &&
           Member(v, "b", [&](const Json& x) { return ReadChannel(x, c.b); }) &&
           Member(v, "a", [&](const Json& x) { return ReadChannel(x, c.a); });
}

bool ReadItem(const Json& j, CarGeneratedItem& c) {
    if (!j.is_object()) return false;
    return Member(j, "carTypeIndex", [&](const Json& v) { return ReadInt(v, c.carTypeIndex); }) &&
           Member(j, "madeKM", [&](const Json& v) { return ReadInt(v, c.madeKM); }) &&
           Member(j, "price", [&](const Json& v) { return ReadInt(v, c.price); }) &&
           Member(j, "boughtChance", [&](const Json& v) { return ReadInt(v, c.boughtChance); }) &&
           Member(j, "priceInterest", [&](const Json& v) { return ReadInt(v, c.priceInterest); }) &&
           Member(j, "carColor", [&](const Json& v) { return ReadColor(v, c.carColor); });
}

// One bad car refuses the whole list. The cars are gathered in a local vector and moved out at the
// end, so a failure leaves the caller's list as it was.
bool ReadItems(const Json& j, std::vector<CarGeneratedItem>& out) {
    if (!j.is_array()) return false;
    std::vector<CarGeneratedItem> list;
    list.reserve(j.size());
    for (const Json& e : j) {
        CarGeneratedItem c;
        if (!ReadItem(e, c)) return false;
        list.push_back(c);
    }
    out = std::move(list);
    return true;
}

bool ReadPersonalCars(const Json& j, std::vector<PersonalCar>& out) {
    if (!j.is_array()) return false;
    std::vector<PersonalCar> list;
    for (const Json& e : j) {
        // Without an "ID" member the car keeps id 0, and without "carColor" it keeps the default
        // colour.
        PersonalCar car(0);
        if (!e.is_object() || !Member(e, "ID", [&](const Json& v) { return ReadInt(v, car.ID); }) ||
            !Member(e, "carColor", [&](const Json& v) { return ReadColor(v, car.carColor); }))
            return false;
        list.push_back(car);
    }
    out = std::move(list);
    return true;
}

// Follows the same all-or-nothing rule as ReadItems: [1, 2.5] is refused and the output stays
// untouched.
bool ReadIntList(const Json& j, std::vector<std::int32_t>& out) {
    if (!j.is_array()) return false;
    std::vector<std::int32_t> list;
    for (const Json& e : j) {
        std::int32_t v = 0;
        if (!ReadInt(e, v)) return false;
        list.push_back(v);
    }
    out = std::move(list);
    return true;
}

// Walks one code point at a time. The lead byte gives the number of bytes that follow and the
// first bits, and each following byte adds six more: E2 82 AC builds 0x2, 0x82 and then 0x20AC.
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Each length has a smallest value it may encode, so C0 80, which yields 0 in two bytes,
        // is refused. Surrogates and values above 0x10FFFF are not valid code points either.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// ---- cipher ----------------------------------------------------------------

struct CtxFree {
    // Lets unique_ptr release the context on every early return of RunCipher.
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// An MD5 digest is 16 bytes long, which fills the two-key triple DES key exactly. The same pass
// phrase gives the same key each time, so a save can be read back with nothing but the phrase.
bool KeyFromPassphrase(std::string_view passphrase, unsigned char key[16]) {
    unsigned int size = 0;
    return EVP_Digest(passphrase.data(), passphrase.size(), key, &size, EVP_md5(), nullptr) == 1 &&
           size == 16;
}

// Runs DES-EDE ECB with PKCS#7 over the input; false when OpenSSL refuses
// (on decryption: a bad final block or padding).
bool RunCipher(std::string_view input, std::string_view passphrase, bool encrypt, std::string& output) {
    unsigned char key[16];
    if (!KeyFromPassphrase(passphrase, key)) return false;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_des_ede_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
        return false;
    // OpenSSL takes lengths as int, and the output with its padding must fit as well, hence the 16
    // held back.
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - 16)) return false;
    // Padding adds 1 to 8 bytes to reach a full 8-byte block: 5 bytes become 8, and 8 become 16.
    // The 16 spare bytes cover that.
    std::string out(input.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1)
        return false;
    // Finishes the last block: encryption writes the padding, decryption checks and removes it.
    // The output goes right after the bytes already written, so the true size is the sum of both
    // counts.
    if (EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1) return false;
    out.resize(static_cast<std::size_t>(written + tail));
    // The caller's string changes only once everything has succeeded.
    output = std::move(out);
    return true;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    // Strict RFC 4648: whole quads, alphabet only, "=" only as the last one or two.
    if (text.size() % 4 != 0 || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    std::size_t padding = 0;
    // The length is a multiple of four and not zero here, so the second to last character exists.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    // Only the counted padding is left out of this check, so an "=" anywhere earlier is refused.
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!IsBase64Char(text[i])) return std::nullopt;
    // Each quad decodes to three bytes before the padding is cut: "TQ==" gives 3 bytes, then loses
    // 2 and leaves "M".
    std::string out(text.size() / 4 * 3, '\0');
    if (text.empty()) return out;
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) return std::nullopt;
    out.resize(out.size() - padding); // DecodeBlock counts the padding as zero bytes
    return out;
}

std::string EncodeBase64(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus one for the terminating zero
    // that EVP_EncodeBlock writes. For 5 bytes that is 9, and the returned count of 8 cuts the
    // zero off again.
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace

// Writes the shortest text that reads back as the same float. Whole numbers get ".0" so they still
// look like floats: 1 becomes "1.0", while 0.5 and 1e+10 stay as they are. JSON has no infinity or
// NaN, so those are written as "0.0".
std::string FormatFloat(float value) {
    if (!std::isfinite(value)) return "0.0";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc{} ? end : buffer);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::string ToJson(const GameData& d) {
    // The first member is written here without a comma; everything after it begins with one, so
    // nothing may be placed before it.
    std::string out = "{\"moneyInWallet\":" + std::to_string(d.moneyInWallet);
    out += ",\"lastShopRefreshDate\":";
    WriteString(out, d.lastShopRefreshDate);
    out += ",\"savePCbackgroundPath\":";
    WriteString(out, d.savePCbackgroundPath.value_or(std::string()));
    WriteItems(out, "newCarsInShop", d.newCarsInShop);
    WriteItems(out, "usedCarsInShop", d.usedCarsInShop);
    WriteItems(out, "carsInInventory", d.carsInInventory);
    WriteItems(out, "carsOnExposure", d.carsOnExposure);
    WriteMember(out, "gameVolume", d.gameVolume);
    WriteMember(out, "musicVolume", d.musicVolume);
    WriteMember(out, "sensibility", d.sensibility);
    WriteMember(out, "rendererScale", d.rendererScale);
    WriteMember(out, "qualityLevel", d.qualityLevel);
    WriteMember(out, "detailsQuality", d.detailsQuality);
    WriteMember(out, "anisotropicFiltering", d.anisotropicFiltering);
    WriteMember(out, "realtimeReflections", d.realtimeReflections);
    WriteMember(out, "postProcessing", d.postProcessing);
    WriteMember(out, "hasToTutorial", d.hasToTutorial);
    WriteMember(out, "hasNeverSeenAnimation", d.hasNeverSeenAnimation);
    WriteMember(out, "watchedVideo", d.watchedVideo);
    WriteMember(out, "canRecoverGame", d.canRecoverGame);
    WriteMember(out, "dealershipValueRecordSent", d.dealershipValueRecordSent);
    WriteMember(out, "currentDealership", d.currentDealership);
    out += ",\"personalCars\":[";
    for (std::size_t i = 0; i < d.personalCars.size(); ++i) {
        if (i) out += ',';
        out += "{\"ID\":" + std::to_string(d.personalCars[i].ID);
        WriteColor(out, d.personalCars[i].carColor);
        out += '}';
    }
    out += "],\"dealershipExposersLevels\":[";
    for (std::size_t i = 0; i < d.dealershipExposersLevels.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(d.dealershipExposersLevels[i]);
    }
    out += "]}";
    return out;
}

std::optional<GameData> FromJson(std::string_view json) {
    // A save is four levels deep (record, list, car, colour).
    std::string error;
    // The limit of 16 is tighter than the default and still leaves room above those four levels.
    const Json j = JsonText::Parse(json, error, 16);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;

    GameData d;
    // Each helper returns a reader bound to one field of the record, in the form Member expects.
    // The readers hold references, so they must not outlive the record; they are used only in the
    // expression below.
    auto I = [](std::int32_t& f) { return [&f](const Json& v) { return ReadInt(v, f); }; };
    auto F = [](float& f) { return [&f](const Json& v) { return ReadFloat(v, f); }; };
    auto B = [](bool& f) { return [&f](const Json& v) { return ReadBool(v, f); }; };
    auto L = [](std::vector<CarGeneratedItem>& f) { return [&f](const Json& v) { return ReadItems(v, f); }; };
    // Evaluation stops at the first member that cannot be read. Fields before it are already
    // filled by then, but the record is local and is dropped, so the caller never sees a partial
    // one.
    const bool ok =
        Member(j, "moneyInWallet", I(d.moneyInWallet)) &&
        Member(j, "lastShopRefreshDate",
               [&](const Json& v) { return ReadString(v, d.lastShopRefreshDate); }) &&
        Member(j, "savePCbackgroundPath",
               [&](const Json& v) {
                   // An unset path was written as ""; it reads back as the empty string.
                   if (v.is_null()) return true;
                   std::string s;
                   if (!ReadString(v, s)) return false;
                   d.savePCbackgroundPath = std::move(s);
                   return true;
               }) &&
        Member(j, "newCarsInShop", L(d.newCarsInShop)) && Member(j, "usedCarsInShop", L(d.usedCarsInShop)) &&
        Member(j, "carsInInventory", L(d.carsInInventory)) &&
        Member(j, "carsOnExposure", L(d.carsOnExposure)) && Member(j, "gameVolume", F(d.gameVolume)) &&
        Member(j, "musicVolume", F(d.musicVolume)) && Member(j, "sensibility", F(d.sensibility)) &&
        Member(j, "rendererScale", F(d.rendererScale)) && Member(j, "qualityLevel", I(d.qualityLevel)) &&
        Member(j, "detailsQuality", I(d.detailsQuality)) &&
        Member(j, "anisotropicFiltering", B(d.anisotropicFiltering)) &&
        Member(j, "realtimeReflections", B(d.realtimeReflections)) &&
        Member(j, "postProcessing", B(d.postProcessing)) && Member(j, "hasToTutorial", B(d.hasToTutorial)) &&
        Member(j, "hasNeverSeenAnimation", B(d.hasNeverSeenAnimation)) &&
        Member(j, "watchedVideo", B(d.watchedVideo)) && Member(j, "canRecoverGame", B(d.canRecoverGame)) &&
        Member(j, "dealershipValueRecordSent", I(d.dealershipValueRecordSent)) &&
        Member(j, "currentDealership", I(d.currentDealership)) &&
        Member(j, "personalCars", [&](const Json& v) { return ReadPersonalCars(v, d.personalCars); }) &&
        Member(j, "dealershipExposersLevels",
               [&](const Json& v) { return ReadIntList(v, d.dealershipExposersLevels); });
    if (!ok) return std::nullopt;
    return d;
}

// An empty result means failure. It cannot be confused with success, because padding gives even an
// empty text one full block.
std::string Encrypt(std::string_view plain, std::string_view passphrase) {
    std::string cipher;
    if (!RunCipher(plain, passphrase, true, cipher)) return {};
    return EncodeBase64(cipher);
}

std::optional<std::string> Decrypt(std::string_view base64, std::string_view passphrase) {
    // Line breaks and blanks are not part of the text: a trailing newline from an
    // editor, or the 64-column lines of `openssl enc -a`, still read.
    std::string compact;
    compact.reserve(base64.size());
    for (const char c : base64)
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') compact += c;
    const auto cipher = DecodeBase64(compact);
    // The cipher works in 8-byte blocks and writes at least one, so an empty text or a length such
    // as 12 cannot be a whole save.
    if (!cipher || cipher->empty() || cipher->size() % 8 != 0) return std::nullopt;
    std::string plain;
    if (!RunCipher(*cipher, passphrase, false, plain)) return std::nullopt;
    // A wrong pass phrase can leave valid padding by chance, for example a last byte of 01.
    // Requiring UTF-8 turns away most of the garbage that gets through that way.
    if (!ValidUtf8(plain)) return std::nullopt;
    return plain;
}

// When encryption fails this is an empty string, so check it before replacing an existing save.
std::string EncodeSave(const GameData& data, std::string_view passphrase) {
    return Encrypt(ToJson(data), passphrase);
}

// A wrong pass phrase, damaged text and unusable JSON all give the same empty result; the caller
// cannot tell them apart.
std::optional<GameData> DecodeSave(std::string_view fileText, std::string_view passphrase) {
    const auto json = Decrypt(fileText, passphrase);
    if (!json) return std::nullopt;
    return FromJson(*json);
}

} // namespace SaveCodec
