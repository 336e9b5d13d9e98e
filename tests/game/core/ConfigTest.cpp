#include <gtest/gtest.h>

#include "engine/scene/Log.h"
#include "game/core/Config.h"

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
    EXPECT_FALSE(config.getBool("a.t", true));

    for (const char* bad : {"novalue", "=5", "a b=1", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(config.ApplyOverride(bad), "");
    }
}

TEST(Config, UnconvertibleValuesFallBack) {
    Config config;
    for (const char* o : {"i=12x", "f=abc", "b=maybe", "e=", "big=99999999999"})
        config.ApplyOverride(o);
    EXPECT_EQ(config.getInt("i", 7), 7);
    EXPECT_FLOAT_EQ(config.getFloat("f", 1.5f), 1.5f);
    EXPECT_TRUE(config.getBool("b", true));
    EXPECT_EQ(config.getInt("e", 3), 3);
    EXPECT_EQ(config.getInt("big", 4), 4);
    EXPECT_EQ(config.getString("missing", "dflt"), "dflt");
}

TEST(Config, MissingOrBrokenFileKeepsDefaults) {
    Config config;
    config.Set("game.saveInterval", "30");
    std::vector<std::string> logged;
    eng::setLogSink([&](eng::LogLevel, std::string_view line) { logged.emplace_back(line); });
    const std::string missing = config.LoadFile("/nonexistent/config.json");
    eng::setLogSink(nullptr);
    EXPECT_NE(missing.find("/nonexistent/config.json not found"), std::string::npos) << missing;
    EXPECT_EQ(logged, std::vector<std::string>{missing});
    for (const char* text : {"", "[1,2]", "{\"game\": ", "\"x\""}) {
        SCOPED_TRACE(text);
        EXPECT_NE(config.LoadText(text, "broken.json").find("broken.json"), std::string::npos);
    }
    EXPECT_EQ(config.getInt("game.saveInterval"), 30);
    EXPECT_EQ(config.values().size(), 1u);
}
