#pragma once
// Diagnostic log. Lines go to stderr; tests can install a sink to read them.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Info, Warning, Error };

/// Replaces the destination of log lines (nullptr restores stderr). The sink
/// sees every line, whatever the level filter.
void setLogSink(std::function<void(LogLevel, std::string_view)> sink);
/// Lines below this level are not printed to stderr (default Info).
void setLogLevel(LogLevel minimum);
void logLine(LogLevel level, std::string_view text);

namespace detail {
template <class... A> std::string concat(const A&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}
} // namespace detail

template <class... A> void logInfo(const A&... parts) {
    logLine(LogLevel::Info, detail::concat(parts...));
}
template <class... A> void logWarning(const A&... parts) {
    logLine(LogLevel::Warning, detail::concat(parts...));
}
template <class... A> void logError(const A&... parts) {
    logLine(LogLevel::Error, detail::concat(parts...));
}

} // namespace eng
