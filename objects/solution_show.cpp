/*
 * Plays a level's replay file through the input and ends by reloading the scene. `start` loads the
 * events and raises the shared `active` flag; `update` feeds them in by real time, moves the hand
 * and watches for an end. Every way out has to clear that flag, or the next level would still be
 * taken for a show.
 */
#include "objects/solution_show.h"

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/types.h"
#include "state/assist.h"
#include "state/game_data.h"
#include "state/levels.h"

ENG_REGISTER_COMPONENT(Brellora::SolutionShow, "SolutionShow") { t.message("stop", &Brellora::SolutionShow::stop); }

namespace Brellora {

void SolutionShow::start() {
    assist::Show& show = assist::show();
    show.requested = false;
    show.active = true;
    const int level = levels::current();
    const std::string name = "replays/level" + std::to_string(level);
    auto path = eng::resources::find(name, {".txt"});
    eng::ReplayParse parse;
    if (path) parse = eng::loadReplayFile(*path);
    if (!path || !parse.ok()) {
        eng::log::error("show me: level " + std::to_string(level) + " has no solution to show (" +
                        (path ? parse.error : name + ".txt not found") + "); the level plays as usual");
        show.active = false;
        eng::destroy(gameObject());
        return;
    }
    player_.emplace(std::move(parse.events));
    // `update` takes any change in `playerPresses` as the player stopping the show, so the
    // replay's own presses must not be counted there.
    player_->setScripted(true);
    hand_.build(*gameObject());
    startedAt_ = eng::Time::realtimeSinceStartup();
    playerPressesAtStart_ = eng::runtime().input().playerPresses();
    eng::runtime().setPlaySpeed(1.0);  // the solution plays at normal speed, whatever the assists
    eng::log::info("show me: level " + std::to_string(level) + " plays its solution");
}

void SolutionShow::update() {
    if (!player_) return;
    eng::Runtime& rt = eng::runtime();
    const double now = eng::Time::realtimeSinceStartup();
    if (rt.input().playerPresses() != playerPressesAtStart_) {
        stop();
        return;
    }
    player_->apply(rt, now - startedAt_);
    const eng::InputState& in = rt.input();
    // The hand stays hidden until the first press, then remains in view between presses as well.
    if (in.pointerHeld()) handShown_ = true;
    if (handShown_) hand_.show(eng::screenToWorld(in.pointerPosition()), in.pointerHeld(), 1.0f, eng::Time::unscaledDeltaTime());
    GameData& gd = GameData::getInstance();
    // A replay that neither wins nor fails ends 8 s after its last event: with that event at 12 s,
    // the end is noted after 20 s and the show stops 2 s later. Testing `endAt_` keeps the time
    // from being pushed back each frame.
    if (endAt_ < 0 && (gd.isWin || gd.isFail || (player_->finished() && now - startedAt_ > player_->lastEventTime() + 8)))
        endAt_ = now + kAfterEndSec;
    if (endAt_ >= 0 && now >= endAt_) stop();
}

void SolutionShow::stop() {
    // Makes a second call, or a "stop" after the show has ended, do nothing.
    if (!assist::show().active) return;
    // Cleared before the scene loads, so that the level starts as ordinary play.
    assist::show() = {};
    eng::log::info("show me: the solution ends; the level starts again");
    if (eng::GameObject* g = gameObject()) g->setActive(false);
    eng::runtime().loadScene(eng::runtime().activeSceneName());
}

void SolutionShow::onDestroy() {
    if (assist::show().active) assist::show() = {};
}

}  // namespace Brellora
