/*
 * Turns the program's arguments into a CommandLine, stopping at the first one it cannot accept.
 * Plain flags are matched directly; the rest are looked up in a table of setters, each of which
 * checks its text, stores it and returns an error message, or an empty string on success.
 * Arguments are applied from left to right, so a repeated option overwrites its earlier value,
 * while the two --pref options append to their lists.
 */
#include "app/command_line.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <functional>
#include <map>

namespace {

// The longest run --seconds asks for: a day.
constexpr double kMaxRunSeconds = 86400;

// The whole text has to be the number: "12" passes, while "12x", an empty text, a leading space or
// plus sign, and a value too big for long long fail.
bool toInt(const std::string& s, long long& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// std::stod throws on text that is no number or is out of range, and the catch turns that into
// false. It also reads "inf" and "nan", which isfinite rejects, and stops quietly at trailing
// text, which the count in used reveals.
bool toDouble(const std::string& s, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// "KEY=VALUE" with a non-empty key.
bool splitAssignment(const std::string& s, std::string& key, std::string& value) {
    // Only the first '=' divides, so "a=b=c" gives the key "a" and the value "b=c"; "a=" gives an
    // empty value.
    auto eq = s.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = s.substr(0, eq);
    value = s.substr(eq + 1);
    return true;
}

using Setter = std::function<std::string(CommandLine&, const std::string&)>;

// The table is built on the first call and shared afterwards. parseCommandLine compares iterators
// from two calls, which is valid only because both refer to this one map.
const std::map<std::string, Setter>& valueOptions() {
    static const std::map<std::string, Setter> table{
        {"--scene", [](CommandLine& o, const std::string& v) { o.scene = v; return std::string(); }},
        {"--prefs", [](CommandLine& o, const std::string& v) { o.prefsPath = v; return std::string(); }},
        {"--replay", [](CommandLine& o, const std::string& v) { o.replayPath = v; return std::string(); }},
        {"--dump", [](CommandLine& o, const std::string& v) { o.dumpPath = v; return std::string(); }},
        {"--edit", [](CommandLine& o, const std::string& v) { o.editPath = v; return std::string(); }},
        {"--level", [](CommandLine& o, const std::string& v) { o.levelPath = v; return std::string(); }},
        {"--user-dir", [](CommandLine& o, const std::string& v) { o.userDir = v; return std::string(); }},
        {"--screenshot", [](CommandLine& o, const std::string& v) { o.screenshotPath = v; return std::string(); }},
        {"--lang",
         [](CommandLine& o, const std::string& v) {
             if (v != "en" && v != "zh") return std::string("--lang takes en or zh, not \"" + v + "\"");
             o.lang = v;
             return std::string();
         }},
        {"--host",
         [](CommandLine& o, const std::string& v) {
             if (v != "desktop" && v != "sim") return std::string("--host takes desktop or sim, not \"" + v + "\"");
             o.host = v;
             return std::string();
         }},
        {"--seed",
         [](CommandLine& o, const std::string& v) {
             long long n = 0;
             // Reading into a long long first lets -1 and 4294967296 be refused here; the cast to
             // unsigned would wrap them silently.
             if (!toInt(v, n) || n < 0 || n > 0xFFFFFFFFll) return std::string("--seed takes a whole number 0 to 4294967295, not \"" + v + "\"");
             o.seed = static_cast<unsigned>(n);
             return std::string();
         }},
        {"--seconds",
         [](CommandLine& o, const std::string& v) {
             double s = 0;
             if (!toDouble(v, s) || s < 0) return std::string("--seconds takes a number of seconds, not \"" + v + "\"");
             // Exactly 86400 still passes.
             if (s > kMaxRunSeconds)
                 return std::string("--seconds takes at most " + std::to_string(static_cast<int>(kMaxRunSeconds)) +
                                    " (a day), not \"" + v + "\"");
             o.seconds = s;
             return std::string();
         }},
        {"--pref-int",
         [](CommandLine& o, const std::string& v) {
             std::string key, value;
             long long n = 0;
             // The order matters: splitAssignment fills value before toInt reads it. "lives=5"
             // stores 5 under "lives", while "lives=" and "lives=2147483648" are refused.
             if (!splitAssignment(v, key, value) || !toInt(value, n) || n < INT32_MIN || n > INT32_MAX)
                 return std::string("--pref-int takes KEY=WHOLE_NUMBER, not \"" + v + "\"");
             o.prefInts.emplace_back(key, static_cast<int>(n));
             return std::string();
         }},
        {"--pref-string",
         [](CommandLine& o, const std::string& v) {
             std::string key, value;
             // An empty value is accepted here, so "name=" stores an empty text.
             if (!splitAssignment(v, key, value)) return std::string("--pref-string takes KEY=VALUE, not \"" + v + "\"");
             o.prefStrings.emplace_back(key, value);
             return std::string();
         }},
    };
    return table;
}

}  // namespace

CommandLineParse parseCommandLine(const std::vector<std::string>& args) {
    CommandLineParse out;
    // The setters write straight into the result, so options read before an error stay set in it;
    // callers must test error first.
    CommandLine& o = out.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") o.headless = true;
        else if (a == "--report") o.report = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (auto it = valueOptions().find(a); it != valueOptions().end()) {
            // The whole argument is the lookup key, so a value has to follow as its own argument;
            // "--scene=level1" is reported as unknown.
            if (i + 1 >= args.size()) {
                out.error = a + " needs a value";
                return out;
            }
            // The ++i consumes the value, so the loop continues behind it. The value is taken
            // whatever it looks like: "--scene --headless" names a scene "--headless".
            if (std::string err = it->second(o, args[++i]); !err.empty()) {
                out.error = err;
                return out;
            }
        } else {
            out.error = "unknown option \"" + a + "\"";
            return out;
        }
    }
    return out;
}

// This list is written by hand, apart from the setter table and the flag tests, so an option added
// there needs its line here too.
const char* usageText() {
    return "usage: zephlume [options]\n"
           "  --headless               no window and no sound device; a virtual clock of 60 frames a second\n"
           "  --scene NAME             the first scene (default: the first of the build list)\n"
           "  --prefs FILE             the settings database (default: the user's data folder; :memory: keeps nothing)\n"
           "  --pref-int KEY=VALUE     store a whole number before the first scene loads\n"
           "  --pref-string KEY=VALUE  store a text before the first scene loads\n"
           "  --lang en|zh             the system language\n"
           "  --host desktop|sim       the host activity: desktop (default) has none, so adverts and videos fail;\n"
           "                           sim shows a simulated rewarded video and logs advert calls\n"
           "  --seed N                 the game's random source (headless runs default to a fixed seed)\n"
           "  --seconds S              stop after S seconds\n"
           "  --replay FILE            play timed input from FILE\n"
           "  --report                 print a JSON summary on stdout at exit\n"
           "  --dump FILE              write the scene tree as JSON at exit\n"
           "  --screenshot FILE        write the last frame as a PNG at exit\n"
           "  --edit FILE              open the level file FILE in the level editor\n"
           "  --level FILE             play the level file FILE (a level made in the editor)\n"
           "  --user-dir DIR           the folder the editor saves levels in (default: levels/ in the user's data folder)\n";
}
