/*
 * Exercises the settings store: JSON is flattened into dotted keys, overrides of the form
 * key=value are laid on top, and typed getters convert on reading. Loading, overriding and the
 * passphrase check report trouble by returning a message, empty on success, and a failed load
 * leaves it to the caller to print it. Such a load must not disturb settings already held.
 */
#include <gtest/gtest.h>

#include "engine/scene/Log.h"
#include "game/core/Config.h"
#include "game/core/GameConfig.h"

TEST(Config, ShippedFileHasThePassPhraseAndInterval) {
    Config config;
    const std::string problem =
        config.LoadFile(std::filesystem::path(AUTOSALONE_SOURCE_DIR) / "data/config.json");
    ASSERT_TRUE(problem.empty()) << problem;
    EXPECT_FALSE(config.getString("save.passphrase").empty());
    EXPECT_EQ(config.getInt("game.saveInterval", -1), 60);
}

TEST(Config, NestedKeysFlattenAndOverridesWin) {
    Config config;
    ASSERT_EQ(config.LoadText(R"({"a": {"b": {"c": "x"}, "n": 5, "f": 0.5, "t": true}, "s": "y"})", "t.json"),
              "");
    EXPECT_EQ(config.getString("a.b.c"), "x");
    EXPECT_EQ(config.getInt("a.n"), 5);
    EXPECT_FLOAT_EQ(config.getFloat("a.f"), 0.5f);
    EXPECT_TRUE(config.getBool("a.t"));
    EXPECT_EQ(config.getString("s"), "y");

    EXPECT_EQ(config.ApplyOverride("a.n=12"), "");
    EXPECT_EQ(config.ApplyOverride("new.key=a=b"), ""); // the value keeps later "="
    EXPECT_EQ(config.ApplyOverride("a.t=off"), "");
    EXPECT_EQ(config.getInt("a.n"), 12);
    EXPECT_EQ(config.getString("new.key"), "a=b");
    // The fallback is true, so false here can come from nothing but the stored "off".
    EXPECT_FALSE(config.getBool("a.t", true));

    for (const char* bad : {"novalue", "=5", "a b=1", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(config.ApplyOverride(bad), "");
    }
}

TEST(Config, UnconvertibleValuesFallBack) {
    Config config;
    // Each getter must convert the whole text or give the caller's fallback: 12x is not read as
    // 12, and 99999999999 is too large for a 32-bit int.
    for (const char* o : {"i=12x", "f=abc", "b=maybe", "e=", "big=99999999999"})
        config.ApplyOverride(o);
    EXPECT_EQ(config.getInt("i", 7), 7);
    EXPECT_FLOAT_EQ(config.getFloat("f", 1.5f), 1.5f);
    EXPECT_TRUE(config.getBool("b", true));
    EXPECT_EQ(config.getInt("e", 3), 3);
    EXPECT_EQ(config.getInt("big", 4), 4);
    EXPECT_EQ(config.getString("missing", "dflt"), "dflt");
}

TEST(Config, MissingOrBrokenFileKeepsSettingsAndSaysWhyOnce) {
    Config config;
    // The one setting present beforehand; the end of the test checks that it survives the failed
    // loads and that nothing joined it.
    config.Set("game.saveInterval", "30");
    std::vector<std::string> logged;
    eng::setLogSink([&](eng::LogLevel, std::string_view line) { logged.emplace_back(line); });
    const std::string missing = config.LoadFile("/nonexistent/config.json");
    EXPECT_NE(missing.find("/nonexistent/config.json cannot be read"), std::string::npos) << missing;
    // A hundred thousand levels used to overflow the stack while flattening.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepObject = [] {
        std::string t;
        for (int i = 0; i < 100000; ++i)
            t += "{\"a\":";
        return t + "1" + std::string(100000, '}');
    }();
    for (const std::string& text :
         {std::string(), std::string("[1,2]"), std::string("{\"game\": "), std::string("\"x\""),
          std::string("{\"save\":{\"passphrase\":\"x\"},}"), std::string("{\"save\":{\"passphrase\":\"x"),
          "{\"a\":" + deep + "}", deepObject}) {
        SCOPED_TRACE(text.substr(0, 30));
        const std::string why = config.LoadText(text, "broken.json");
        EXPECT_EQ(why.rfind("config: broken.json ", 0), 0u) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
        EXPECT_EQ(why.find("\"x\""), std::string::npos); // values are never repeated
    }
    // The sink writes to a local vector, so it has to be taken off before the test ends.
    eng::setLogSink(nullptr);
    EXPECT_TRUE(logged.empty()); // the caller prints the line, once
    EXPECT_EQ(config.getInt("game.saveInterval"), 30);
    // Some broken texts hold a complete passphrase before the error, so a count of 1 shows that a
    // failed load keeps no part of its input.
    EXPECT_EQ(config.values().size(), 1u);
}

TEST(Config, UnknownOverrideKeysAreNamedOnce) {
    Config config;
    ASSERT_EQ(config.LoadText(R"({"net":{"timeServer":"x"},"game":{"saveInterval":60}})", "c.json"), "");
    // The second list names keys that are known though absent from the file, which clears
    // debug.spawn. Case counts, the order of first appearance is kept, and the repeated
    // net.timeserver is reported once.
    const std::vector<std::string> unknown = config.UnknownKeys(
        {"net.timeServer", "net.timeserver", "debug.spawn", "game.saveIntervall", "net.timeserver"},
        {"debug.spawn"});
    EXPECT_EQ(unknown, (std::vector<std::string>{"net.timeserver", "game.saveIntervall"}));
}

TEST(Config, SavePassphraseMustBeUsable) {
    struct Case {
        const char* json;
        bool usable;
    };
    // Blanks around a phrase are fine, blanks alone are not. A null loads without error and then
    // counts as no phrase.
    const Case cases[] = {
        {R"({"save":{"passphrase":"Ombra di cipresso"}})", true},
        {R"({"save":{"passphrase":" x "}})", true},
        {R"({})", false},
        {R"({"save":{}})", false},
        {R"({"save":{"passphrase":""}})", false},
        {R"({"save":{"passphrase":"  \t "}})", false},
        {R"({"save":{"passphrase":null}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Config config;
        ASSERT_EQ(config.LoadText(c.json, "c.json"), "");
        const std::string why = SavePassphraseProblem(config);
        EXPECT_EQ(why.empty(), c.usable) << why;
    }
    Config bytes;
    // Bytes that can never occur in UTF-8, put in through Set so that no JSON reading comes first.
    bytes.Set("save.passphrase", "\xff\xfe");
    EXPECT_NE(SavePassphraseProblem(bytes).find("UTF-8"), std::string::npos);
}
