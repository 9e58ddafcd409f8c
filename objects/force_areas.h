#pragma once
// Placing a wind area: a child (SpriteRenderer: its world bounds are the area) of an object
// with a SpriteRenderer (its `flipX` mirrors the wind), with a ForceArea (`force`, and
// `crispStone`, the streak template, usually "windCrisp") and a ForceAreaDriver for its gusts.
//
// The wind area pushes every body inside its rectangle sideways, shielded or not, and shows
// wind streaks (WindCrisp) moving downwind. It is calm (`dir` 0) until something sets `dir` to
// 1 or -1 while the level runs; the ForceAreaDriver does that on a timer or on a press.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "engine/routine.h"
#include "engine/sprite.h"

namespace Brellora {

class ForceArea : public eng::Component {
public:
    static constexpr double kStreakIntervalSec = 0.05;

    int dir = 0;  // 0 calm, 1 or -1 blowing along +x or -x (before the parent's flip); not scene data
    std::string crispStone;  // the streak template, which carries a WindCrisp
    float force = 400;

    void start() override;
    void update() override;

    eng::Vec2 lowerLeft() const { return pt1; }
    eng::Vec2 upperRight() const { return pt2; }

private:
    eng::Routine createCrisps();
    // dir as it blows in the world: negated when the parent's sprite is flipped.
    int worldDir() const;

    eng::Bounds area;
    eng::Vec2 pt1;
    eng::Vec2 pt2;
};

// A wind streak: launched by its area, it moves 0.2 units a frame along its own x axis and is
// gone within a second.
class WindCrisp : public eng::Component {
public:
    static constexpr float kStepPerFrame = 0.2f;
    static constexpr double kMaxLifeSec = 1.0;

    void move(int dir);
    void update() override;

private:
    bool canMove = false;
    int dir = 1;
};

// Drives a wind area's `dir` during play, as the level wants it:
// - `timeline`: steps of {"dir": -1, 0 or 1, "seconds": how long}, played from the start
//   (after `startDelaySec`) and repeated while `loop` is set. A calm step is a lull.
// - `pressDirs`: a press on this object's collider moves to the next of these directions
//   (for example [1, 0]: press to blow, press again to calm it) and stops the timeline,
//   with a click and the Animator trigger "press" (when there is one).
// `area` is the ForceArea to drive (default: the first on this object or below it).
class ForceAreaDriver : public eng::Component {
public:
    struct Step {
        int dir = 0;
        float seconds = 1;
        void fromJson(const eng::Json& j, eng::FieldLoader& loader);
    };

    eng::Ref<ForceArea> area;
    std::vector<Step> timeline;
    bool loop = true;
    float startDelaySec = 0;
    std::vector<int> pressDirs;

    void start() override;
    void onPointerDown(const eng::PointerInfo& p) override;

private:
    eng::Routine playTimeline();
    void setDir(int dir);

    eng::RoutineId timelineRoutine = 0;
    std::size_t nextPress = 0;
};

}  // namespace Brellora
