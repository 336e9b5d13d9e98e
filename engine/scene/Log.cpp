/*
 * Routes log lines through two process-wide settings, a sink and a minimum level; the level
 * matters only while no sink is installed.
 */
#include "engine/scene/Log.h"

#include <cstdio>

namespace eng {
namespace {
std::function<void(LogLevel, std::string_view)> g_sink;
LogLevel g_minimum = LogLevel::Info;
} // namespace

void setLogSink(std::function<void(LogLevel, std::string_view)> sink) {
    g_sink = std::move(sink);
}
void setLogLevel(LogLevel minimum) {
    g_minimum = minimum;
}

void logLine(LogLevel level, std::string_view text) {
    if (g_sink) {
        g_sink(level, text);
        return;
    }
    if (level < g_minimum) return;
    const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    // The length is passed explicitly because a string_view need not be null-terminated.
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
}

} // namespace eng
