/*
 * Judges reachability from the kernel's routing tables, without sending anything.
 * internetReachable obeys a forced answer first; under "auto" it reads both table files afresh on
 * each call and has their text scanned for a usable default route in either family. The override
 * and the two paths are state shared by the static methods.
 */
#include "engine/net/Network.h"

#include "engine/scene/Log.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace eng {

namespace {

constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

std::string g_override = "auto";
std::string g_ipv4Path = "/proc/net/route";
std::string g_ipv6Path = "/proc/net/ipv6_route";

std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string f; in >> f;)
        out.push_back(f);
    return out;
}

// Text that is not a hex number becomes 0, which lacks the up bit, so a row with damaged flags is
// never accepted.
unsigned long hex(const std::string& s) {
    try {
        return std::stoul(s, nullptr, 16);
    } catch (...) {
        return 0;
    }
}

// Works on the digits as text, so one test fits short IPv4 and long IPv6 fields; an empty field
// does not count as zero.
bool allZero(const std::string& s) {
    return !s.empty() && s.find_first_not_of('0') == std::string::npos;
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask ...
bool ipv4Default(std::string_view table) {
    std::istringstream in{std::string(table)};
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        auto f = fields(line);
        if (f.size() < 8 || f[0] == "lo") continue;
        const unsigned long flags = hex(f[3]);
        // A default route has both destination and mask zero. Flags 0003 pass, while 0201 is up
        // but rejects its traffic and is skipped.
        if (allZero(f[1]) && allZero(f[7]) && (flags & kRouteUp) && !(flags & kRouteReject)) return true;
    }
    return false;
}

// dest destlen src srclen nexthop metric refcnt use flags iface
bool ipv6Default(std::string_view table) {
    std::istringstream in{std::string(table)};
    std::string line;
    while (std::getline(in, line)) {
        auto f = fields(line);
        if (f.size() < 10 || f[9] == "lo") continue;
        const unsigned long flags = hex(f[8]);
        // Here a prefix length of zero plays the part of the mask.
        if (allZero(f[0]) && allZero(f[1]) && (flags & kRouteUp) && !(flags & kRouteReject)) return true;
    }
    return false;
}

// A file that cannot be opened reads as empty text, which holds no route.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

bool Network::hasDefaultRoute(std::string_view ipv4Table, std::string_view ipv6Table) {
    return ipv4Default(ipv4Table) || ipv6Default(ipv6Table);
}

bool Network::internetReachable() {
    if (g_override == "yes") return true;
    if (g_override == "no") return false;
    return hasDefaultRoute(readAll(g_ipv4Path), readAll(g_ipv6Path));
}

void Network::setReachabilityOverride(std::string_view value) {
    if (value == "auto" || value == "yes" || value == "no") {
        g_override = std::string(value);
        return;
    }
    logWarning("Network: unknown reachability setting '", value, "', using auto");
    g_override = "auto";
}

const std::string& Network::reachabilityOverride() {
    return g_override;
}

void Network::setRouteFiles(std::string ipv4Path, std::string ipv6Path) {
    g_ipv4Path = ipv4Path.empty() ? "/proc/net/route" : std::move(ipv4Path);
    g_ipv6Path = ipv6Path.empty() ? "/proc/net/ipv6_route" : std::move(ipv6Path);
}

} // namespace eng
