#pragma once
// Whether the device can reach the internet, judged the cheap way: a default
// route exists (IPv4 or IPv6). The game may force the answer with a setting.
#include <string>
#include <string_view>

namespace eng {

class Network {
  public:
    /// True when a default route is up, or when the override says "yes".
    static bool internetReachable();
    /// "auto" (the default) reads the routing tables; "yes" and "no" force the answer.
    /// Anything else is logged and taken as "auto".
    static void setReachabilityOverride(std::string_view value);
    static const std::string& reachabilityOverride();

    /// Whether routing tables in the /proc/net/route and /proc/net/ipv6_route
    /// formats hold a usable default route.
    static bool hasDefaultRoute(std::string_view ipv4Table, std::string_view ipv6Table);
    /// Reads the tables from other files (tests); empty paths restore /proc.
    static void setRouteFiles(std::string ipv4Path, std::string ipv6Path);
};

} // namespace eng
