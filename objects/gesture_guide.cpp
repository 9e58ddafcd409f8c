// Sections: registration and kinds; start-up; the gesture; every frame; the fan's wind.
#include "objects/gesture_guide.h"

#include "state/assist.h"

#include <algorithm>
#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/settings.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/types.h"
#include "objects/drag_bars.h"
#include "objects/fan_switch.h"
#include "objects/switchers.h"
#include "objects/triggers.h"
#include "objects/valves.h"
#include "state/game_data.h"

ENG_REGISTER_COMPONENT(Brellora::GestureGuide, "GestureGuide") { t.field("target", &Brellora::GestureGuide::target); }

namespace Brellora {

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kMovedUnits = 0.05f;     // a drag bar moved this far has been used
constexpr float kTurnedDegrees = 2.0f;   // a valve handle turned this far has been used
constexpr double kStepBackSec = 0.25;    // the hand fades out of the finger's way this fast
constexpr float kFanSwingUnits = 0.9f;   // how far the hand moves the fan switch aside
constexpr double kStreakSec = 0.6;       // one streak's flight
constexpr float kStreakLength = 2.6f;    // world units the wind is shown along
const eng::Vec2 kApproach{0.9f, -1.1f};  // the hand comes in from the lower right
const eng::Color kBlowColour{0.3f, 0.62f, 1.0f, 1.0f};
const eng::Color kSuckColour{1.0f, 0.62f, 0.2f, 1.0f};

float smooth(float u) { return u * u * (3 - 2 * u); }
}  // namespace

// ---------------- registration and kinds ----------------

std::string GestureGuide::kindName(GestureKind k) {
    switch (k) {
        case GestureKind::FanSwitch: return "fanSwitch";
        case GestureKind::DragBar: return "dragBar";
        case GestureKind::Valve: return "valve";
        case GestureKind::Switch: return "switch";
        case GestureKind::Item: return "item";
        case GestureKind::None: break;
    }
    return "";
}

bool GestureGuide::kindUsed(GestureKind k) { return k != GestureKind::None && eng::prefs().getInt(storedKey(k), 0) != 0; }

GestureKind GestureGuide::kindOf(const eng::GameObject& g) {
    if (g.getComponent<FanSwitch>()) return GestureKind::FanSwitch;
    if (g.getComponent<DragBar>()) return GestureKind::DragBar;
    if (g.getComponent<Valve>()) return GestureKind::Valve;
    if (g.getComponent<Switcher>()) return GestureKind::Switch;
    if (g.getComponent<TouchableItem>()) return GestureKind::Item;
    return GestureKind::None;
}

// ---------------- start-up ----------------

void GestureGuide::start() {
    eng::GameObject* control = target.get();
    if (!control) {
        eng::log::error("GestureGuide \"" + gameObject()->path() + "\": no target control; it shows nothing");
        setEnabled(false);
        return;
    }
    kind_ = kindOf(*control);
    if (kind_ == GestureKind::None) {
        eng::log::error("GestureGuide \"" + gameObject()->path() + "\": \"" + control->path() +
                        "\" is no fan switch, drag bar, valve, switch or pressable item; it shows nothing");
        setEnabled(false);
        return;
    }
    if (kindUsed(kind_)) {
        setEnabled(false);
        return;
    }
    watchControls();
    layOutGesture();
    hand_.build(*gameObject());
}

// Every control of the guide's kind in the level counts: the player may learn on another one.
void GestureGuide::watchControls() {
    auto add = [&](eng::Component* c) {
        eng::GameObject* g = c->gameObject();
        watched_.push_back({eng::Ref<eng::GameObject>(g), g->transform().position(), g->transform().rotation()});
    };
    switch (kind_) {
        case GestureKind::FanSwitch: for (auto* c : eng::findObjectsOfType<FanSwitch>()) add(c); break;
        case GestureKind::DragBar: for (auto* c : eng::findObjectsOfType<DragBar>()) add(c); break;
        case GestureKind::Valve: for (auto* c : eng::findObjectsOfType<Valve>()) add(c); break;
        case GestureKind::Switch: for (auto* c : eng::findObjectsOfType<Switcher>()) add(c); break;
        case GestureKind::Item: for (auto* c : eng::findObjectsOfType<TouchableItem>()) add(c); break;
        case GestureKind::None: break;
    }
}

bool GestureGuide::controlUsed() const {
    for (const Watched& w : watched_) {
        eng::GameObject* g = w.object.get();
        switch (kind_) {
            case GestureKind::FanSwitch:
                if (g && g->getComponent<FanSwitch>() && g->getComponent<FanSwitch>()->switchDir() != 0) return true;
                break;
            case GestureKind::DragBar:
                if (g && eng::distance(g->transform().position(), w.position) >= kMovedUnits) return true;
                break;
            case GestureKind::Valve:
                if (g && std::fabs(std::remainder(g->transform().rotation() - w.rotation, 360.0f)) >= kTurnedDegrees) return true;
                break;
            case GestureKind::Switch:
                if (g && g->getComponent<Switcher>() && g->getComponent<Switcher>()->used()) return true;
                break;
            case GestureKind::Item:
                // Pressed items go (at once or a moment later).
                if (!g || g->removalPending()) return true;
                break;
            case GestureKind::None: break;
        }
    }
    return false;
}

// ---------------- the gesture ----------------

void GestureGuide::key(double afterSec, eng::Vec2 tip, bool pressed, float alpha, int wind) {
    const double t = (keys_.empty() ? 0.0 : keys_.back().t) + afterSec;
    keys_.push_back({t, Pose{tip, pressed, alpha, wind}});
}

void GestureGuide::layOutGesture() {
    keys_.clear();
    switch (kind_) {
        case GestureKind::FanSwitch: layOutFan(); break;
        case GestureKind::DragBar: {
            const auto* bar = target->getComponent<DragBar>();
            const eng::Vec2 c = target->transform().position();
            // Towards the side with more travel, at most two units.
            const bool up = bar->offsetMax >= -bar->offSetMin;
            const float travel = std::clamp(up ? bar->offsetMax : -bar->offSetMin, 0.8f, 2.0f) * (up ? 1.0f : -1.0f);
            const eng::Vec2 axis = bar->lockY ? eng::Vec2{1, 0} : eng::Vec2{0, 1};
            layOutDrag(c, c + axis * travel);
            break;
        }
        case GestureKind::Valve: layOutTurn(); break;
        case GestureKind::Switch:
        case GestureKind::Item: layOutTap(); break;
        case GestureKind::None: break;
    }
}

void GestureGuide::layOutTap() {
    const eng::Vec2 c = target->transform().position();
    key(0, c + kApproach, false, 0);
    key(0.5, c, false, 1);
    key(0.15, c, true, 1);
    key(0.35, c, true, 1);
    key(0.15, c, false, 1);
    key(0.45, c + kApproach * 0.4f, false, 0);
    key(0.9, c + kApproach, false, 0);
}

void GestureGuide::layOutDrag(eng::Vec2 from, eng::Vec2 to) {
    key(0, from + kApproach, false, 0);
    key(0.5, from, false, 1);
    key(0.15, from, true, 1);
    key(0.15, from, true, 1);
    key(1.0, to, true, 1);
    key(0.35, to, true, 1);
    key(0.15, to, false, 1);
    key(0.4, to + kApproach * 0.4f, false, 0);
    key(0.7, from + kApproach, false, 0);
}

// Round the handle's rim, in the turn that moves its bar away from where it starts (the
// side with more travel): clockwise raises the bar's coordinate or angle unless `reverse`.
void GestureGuide::layOutTurn() {
    const auto* valve = target->getComponent<Valve>();
    const eng::Vec2 c = target->transform().position();
    float radius = 0.7f;
    if (auto* sprite = target->getComponent<eng::SpriteRenderer>()) radius = std::max(0.4f, eng::worldBounds(*sprite).extents().x * 0.7f);
    const bool raise = valve->offsetMax >= -valve->offsetMin;
    const float sign = (raise != valve->reverse) ? -1.0f : 1.0f;  // -1: clockwise
    const eng::Vec2 first = c + eng::Vec2{0, radius};
    key(0, first + kApproach, false, 0);
    key(0.5, first, false, 1);
    key(0.15, first, true, 1);
    constexpr int kSteps = 20;  // a turn and a quarter, in short arcs
    for (int i = 1; i <= kSteps; ++i) {
        const float a = kPi / 2 + sign * 2.5f * kPi * static_cast<float>(i) / kSteps;
        key(0.1, c + eng::Vec2{std::cos(a), std::sin(a)} * radius, true, 1);
    }
    const eng::Vec2 last = keys_.back().pose.tip;
    key(0.15, last, false, 1);
    key(0.4, last + kApproach * 0.4f, false, 0);
    key(0.7, first + kApproach, false, 0);
}

// Press the switch, hold it to the side that blows (the side the fan faces), then to the
// side that sucks, and let go.
void GestureGuide::layOutFan() {
    const auto* fan = target->getComponent<FanSwitch>();
    const eng::Vec2 c = target->transform().position();
    facing_ = static_cast<float>(-fan->flipSign());
    mouth_ = c;
    if (eng::GameObject* body = target->parent()) {
        mouth_ = body->transform().position();
        if (eng::Transform* marker = body->transform().find("forceRay")) mouth_ = marker->position();
    }
    const eng::Vec2 blow = c + eng::Vec2{facing_ * kFanSwingUnits, 0};
    const eng::Vec2 suck = c - eng::Vec2{facing_ * kFanSwingUnits, 0};
    key(0, c + kApproach, false, 0);
    key(0.5, c, false, 1);
    key(0.15, c, true, 1);
    key(0.35, blow, true, 1, 1);
    key(1.2, blow, true, 1, 1);
    key(0.5, suck, true, 1, -1);
    key(1.2, suck, true, 1, -1);
    key(0.35, c, true, 1);
    key(0.15, c, false, 1);
    key(0.4, c + kApproach * 0.4f, false, 0);
    key(0.8, c + kApproach, false, 0);
}

double GestureGuide::loopSeconds() const { return keys_.empty() ? 0.0 : keys_.back().t; }

GestureGuide::Pose GestureGuide::poseAt(double t) const {
    if (keys_.empty()) return {};
    const double loop = loopSeconds();
    if (loop > 0) t = std::fmod(std::max(0.0, t), loop);
    for (std::size_t i = 1; i < keys_.size(); ++i) {
        const Key& a = keys_[i - 1];
        const Key& b = keys_[i];
        if (t > b.t) continue;
        const float u = b.t > a.t ? smooth(static_cast<float>((t - a.t) / (b.t - a.t))) : 1.0f;
        Pose p = a.pose;
        p.tip = eng::lerp(a.pose.tip, b.pose.tip, u);
        p.alpha = eng::lerp(a.pose.alpha, b.pose.alpha, u);
        // The press and the wind hold until the next key begins them, not before.
        p.pressed = (a.pose.pressed && b.pose.pressed) || (u >= 1 && b.pose.pressed);
        p.wind = b.pose.wind == a.pose.wind ? a.pose.wind : (u > 0.5f ? b.pose.wind : a.pose.wind);
        return p;
    }
    return keys_.back().pose;
}

// ---------------- every frame ----------------

void GestureGuide::update() {
    if (kind_ == GestureKind::None || !hand_.built()) return;
    if (assist::show().active) {  // the solution's own hand shows the way, and its use is not the player's
        hand_.hide();
        drawWind(0, 0);
        return;
    }
    if (controlUsed()) {
        finish(true);
        return;
    }
    const GameData& gd = GameData::getInstance();
    if (gd.isWin || gd.isFail) {
        finish(false);
        return;
    }
    const double dt = eng::Time::deltaTime();
    clock_ += dt;
    if (clock_ < kStartDelaySec) return;
    // Out of the way while the player's finger is down, back when it lifts.
    const float towards = eng::Input::mouseHeld() ? 0.0f : 1.0f;
    const float step = static_cast<float>(dt / kStepBackSec);
    stepBack_ = towards > stepBack_ ? std::min(towards, stepBack_ + step) : std::max(towards, stepBack_ - step);
    const Pose p = poseAt(clock_ - kStartDelaySec);
    hand_.show(p.tip, p.pressed, p.alpha * stepBack_, dt);
    drawWind(stepBack_ > 0 ? p.wind : 0, dt);
}

void GestureGuide::finish(bool used) {
    if (used) {
        eng::prefs().setInt(storedKey(kind_), 1);
        eng::log::info("guide: the " + kindName(kind_) + " has been used; its guide shows no more");
    }
    hand_.hide();
    drawWind(0, 0);
    setEnabled(false);
}

// ---------------- the fan's wind ----------------

// Streaks leave the fan's mouth while the hand holds the switch to the blowing side and
// stream into it while it holds the sucking side.
void GestureGuide::buildWind() {
    auto sprite = [&](const char* name, const char* image, eng::Vec2 size) {
        eng::GameObject* g = eng::runtime().createObject(name, &gameObject()->transform());
        auto* r = g->addComponent<eng::SpriteRenderer>();
        r->sprite = image;
        r->size = size;
        r->sortingOrder = GhostHandView::kSortingOrder;
        g->setActive(false);
        return g;
    };
    for (int i = 0; i < kStreaks; ++i) streaks_.emplace_back(sprite("windStreak", "wind_streak", {1.8f, 0.32f}));
    arrow_ = sprite("windArrow", "guide_arrow", {2.0f, 1.25f});
}

void GestureGuide::drawWind(int wind, double dt) {
    if (kind_ != GestureKind::FanSwitch) return;
    if (streaks_.empty()) {
        if (wind == 0) return;
        buildWind();
    }
    // The arrow points out of the fan while it blows and into it while it sucks.
    if (eng::GameObject* arrow = arrow_.get()) {
        arrow->setActive(wind != 0);
        if (wind != 0) {
            const float heading = facing_ * static_cast<float>(wind);
            const float pulse = 1.0f + 0.08f * std::sin(static_cast<float>(windClock_) * 9.0f);
            arrow->transform().setPosition(mouth_ + eng::Vec2{facing_ * (0.9f + kStreakLength / 2), 0});
            arrow->transform().setLocalScale({heading * pulse, pulse});
            auto* r = arrow->getComponent<eng::SpriteRenderer>();
            r->tint = wind > 0 ? kBlowColour : kSuckColour;
        }
    }
    windClock_ = wind == 0 ? 0 : windClock_ + dt;
    for (int i = 0; i < kStreaks; ++i) {
        eng::GameObject* g = streaks_[static_cast<std::size_t>(i)].get();
        if (!g) continue;
        g->setActive(wind != 0);
        if (wind == 0) continue;
        const double phase = std::fmod(windClock_ / kStreakSec + static_cast<double>(i) / kStreaks, 1.0);
        const float u = static_cast<float>(wind > 0 ? phase : 1.0 - phase);  // 0 at the mouth
        const float lane = (static_cast<float>(i) - (kStreaks - 1) / 2.0f) * 0.5f;
        g->transform().setPosition(mouth_ + eng::Vec2{facing_ * (0.5f + u * kStreakLength), lane});
        // The streak's bright end leads the way it moves.
        const float heading = facing_ * static_cast<float>(wind);
        g->transform().setLocalScale({heading, 1});
        // Blowing air is blue, sucked air warm, so the two sides read apart even at a glance.
        auto* r = g->getComponent<eng::SpriteRenderer>();
        r->tint = wind > 0 ? kBlowColour : kSuckColour;
        r->tint.a = std::sin(static_cast<float>(phase) * kPi);
    }
}

}  // namespace Brellora
