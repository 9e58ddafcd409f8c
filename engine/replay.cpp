/*
 * Turns replay text into a list of events in time order and feeds them to the runtime's input as
 * they fall due. Each line is split into words, its verb is looked up to learn which arguments
 * follow, and its numbers and key names are checked; one bad line refuses the whole text. The
 * player keeps an index into the sorted list that only moves forward, so an event is applied once,
 * and a time that goes backwards applies nothing. Pointer, touch and key events are queued, while
 * clicks go straight to the button and the acceleration is set directly.
 */
#include "engine/replay.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <iomanip>
#include <map>
#include <sstream>

#include "engine/camera.h"
#include "engine/files.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace eng {

namespace {

using Kind = ReplayEvent::Kind;

// What a verb turns into and which branch of parseLine reads its arguments. Name takes exactly one
// word, Words joins all that follow.
struct VerbInfo {
    Kind kind;
    enum class Args { None, Point, Name, PointOrObject, Vector, Words } args;
};

// Press has no row of its own for pressing an object: parseLine changes the kind when the argument
// starts with '@'. A new verb needs a row here and a case in applyOne.
const std::map<std::string, VerbInfo>& verbs() {
    using A = VerbInfo::Args;
    static const std::map<std::string, VerbInfo> table{
        {"press", {Kind::Press, A::PointOrObject}},
        {"drag", {Kind::Drag, A::Point}},
        {"release", {Kind::Release, A::None}},
        {"click", {Kind::Click, A::Name}},
        {"key", {Kind::Key, A::Name}},
        {"touch-begin", {Kind::TouchBegin, A::Point}},
        {"touch-move", {Kind::TouchMove, A::Point}},
        {"touch-end", {Kind::TouchEnd, A::Point}},
        {"touch-cancel", {Kind::TouchCancel, A::None}},
        {"accel", {Kind::Accel, A::Vector}},
        {"key-down", {Kind::KeyDown, A::Words}},
        {"key-up", {Kind::KeyUp, A::Words}},
    };
    return table;
}

// The whole word must be a finite number: "1.5" passes, while "1.5s" stops before the end of the
// stream and is refused, as is an empty word.
bool parseNumber(const std::string& s, double& out) {
    std::istringstream in(s);
    in >> out;
    return !in.fail() && in.eof() && std::isfinite(out);
}

std::string numberText(double v) {
    std::ostringstream out;
    // The default six digits would print the coordinate bound as 1e+06; with fifteen it reads
    // 1000000.
    out << std::setprecision(15) << v;
    return out.str();
}

// A key the window can report is named as SDL names it, in any case ("escape", "left
// shift"); it is kept in lower case, as the window reports it. An error text otherwise.
std::string checkKeyName(std::string& name) {
    if (SDL_GetKeyFromName(name.c_str()) == SDLK_UNKNOWN) return "unknown key \"" + name + "\"";
    // The unsigned char parameter matters: tolower is undefined for negative char values, which
    // bytes above 127 can be.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return {};
}

// A key tap with the modifiers held around it: "s", "ctrl+s", "ctrl+shift+z" (ctrl, shift
// and alt, in that order, pressed as their left-hand keys).
struct KeyCombo {
    std::vector<std::string> modifiers;  // key names: "left ctrl"
    std::string key;
};

// Tries each prefix once, in table order, on what is left of the text. "ctrl+shift+z" gives left
// ctrl, left shift and "z"; "shift+ctrl+z" leaves the key "ctrl+z", which checkKeyName then
// refuses as unknown.
KeyCombo splitKeyCombo(const std::string& text) {
    static const std::pair<const char*, const char*> kModifiers[] = {
        {"ctrl+", "left ctrl"}, {"shift+", "left shift"}, {"alt+", "left alt"}};
    KeyCombo combo{{}, text};
    for (auto [prefix, held] : kModifiers) {
        std::string p = prefix;
        // The key must be longer than the prefix, so something is always left to press: "ctrl++"
        // is ctrl with "+", and a bare "ctrl+" is not split.
        if (combo.key.size() > p.size() && combo.key.compare(0, p.size(), p) == 0) {
            combo.modifiers.push_back(held);
            combo.key = combo.key.substr(p.size());
        }
    }
    return combo;
}

std::string checkKeyCombo(std::string& text) {
    KeyCombo combo = splitKeyCombo(text);
    if (std::string err = checkKeyName(combo.key); !err.empty()) return err;
    // Lower-casing keeps the length, so the prefixes are what precedes the last key.size()
    // characters: "ctrl+S" becomes "ctrl+s", and applyOne can split it again.
    text = text.substr(0, text.size() - combo.key.size()) + combo.key;
    return {};
}

// Past the bound a number is no place on the screen or in a level, and as a float it
// would turn what it moves into NaN. An error text naming it, else empty.
std::string checkRange(std::initializer_list<double> values, const char* what) {
    for (double v : values)
        if (std::abs(v) > kMaxReplayCoordinate)
            return std::string(what) + " " + numberText(v) + " is out of range (at most " +
                   numberText(kMaxReplayCoordinate) + " either way)";
    return {};
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Reads one non-empty line into `e`; returns an error text, empty when the line is good.
std::string parseLine(const std::vector<std::string>& w, ReplayEvent& e) {
    // The caller passes at least one word, so w[0] exists.
    if (!parseNumber(w[0], e.time)) return "bad time \"" + w[0] + "\"";
    if (e.time < 0) return "negative time " + w[0];
    if (e.time > kMaxReplaySeconds)
        return "time " + w[0] + " is past the longest replay (" + numberText(kMaxReplaySeconds) + " s)";
    if (w.size() < 2) return "missing event after the time";
    auto it = verbs().find(w[1]);
    if (it == verbs().end()) return "unknown event \"" + w[1] + "\"";
    e.kind = it->second.kind;
    // Unsigned, so the size check above has to come first or a lone time would wrap to a huge
    // count.
    const std::size_t argc = w.size() - 2;
    using A = VerbInfo::Args;
    switch (it->second.args) {
        case A::None:
            if (argc != 0) return "\"" + w[1] + "\" takes no arguments";
            return {};
        case A::Name:
            if (argc != 1) return "\"" + w[1] + "\" takes one name";
            e.target = w[2];
            return e.kind == Kind::Key ? checkKeyCombo(e.target) : std::string();
        case A::Words:  // key names may have spaces: "left shift"
            if (argc < 1) return "\"" + w[1] + "\" takes a key name";
            e.target = w[2];
            for (std::size_t i = 3; i < w.size(); ++i) e.target += " " + w[i];
            return checkKeyName(e.target);
        case A::PointOrObject:
            // A bare "@" names nothing; it falls through and is refused for lacking two numbers.
            if (argc == 1 && w[2].size() > 1 && w[2][0] == '@') {
                e.kind = Kind::PressObject;
                e.target = w[2].substr(1);
                return {};
            }
            [[fallthrough]];
        case A::Point: {
            double x = 0, y = 0;
            // The count is tested first so that w[3] is read only when it exists.
            if (argc != 2 || !parseNumber(w[2], x) || !parseNumber(w[3], y))
                return "\"" + w[1] + "\" takes two numbers X Y";
            if (std::string err = checkRange({x, y}, "coordinate"); !err.empty()) return err;
            e.position = {static_cast<float>(x), static_cast<float>(y)};
            return {};
        }
        case A::Vector: {
            double x = 0, y = 0, z = 0;
            if (argc != 3 || !parseNumber(w[2], x) || !parseNumber(w[3], y) || !parseNumber(w[4], z))
                return "\"" + w[1] + "\" takes three numbers X Y Z";
            if (std::string err = checkRange({x, y, z}, "acceleration"); !err.empty()) return err;
            e.acceleration = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
            return {};
        }
    }
    return {};
}

// A name with a slash is taken as a path to one object; anything else is matched against object
// names across the scene.
Button* findButton(Runtime& rt, const std::string& nameOrPath) {
    Button* found = nullptr;
    if (nameOrPath.find('/') != std::string::npos) {
        if (GameObject* g = rt.findPath(nameOrPath)) found = g->getComponent<Button>();
        return found;
    }
    rt.forEachObject([&](GameObject& g) {
        // The walk cannot be stopped early, so the first match is kept by testing found. An object
        // of that name without a Button leaves it null, and the search goes on to the next one.
        if (!found && g.name() == nameOrPath) found = g.getComponent<Button>();
    });
    return found;
}

}  // namespace

ReplayParse parseReplay(const std::string& text) {
    ReplayParse out;
    std::istringstream in(text);
    std::string line;
    // Counting in the loop header includes blank and comment lines, so the number matches the one
    // an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        // A '#' anywhere starts a comment, so no name can contain one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto w = words(line);
        if (w.empty()) continue;
        ReplayEvent e;
        e.line = number;
        if (std::string err = parseLine(w, e); !err.empty()) {
            // Nothing read before the bad line is kept, so a refused replay can't be played in
            // part.
            out.events.clear();
            out.error = "line " + std::to_string(number) + ": " + err;
            return out;
        }
        out.events.push_back(e);
    }
    // Lines may stand in any order in the file, but apply stops at the first event not yet due and
    // so needs ascending times. Stability keeps a press before a release written after it at the
    // same time.
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) { return a.time < b.time; });
    return out;
}

ReplayParse loadReplayFile(const std::string& path) {
    files::ReadResult file = files::read(path, kMaxReplayBytes);
    if (file.problem == files::Problem::Folder) {
        ReplayParse out;
        out.error = "is a folder, not a replay file";
        return out;
    }
    if (!file.ok()) {
        ReplayParse out;
        out.error = file.problem == files::Problem::Missing ? "cannot be read" : file.error();
        return out;
    }
    return parseReplay(file.bytes);
}

void ReplayPlayer::apply(Runtime& rt, double realTime) {
    // A small tolerance so that an event at 1.0 s is due on the frame that reaches 1.0 s
    // even when sixtieths add up to 0.99999.
    constexpr double kEpsilon = 1e-6;
    // The mark covers only what this call queues; it is cleared below so that input arriving later
    // is not taken for the replay's.
    rt.input().setScripting(scripted_);
    while (next_ < events_.size() && events_[next_].time <= realTime + kEpsilon) applyOne(rt, events_[next_++]);
    rt.input().setScripting(false);
}

// Press and drag positions are in world units and are converted to screen pixels only when due;
// touch positions are already in pixels and pass unchanged.
void ReplayPlayer::applyOne(Runtime& rt, const ReplayEvent& e) {
    InputState& in = rt.input();
    using T = InputState::Queued::Type;
    switch (e.kind) {
        case Kind::Press: in.queuePointerDown(worldToScreen(e.position)); break;
        case Kind::PressObject: {
            // The target is tried as a path, then as a plain name. Its position is read now, so an
            // object that has moved since the start is pressed where it currently is.
            GameObject* g = rt.findPath(e.target);
            if (!g) g = rt.find(e.target);
            if (!g) {
                log::warn("replay line " + std::to_string(e.line) + ": no active object \"" + e.target + "\" to press");
                break;
            }
            in.queuePointerDown(worldToScreen(g->transform().position()));
            break;
        }
        case Kind::Drag: in.queuePointerMove(worldToScreen(e.position)); break;
        case Kind::Release: in.queuePointerUp(); break;
        case Kind::Click: {
            Button* b = findButton(rt, e.target);
            if (!b) {
                log::warn("replay line " + std::to_string(e.line) + ": no active button \"" + e.target + "\" to click");
            } else if (!b->interactable || !b->isActiveAndEnabled()) {
                log::warn("replay line " + std::to_string(e.line) + ": button \"" + e.target + "\" is not interactable");
            } else {
                // No pointer event is queued for a click, so the checks above stand in for those a
                // real press would meet.
                b->click();
            }
            break;
        }
        case Kind::Key: {  // a tap: down this frame, not held after it, its modifiers around it
            KeyCombo combo = splitKeyCombo(e.target);
            // "ctrl+z" queues left ctrl down, z down, z up, left ctrl up; the modifier has to go
            // down first to be held when the key arrives.
            for (auto& m : combo.modifiers) in.queueKey(m);
            in.queueKey(combo.key);
            in.queueKeyUp(combo.key);
            for (auto& m : combo.modifiers) in.queueKeyUp(m);
            break;
        }
        case Kind::TouchBegin: in.queueTouch(T::TouchBegin, e.position); break;
        case Kind::TouchMove: in.queueTouch(T::TouchMove, e.position); break;
        case Kind::TouchEnd: in.queueTouch(T::TouchEnd, e.position); break;
        // The verb carries no point, so the pointer's present position is used.
        case Kind::TouchCancel: in.queueTouch(T::TouchCancel, in.pointerPosition()); break;
        case Kind::Accel: in.setAcceleration(e.acceleration); break;
        case Kind::KeyDown: in.queueKey(e.target); break;
        case Kind::KeyUp: in.queueKeyUp(e.target); break;
    }
}

}  // namespace eng
