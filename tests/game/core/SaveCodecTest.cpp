/*
 * Checks the save format layer by layer: a record to JSON text and back, a text through the cipher
 * and base64, and both joined by EncodeSave and DecodeSave. FilledRecord supplies the data and
 * ExpectSameRecord judges what comes back. Reading is all or nothing, so bad text, a wrong phrase
 * or a damaged cipher yields an empty optional instead of a partly filled record. The
 * OpensslOracle tests run the openssl command line on the same phrase, so a mistake made alike in
 * Encrypt and Decrypt would still show.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "game/core/SaveCodec.h"

using namespace SaveCodec;

namespace {

// The near misses in BadInputGivesNothing are this phrase with one trailing blank and with a
// capital F; change them together with it.
constexpr const char* kPhrase = "frase di prova per i test";

// Every member differs from what a default record holds, so one that the codec forgets to write or
// read cannot pass by luck. A new member of GameData needs a value here that is not its default.
GameData FilledRecord() {
    GameData d;
    d.moneyInWallet = -1234567;
    d.lastShopRefreshDate = "2024-03-05 10:00:00";
    d.savePCbackgroundPath = "/home/gino/Immagini/sfondo \"blu\" è.png";
    d.newCarsInShop = {CarGeneratedItem(3, 0, 8400, 61, 25, CarColor{255, 255, 255, 255}),
                       CarGeneratedItem(5, 0, 9100, 55, 25, CarColor{12, 0, 254, 255})};
    d.usedCarsInShop = {CarGeneratedItem(1, 88000, 1225, 90, 25, CarColor{0, 0, 0, 0})};
    d.carsInInventory = {CarGeneratedItem(2, 420, 700, 12, 140, CarColor{9, 8, 7, 6}),
                         CarGeneratedItem(2, 420, 700, 12, 140, CarColor{9, 8, 7, 6})};
    // The ends of the 32-bit range. The lowest value is written as a subtraction because
    // 2147483648 does not fit an int before the minus is applied.
    d.carsOnExposure = {CarGeneratedItem(-1, 2147483647, -2147483647 - 1, 100, 0, CarColor{1, 2, 3, 4})};
    d.gameVolume = 0.0f;
    d.musicVolume = 0.7f;
    d.sensibility = 1.3333334f;
    d.rendererScale = 0.5f;
    d.qualityLevel = 3;
    d.detailsQuality = 0;
    d.anisotropicFiltering = false;
    d.realtimeReflections = false;
    d.postProcessing = false;
    d.hasToTutorial = false;
    d.hasNeverSeenAnimation = false;
    d.watchedVideo = true;
    d.canRecoverGame = false;
    d.dealershipValueRecordSent = 987654;
    d.currentDealership = 3;
    d.personalCars = {PersonalCar(2), PersonalCar(6)};
    d.dealershipExposersLevels = {1, 3, 5, 2};
    return d;
}

// Each member is compared on its own first, so a failure names it; the final operator== catches a
// member that has no line here, or one the operator treats differently.
void ExpectSameRecord(const GameData& a, const GameData& b) {
    EXPECT_EQ(a.moneyInWallet, b.moneyInWallet);
    EXPECT_EQ(a.lastShopRefreshDate, b.lastShopRefreshDate);
    EXPECT_EQ(a.savePCbackgroundPath, b.savePCbackgroundPath);
    EXPECT_EQ(a.newCarsInShop, b.newCarsInShop);
    EXPECT_EQ(a.usedCarsInShop, b.usedCarsInShop);
    EXPECT_EQ(a.carsInInventory, b.carsInInventory);
    EXPECT_EQ(a.carsOnExposure, b.carsOnExposure);
    EXPECT_EQ(a.gameVolume, b.gameVolume);
    EXPECT_EQ(a.musicVolume, b.musicVolume);
    EXPECT_EQ(a.sensibility, b.sensibility);
    EXPECT_EQ(a.rendererScale, b.rendererScale);
    EXPECT_EQ(a.qualityLevel, b.qualityLevel);
    EXPECT_EQ(a.detailsQuality, b.detailsQuality);
    EXPECT_EQ(a.anisotropicFiltering, b.anisotropicFiltering);
    EXPECT_EQ(a.realtimeReflections, b.realtimeReflections);
    EXPECT_EQ(a.postProcessing, b.postProcessing);
    EXPECT_EQ(a.hasToTutorial, b.hasToTutorial);
    EXPECT_EQ(a.hasNeverSeenAnimation, b.hasNeverSeenAnimation);
    EXPECT_EQ(a.watchedVideo, b.watchedVideo);
    EXPECT_EQ(a.canRecoverGame, b.canRecoverGame);
    EXPECT_EQ(a.dealershipValueRecordSent, b.dealershipValueRecordSent);
    EXPECT_EQ(a.currentDealership, b.currentDealership);
    EXPECT_EQ(a.personalCars, b.personalCars);
    EXPECT_EQ(a.dealershipExposersLevels, b.dealershipExposersLevels);
    EXPECT_TRUE(a == b) << "operator== disagrees with the field-by-field comparison";
}

// A scratch folder for the openssl command line, removed afterwards.
class OpensslOracle : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep runs side by side out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("autosalone_codec_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // Written without a newline, since the digest covers every byte of the file.
        Write("phrase", kPhrase);
        // The key as the shell computes it, independent of the game's code.
        ASSERT_EQ(Run("openssl dgst -md5 -r < " + Path("phrase") + " > " + Path("md5")), 0);
        // With -r the digest comes first, followed by the file name, so the first 32 characters
        // are the 16 key bytes in hex.
        keyHex_ = Read("md5").substr(0, 32);
        ASSERT_EQ(keyHex_.size(), 32u);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }
    void Write(const std::string& name, std::string_view text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int Run(const std::string& command) { return std::system(command.c_str()); }
    // Triple DES with two 8-byte keys in ECB mode, base64 on a single line. Keep -A last:
    // WrappedOpensslTextAndTrailingNewlinesRead cuts the final three characters to get rid of it.
    std::string Enc(bool decrypt) const {
        return std::string("openssl enc ") + (decrypt ? "-d " : "") + "-des-ede -K " + keyHex_ +
               " -nosalt -a -A";
    }

    std::filesystem::path dir_;
    std::string keyHex_;
};

} // namespace

// Pins the exact text of a default record: member order, no blanks between tokens, and a decimal
// point in whole floats such as 1.0.
TEST(SaveCodecJson, DefaultRecordTextIsCompactAndOrdered) {
    EXPECT_EQ(
        ToJson(GameData()),
        "{\"moneyInWallet\":6000,\"lastShopRefreshDate\":\"2001-01-01 "
        "01:11:11\",\"savePCbackgroundPath\":\"\","
        "\"newCarsInShop\":[],\"usedCarsInShop\":[],\"carsInInventory\":[],\"carsOnExposure\":[],"
        "\"gameVolume\":1.0,\"musicVolume\":0.25,\"sensibility\":0.2,\"rendererScale\":0.85,"
        "\"qualityLevel\":1,\"detailsQuality\":1,\"anisotropicFiltering\":true,\"realtimeReflections\":true,"
        "\"postProcessing\":true,\"hasToTutorial\":true,\"hasNeverSeenAnimation\":true,\"watchedVideo\":"
        "false,"
        "\"canRecoverGame\":true,\"dealershipValueRecordSent\":0,\"currentDealership\":1,"
        "\"personalCars\":[],\"dealershipExposersLevels\":[1]}");
}

TEST(SaveCodecJson, CarsAndPersonalCarsHaveTheirMembersInOrder) {
    GameData d;
    d.carsOnExposure = {CarGeneratedItem(3, 12000, 8400, 61, 25, CarColor{12, 0, 255, 200})};
    d.personalCars = {PersonalCar(4, CarColor{200, 30, 0, 255})};
    const std::string json = ToJson(d);
    EXPECT_NE(
        json.find(
            "\"carsOnExposure\":[{\"carTypeIndex\":3,\"madeKM\":12000,\"price\":8400,\"boughtChance\":61,"
            "\"priceInterest\":25,\"carColor\":{\"r\":12,\"g\":0,\"b\":255,\"a\":200}}]"),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("\"personalCars\":[{\"ID\":4,\"carColor\":{\"r\":200,\"g\":30,\"b\":0,\"a\":255}}]"),
              std::string::npos)
        << json;
    const auto back = FromJson(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->personalCars, d.personalCars);
    // Saves written before the colour was kept read as white cars.
    const auto old = FromJson("{\"personalCars\":[{\"ID\":4}]}");
    ASSERT_TRUE(old.has_value());
    ASSERT_EQ(old->personalCars.size(), 1u);
    EXPECT_EQ(old->personalCars[0].carColor, CarColor{});
}

TEST(SaveCodecJson, FilledRecordRoundTrips) {
    const GameData d = FilledRecord();
    const std::string json = ToJson(d);
    EXPECT_TRUE(nlohmann::json::accept(json)) << json;
    // The search starts at gameVolume because the date before it holds a blank of its own; from
    // there on the record has no text values.
    EXPECT_EQ(json.find_first_of(" \n\t\r", json.find("\"gameVolume\"")), std::string::npos)
        << "no blanks outside strings";
    const auto back = FromJson(json);
    ASSERT_TRUE(back.has_value()) << json;
    ExpectSameRecord(*back, d);
}

TEST(SaveCodecJson, UnsetBackgroundPathReadsBackEmpty) {
    const auto back = FromJson(ToJson(GameData()));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->savePCbackgroundPath, std::optional<std::string>(""));
    // The reader gives an optional that holds a text, so the expected record is set by hand rather
    // than taken as a default one. In AbsentMembersKeepConstructorValues the member is missing and
    // keeps its default.
    GameData expected;
    expected.savePCbackgroundPath = "";
    ExpectSameRecord(*back, expected);
}

TEST(SaveCodecJson, AbsentMembersKeepConstructorValues) {
    // Unknown members are skipped whatever they hold, and the car that names only its price keeps
    // the constructor's values for the rest.
    const auto back =
        FromJson("{\"moneyInWallet\":42,\"carsOnExposure\":[{\"price\":7}],\"unknown\":[1,{\"x\":2}]}");
    ASSERT_TRUE(back.has_value());
    GameData expected;
    expected.moneyInWallet = 42;
    CarGeneratedItem partial;
    partial.price = 7;
    expected.carsOnExposure = {partial};
    ExpectSameRecord(*back, expected);

    const auto empty = FromJson("{}");
    ASSERT_TRUE(empty.has_value());
    ExpectSameRecord(*empty, GameData());
}

TEST(SaveCodecJson, FloatsAreShortestRoundTripText) {
    const std::pair<float, const char*> cases[] = {
        {0.2f, "0.2"}, {0.25f, "0.25"},  {0.85f, "0.85"},
        {1.0f, "1.0"}, {0.0f, "0.0"},    {-3.0f, "-3.0"},
        {0.1f, "0.1"}, {1e20f, "1e+20"}, {1.3333334f, "1.3333334"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FormatFloat(value), text);
        GameData d;
        d.sensibility = value;
        const auto back = FromJson(ToJson(d));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->sensibility, value);
    }
    // JSON has no notation for NaN or infinity, so both become 0.0 and the save stays readable.
    EXPECT_EQ(FormatFloat(std::numeric_limits<float>::quiet_NaN()), "0.0");
    EXPECT_EQ(FormatFloat(std::numeric_limits<float>::infinity()), "0.0");
}

TEST(SaveCodecJson, HostileTextGivesNoRecord) {
    const std::string good = ToJson(FilledRecord());
    // One bad member refuses the whole record, with no conversion between kinds: a quoted number,
    // 6000.5 for a whole number and 1 for a flag all fail. Ranges are tested one step outside, as
    // 2147483648 for an int and 256 or -1 for a colour channel.
    const std::string cases[] = {
        "",
        " ",
        "null",
        "[]",
        "42",
        "\"text\"",
        good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 1),
        good + "x",
        "{\"moneyInWallet\":\"6000\"}",
        "{\"moneyInWallet\":6000.5}",
        "{\"moneyInWallet\":2147483648}",
        "{\"moneyInWallet\":-2147483649}",
        "{\"moneyInWallet\":true}",
        "{\"lastShopRefreshDate\":5}",
        "{\"lastShopRefreshDate\":null}",
        "{\"savePCbackgroundPath\":[]}",
        "{\"gameVolume\":\"1\"}",
        "{\"gameVolume\":1e400}",
        "{\"anisotropicFiltering\":1}",
        "{\"newCarsInShop\":{}}",
        "{\"newCarsInShop\":[1]}",
        "{\"newCarsInShop\":[{\"carColor\":5}]}",
        "{\"newCarsInShop\":[{\"carColor\":{\"r\":256}}]}",
        "{\"newCarsInShop\":[{\"carColor\":{\"a\":-1}}]}",
        "{\"newCarsInShop\":[{\"madeKM\":\"0\"}]}",
        "{\"personalCars\":[3]}",
        "{\"personalCars\":[{\"ID\":\"3\"}]}",
        "{\"personalCars\":[{\"ID\":3,\"carColor\":{\"g\":300}}]}",
        "{\"dealershipExposersLevels\":[1,\"2\"]}",
        "{\"dealershipExposersLevels\":1}",
        "{\"moneyInWallet\":6000,}",
        "{'moneyInWallet':6000}",
        std::string(100000, '[') + std::string(100000, ']'),
        "{\"a\":" + std::string(5000, '{') + std::string(5000, '}') + "}",
        std::string("{\"lastShopRefreshDate\":\"\xff\xfe\"}"),
    };
    for (const auto& text : cases) {
        // Cut short because one case is 200000 characters long.
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_FALSE(FromJson(text).has_value());
    }
}

TEST(SaveCodecCipher, RoundTripIsBase64) {
    // Seven bytes leave room for one byte of padding: one block of 8, so 12 base64 characters.
    // Eight bytes fill their block and need a second one: 16 bytes, so 24 characters. The empty
    // text still gives one block.
    for (const std::string& plain : {std::string(), std::string("a"), std::string(7, 'x'),
                                     std::string(8, 'y'), ToJson(FilledRecord())}) {
        SCOPED_TRACE(plain.size());
        const std::string cipher = Encrypt(plain, kPhrase);
        ASSERT_FALSE(cipher.empty());
        EXPECT_EQ(cipher.size() % 4, 0u);
        // Whole 8-byte blocks, one more when the text already fills its last block.
        EXPECT_EQ(cipher.size(),
                  (plain.size() / 8 + 1) * 8 / 3 * 4 + ((plain.size() / 8 + 1) * 8 % 3 ? 4 : 0));
        for (const char c : cipher)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=') << c;
        // Decrypt returns an optional; for the empty text it must be a set one holding nothing,
        // which differs from a failure.
        EXPECT_EQ(Decrypt(cipher, kPhrase), plain);
    }
}

TEST(SaveCodecCipher, SaveRoundTrip) {
    const GameData d = FilledRecord();
    const auto back = DecodeSave(EncodeSave(d, kPhrase), kPhrase);
    ASSERT_TRUE(back.has_value());
    ExpectSameRecord(*back, d);
    EXPECT_FALSE(DecodeSave(EncodeSave(d, kPhrase), "another phrase").has_value());
}

TEST(SaveCodecCipher, BadInputGivesNothing) {
    const std::string good = Encrypt(ToJson(GameData()), kPhrase);
    std::string flipped = good;
    // Swaps in a letter that is sure to differ from the one there. In ECB mode only the blocks
    // holding those six bits are spoiled, so the padding in the last block stays good and Decrypt
    // alone may not object; the check is left to DecodeSave.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        "",
        "====",
        "abc",                                    // not whole quads
        good.substr(0, good.size() - 4),          // lost the last block with its padding
        good + "AAAA",                            // not whole cipher blocks
        good.substr(0, 4) + " " + good.substr(5), // a character lost to a blank
        good.substr(0, 8) + "*" + good.substr(8),
        "A=AA",
        "QUFBQUFBQUE=",                   // 8 bytes of plain "AAAAAAAA": bad padding after decryption
        Encrypt("\xff\xfe\xfd", kPhrase), // decrypts to bytes that are not UTF-8
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_FALSE(Decrypt(text, kPhrase).has_value());
    }
    // A damaged middle block decrypts to garbage that is not a record.
    EXPECT_FALSE(DecodeSave(flipped, kPhrase).has_value());
    // A wrong key can by chance turn the last block into valid padding. The cipher uses nothing
    // random, so these results repeat from run to run, though a new default record or phrase
    // brings new ones.
    for (const char* wrong : {"", "frase di prova per i test ", "Frase di prova per i test", "x"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(Decrypt(good, wrong).has_value());
    }
}

TEST_F(OpensslOracle, GameSaveDecryptsWithOpenssl) {
    const std::string json = ToJson(FilledRecord());
    Write("save", EncodeSave(FilledRecord(), kPhrase));
    ASSERT_EQ(Run(Enc(true) + " -in " + Path("save") + " -out " + Path("plain")), 0);
    EXPECT_EQ(Read("plain"), json);
}

TEST_F(OpensslOracle, OpensslCipherDecryptsInGame) {
    const std::string json = ToJson(FilledRecord());
    Write("plain", json);
    ASSERT_EQ(Run(Enc(false) + " -in " + Path("plain") + " -out " + Path("save")), 0);
    const std::string cipher = Read("save");
    EXPECT_EQ(cipher, Encrypt(json, kPhrase)); // ECB has no IV: the same bytes
    const auto back = DecodeSave(cipher, kPhrase);
    ASSERT_TRUE(back.has_value());
    ExpectSameRecord(*back, FilledRecord());
}

TEST_F(OpensslOracle, WrappedOpensslTextAndTrailingNewlinesRead) {
    // Without -A, openssl writes 64 columns a line and ends with a newline; a
    // filled record is long enough to need several lines.
    const std::string json = ToJson(FilledRecord());
    Write("plain", json);
    const std::string wrappedCmd = Enc(false).substr(0, Enc(false).size() - 3);
    ASSERT_EQ(Run(wrappedCmd + " -in " + Path("plain") + " -out " + Path("save")), 0);
    const std::string wrapped = Read("save");
    // Makes sure openssl really wrapped the text, since otherwise only the single-line case would
    // be tested.
    ASSERT_GT(std::count(wrapped.begin(), wrapped.end(), '\n'), 1);
    const std::string oneLine = Encrypt(json, kPhrase);
    // Line breaks inside and blanks at either end are accepted. BadInputGivesNothing covers the
    // other side, a blank standing where a character was lost.
    for (const std::string& text : {wrapped, oneLine + "\n", oneLine + "\r\n", "\n" + oneLine + " \t\n"}) {
        SCOPED_TRACE(text.substr(0, 20));
        const auto back = DecodeSave(text, kPhrase);
        ASSERT_TRUE(back.has_value());
        ExpectSameRecord(*back, FilledRecord());
    }
}
