/*
 * Checks how a default route is recognised in IPv4 and IPv6 routing table text, and how a forced
 * setting takes precedence over the tables. The first test hands table text straight to the
 * parser. The second writes tables into a temporary folder, points Network at them and asks
 * whether the internet is reachable. The override and the file paths belong to the whole process,
 * so the fixture puts them back after each test.
 */
#include "engine/net/Network.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using eng::Network;

namespace {

const char* kV4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A destination and mask of zero make a row the default route. Flags are bits: 0003 is up (1) plus
// gateway (2). The second row covers just the local subnet, so it must not count.
const std::string kV4Default = std::string(kV4Header) +
                               "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                               "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const std::string kV4LocalOnly =
    std::string(kV4Header) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
// Flags 0002 is a gateway without the up bit, so this default row must be ignored.
const std::string kV4DefaultDown =
    std::string(kV4Header) + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
const std::string kV6Default = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                               "fd000000000000000000000000000001 "
                               "00000400 00000002 00000000 00000003     eth0\n";
// The kernel's own "unreachable" default on lo, present on every machine.
const std::string kV6LoReject = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                "00000000000000000000000000000000 "
                                "ffffffff 00000001 00000000 00200200       lo\n"
                                "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
                                "00000000000000000000000000000000 "
                                "00000100 00000002 00000000 00000001     eth0\n";

class NetworkTest : public ::testing::Test {
  protected:
    // Without this, a forced "no" or a path into a deleted folder would carry over into the next
    // test of the same process.
    void TearDown() override {
        Network::setReachabilityOverride("auto");
        Network::setRouteFiles({}, {});
    }
};

} // namespace

TEST_F(NetworkTest, DefaultRouteIsFoundInEitherTable) {
    struct Case {
        std::string v4, v6;
        bool reachable;
    } cases[] = {
        {kV4Default, "", true},
        {kV4LocalOnly, "", false},
        {kV4DefaultDown, "", false},
        {kV4LocalOnly, kV6Default, true},
        {kV4LocalOnly, kV6LoReject, false},
        {"", "", false},
        {"garbage\nmore garbage\n\t\t\n", "zz yy\n", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Network::hasDefaultRoute(cases[i].v4, cases[i].v6), cases[i].reachable);
    }
}

TEST_F(NetworkTest, OverrideBeatsTheRoutingTables) {
    // The process id keeps two runs at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("autosalone-net-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything reads it.
    std::ofstream(dir / "route") << kV4LocalOnly;
    std::ofstream(dir / "route6") << kV6LoReject;
    Network::setRouteFiles((dir / "route").string(), (dir / "route6").string());

    EXPECT_FALSE(Network::internetReachable());
    Network::setReachabilityOverride("yes");
    EXPECT_TRUE(Network::internetReachable());
    Network::setReachabilityOverride("no");
    EXPECT_FALSE(Network::internetReachable());

    // The path is not set again, so the new content is seen later only if the table is read afresh
    // on each query.
    std::ofstream(dir / "route") << kV4Default;
    EXPECT_FALSE(Network::internetReachable()); // still forced off
    Network::setReachabilityOverride("auto");
    EXPECT_TRUE(Network::internetReachable());
    Network::setReachabilityOverride("maybe"); // unknown: back to auto
    EXPECT_EQ(Network::reachabilityOverride(), "auto");
    EXPECT_TRUE(Network::internetReachable());

    Network::setRouteFiles((dir / "none").string(), (dir / "none6").string()); // unreadable tables
    EXPECT_FALSE(Network::internetReachable());
    std::filesystem::remove_all(dir);
}
