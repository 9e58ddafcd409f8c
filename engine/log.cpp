/*
 * Sends each log line to every registered capture and, while echo is on, to stderr. The level
 * helpers all end in `write`, and one mutex guards both the capture list and the echo flag. A
 * capture registers its own line buffer when built and takes it out when destroyed.
 */
#include "engine/log.h"

#include <cstdio>
#include <mutex>

namespace eng {
namespace {
bool gEcho = true;
// Lines come from worker threads too (the settings writer, the sprite worker).
std::mutex gLogMutex;
// A function-local static is built on first use, so logging during static initialisation finds a
// ready list.
std::vector<std::vector<LogLine>*>& sinks() {
    static std::vector<std::vector<LogLine>*> all;
    return all;
}
const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}
}  // namespace

namespace log {
void write(LogLevel level, const std::string& text) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    for (auto* sink : sinks()) sink->push_back({level, text});
    if (gEcho) std::fprintf(stderr, "%s%s\n", prefix(level), text.c_str());
}
void info(const std::string& text) { write(LogLevel::Info, text); }
void warn(const std::string& text) { write(LogLevel::Warning, text); }
void error(const std::string& text) { write(LogLevel::Error, text); }
void setEcho(bool echo) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    gEcho = echo;
}
}  // namespace log

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    // Saved so that nested captures unwind in reverse order: the inner one restores false, the
    // outer one the original value.
    previousEcho_ = gEcho;
    sinks().push_back(&lines_);
    gEcho = false;
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(gLogMutex);
    auto& all = sinks();
    // Finds this capture's buffer by address.
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (*it == &lines_) {
            all.erase(it);
            break;
        }
    }
    gEcho = previousEcho_;
}

// Matching is case-sensitive, and an empty fragment matches any held line.
bool LogCapture::contains(const std::string& fragment) const {
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::containsError(const std::string& fragment) const {
    for (const auto& l : lines_)
        if (l.level == LogLevel::Error && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace eng
