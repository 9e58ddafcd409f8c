#include "engine/replay.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/camera.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace eng {

namespace {

using Kind = ReplayEvent::Kind;

struct VerbInfo {
    Kind kind;
    enum class Args { None, Point, Name, PointOrObject, Vector, Words } args;
};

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

bool parseNumber(const std::string& s, double& out) {
    std::istringstream in(s);
    in >> out;
    return !in.fail() && in.eof() && std::isfinite(out);
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Reads one non-empty line into `e`; returns an error text, empty when the line is good.
std::string parseLine(const std::vector<std::string>& w, ReplayEvent& e) {
    if (!parseNumber(w[0], e.time)) return "bad time \"" + w[0] + "\"";
    if (e.time < 0) return "negative time " + w[0];
    if (w.size() < 2) return "missing event after the time";
    auto it = verbs().find(w[1]);
    if (it == verbs().end()) return "unknown event \"" + w[1] + "\"";
    e.kind = it->second.kind;
    const std::size_t argc = w.size() - 2;
    using A = VerbInfo::Args;
    switch (it->second.args) {
        case A::None:
            if (argc != 0) return "\"" + w[1] + "\" takes no arguments";
            return {};
        case A::Name:
            if (argc != 1) return "\"" + w[1] + "\" takes one name";
            e.target = w[2];
            return {};
        case A::Words:  // key names may have spaces: "left shift"
            if (argc < 1) return "\"" + w[1] + "\" takes a key name";
            e.target = w[2];
            for (std::size_t i = 3; i < w.size(); ++i) e.target += " " + w[i];
            return {};
        case A::PointOrObject:
            if (argc == 1 && w[2].size() > 1 && w[2][0] == '@') {
                e.kind = Kind::PressObject;
                e.target = w[2].substr(1);
                return {};
            }
            [[fallthrough]];
        case A::Point: {
            double x = 0, y = 0;
            if (argc != 2 || !parseNumber(w[2], x) || !parseNumber(w[3], y))
                return "\"" + w[1] + "\" takes two numbers X Y";
            e.position = {static_cast<float>(x), static_cast<float>(y)};
            return {};
        }
        case A::Vector: {
            double x = 0, y = 0, z = 0;
            if (argc != 3 || !parseNumber(w[2], x) || !parseNumber(w[3], y) || !parseNumber(w[4], z))
                return "\"" + w[1] + "\" takes three numbers X Y Z";
            e.acceleration = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
            return {};
        }
    }
    return {};
}

Button* findButton(Runtime& rt, const std::string& nameOrPath) {
    Button* found = nullptr;
    if (nameOrPath.find('/') != std::string::npos) {
        if (GameObject* g = rt.findPath(nameOrPath)) found = g->getComponent<Button>();
        return found;
    }
    rt.forEachObject([&](GameObject& g) {
        if (!found && g.name() == nameOrPath) found = g.getComponent<Button>();
    });
    return found;
}

}  // namespace

ReplayParse parseReplay(const std::string& text) {
    ReplayParse out;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto w = words(line);
        if (w.empty()) continue;
        ReplayEvent e;
        e.line = number;
        if (std::string err = parseLine(w, e); !err.empty()) {
            out.events.clear();
            out.error = "line " + std::to_string(number) + ": " + err;
            return out;
        }
        out.events.push_back(e);
    }
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) { return a.time < b.time; });
    return out;
}

void ReplayPlayer::apply(Runtime& rt, double realTime) {
    // A small tolerance so that an event at 1.0 s is due on the frame that reaches 1.0 s
    // even when sixtieths add up to 0.99999.
    constexpr double kEpsilon = 1e-6;
    while (next_ < events_.size() && events_[next_].time <= realTime + kEpsilon) applyOne(rt, events_[next_++]);
}

void ReplayPlayer::applyOne(Runtime& rt, const ReplayEvent& e) {
    InputState& in = rt.input();
    using T = InputState::Queued::Type;
    switch (e.kind) {
        case Kind::Press: in.queuePointerDown(worldToScreen(e.position)); break;
        case Kind::PressObject: {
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
                b->click();
            }
            break;
        }
        case Kind::Key:  // a tap: down this frame, not held after it
            in.queueKey(e.target);
            in.queueKeyUp(e.target);
            break;
        case Kind::TouchBegin: in.queueTouch(T::TouchBegin, e.position); break;
        case Kind::TouchMove: in.queueTouch(T::TouchMove, e.position); break;
        case Kind::TouchEnd: in.queueTouch(T::TouchEnd, e.position); break;
        case Kind::TouchCancel: in.queueTouch(T::TouchCancel, in.pointerPosition()); break;
        case Kind::Accel: in.setAcceleration(e.acceleration); break;
        case Kind::KeyDown: in.queueKey(e.target); break;
        case Kind::KeyUp: in.queueKeyUp(e.target); break;
    }
}

}  // namespace eng
