#pragma once
// The game's command line.
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CommandLine {
    bool headless = false;
    std::string scene;                 // empty: the first scene of the build list
    std::string prefsPath;             // empty: the user's data folder
    std::vector<std::pair<std::string, int>> prefInts;
    std::vector<std::pair<std::string, std::string>> prefStrings;
    std::string lang;                  // "", "en" or "zh"
    std::string host = "desktop";      // "desktop" or "sim"
    std::optional<unsigned> seed;
    std::optional<double> seconds;
    std::string replayPath;
    bool report = false;
    std::string dumpPath;
    std::string screenshotPath;
    std::string editPath;   // opens the editor on this level file
    std::string levelPath;  // plays this level file
    std::string userDir;
    bool help = false;
};

struct CommandLineParse {
    CommandLine options;
    std::string error;  // empty when the command line is good
};

CommandLineParse parseCommandLine(const std::vector<std::string>& args);
const char* usageText();
