#pragma once
// The platform log. Every diagnostic line of the game goes through here; tests capture it.
#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {
void info(const std::string& text);
void warn(const std::string& text);
void error(const std::string& text);
void write(LogLevel level, const std::string& text);

// When false, lines are not echoed to stderr (sinks still receive them).
void setEcho(bool echo);
}  // namespace log

// Collects every log line while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(const std::string& fragment) const;
    bool containsError(const std::string& fragment) const;
    void clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    bool previousEcho_;
};

}  // namespace eng
