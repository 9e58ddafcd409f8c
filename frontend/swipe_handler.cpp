#include "frontend/swipe_handler.h"

#include <algorithm>
#include <cmath>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/types.h"
#include "frontend/level_menu.h"

ENG_REGISTER_COMPONENT(SwipeHandler, "SwipeHandler") {
    t.field("handleSwipes", &SwipeHandler::handleSwipes);
    t.field("maxForce", &SwipeHandler::maxForce);
    t.field("handleFlicks", &SwipeHandler::handleFlicks);
    t.field("requiredForceForFlick", &SwipeHandler::requiredForceForFlick);
    t.field("flickType", &SwipeHandler::flickType);
    t.field("lockToClosest", &SwipeHandler::lockToClosest);
}

namespace {
constexpr float kDragGain = 0.2f;     // drag step: v = 0.2 L dt, the strip moves by -200 v
constexpr float kDragScale = -200.0f;
constexpr float kReleaseGain = 0.35f;  // release: 0.35 L dt over the swipe's duration
constexpr float kCancelForce = 15.0f;
}  // namespace

void SwipeHandler::start() {
    eng::GameObject* canvas = eng::runtime().find("Canvas", true);
    levelMenu = canvas ? canvas->getComponent<LevelMenu>() : nullptr;
}

LevelMenu* SwipeHandler::menu() {
    LevelMenu* m = levelMenu.get();
    if (!m && !warnedNoMenu_) {
        warnedNoMenu_ = true;
        eng::log::warn("SwipeHandler: no object \"Canvas\" with a LevelMenu; swipes page nothing");
    }
    return m;
}

void SwipeHandler::update() {
    if (eng::Input::touchCount() > 0) {
        const eng::Touch t = eng::Input::touch(0);
        onTouch(t.phase, t.position);
        return;
    }
    followMouse();
}

// Without a touch the mouse drags the pages: held down it is a finger on the glass.
void SwipeHandler::followMouse() {
    const eng::Vec2 p = eng::Input::mousePosition();
    if (eng::Input::mousePressed()) onTouch(eng::TouchPhase::Began, p);
    else if (eng::Input::mouseHeld() && touching_)
        onTouch(p == oldpos ? eng::TouchPhase::Stationary : eng::TouchPhase::Moved, p);
    if (eng::Input::mouseReleased() && touching_) onTouch(eng::TouchPhase::Ended, p);
}

void SwipeHandler::onTouch(eng::TouchPhase phase, eng::Vec2 position) {
    switch (phase) {
        case eng::TouchPhase::Began: began(position); break;
        case eng::TouchPhase::Moved: moved(position); break;
        case eng::TouchPhase::Stationary: SW = false; break;
        case eng::TouchPhase::Ended: ended(position); break;
        case eng::TouchPhase::Canceled:
            SW = false;
            touching_ = false;
            if (LevelMenu* m = menu()) m->swipePage(kCancelForce);
            break;
    }
}

void SwipeHandler::began(eng::Vec2 p) {
    startTime = eng::Time::unscaledTime();
    finalPosition = {};
    length = 0;
    SW = false;
    startpos = oldpos = p;
    touching_ = true;
}

void SwipeHandler::moved(eng::Vec2 p) {
    if (!touching_) began(p);
    SW = true;
    if (handleSwipes && p.x != oldpos.x) {
        const eng::Vec2 d = p - oldpos;
        float v = kDragGain * d.length() * static_cast<float>(eng::Time::unscaledDeltaTime());
        if (d.x >= 0) v = -v;
        if (LevelMenu* m = menu()) {
            m->move(v * kDragScale);
            m->debugtext(std::to_string(v));
        }
    }
    oldpos = p;
}

void SwipeHandler::ended(eng::Vec2 p) {
    // A touch that began and ended within one frame reaches us as an end alone.
    if (!touching_) began(p);
    touching_ = false;
    SW = false;
    endpos = p;
    finalPosition = endpos - startpos;
    length = kReleaseGain * finalPosition.length() * static_cast<float>(eng::Time::unscaledDeltaTime());
    if (finalPosition.x < 0) length = -length;
    const double elapsed = eng::Time::unscaledTime() - startTime;
    // A swipe with no duration (down and up in one frame) has no speed to divide by: a tap
    // releases with no force, a jump counts as the strongest flick.
    const float bound = std::isfinite(maxForce) ? std::fabs(maxForce) : 0.0f;
    float force = elapsed > 0 ? static_cast<float>(length / elapsed) : (length == 0 ? 0.0f : std::copysign(bound, length));
    force = std::clamp(force, -bound, bound);
    if (LevelMenu* m = menu()) m->swipePage(force);
}
