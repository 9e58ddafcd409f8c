#pragma once
// The swipe detector of level select: it follows the first touch (or, without a touch, the
// mouse held down), passes every drag step to the page strip of the `LevelMenu` on
// "Canvas" and, when the finger lifts, a release force from the swipe's length and speed.
#include <string>

#include "engine/component.h"
#include "engine/input.h"
#include "engine/math.h"

class LevelMenu;

enum class FlickType { Inertia = 0, MoveOne = 1 };

class SwipeHandler : public eng::Component {
public:
    bool handleSwipes = true;  // drag steps move the pages
    float maxForce = 15;       // bound of the release force
    // Carried by the scene; the detector does not read them.
    bool handleFlicks = true;
    float requiredForceForFlick = 7;
    FlickType flickType = FlickType::Inertia;
    bool lockToClosest = true;

    // A drag is in progress, or the last swipe's release value is still held.
    bool isSwiping() const { return SW || length != 0; }
    // The release value of the last swipe (0 until one ends; signed like its x).
    float releaseLength() const { return length; }

    void start() override;
    void update() override;
    // One step of the detector: the first touch in `phase` at `position` (screen pixels).
    void onTouch(eng::TouchPhase phase, eng::Vec2 position);

private:
    void began(eng::Vec2 p);
    void moved(eng::Vec2 p);
    void ended(eng::Vec2 p);
    void followMouse();
    LevelMenu* menu();

    eng::Vec2 finalPosition, startpos, endpos, oldpos;
    float length = 0;
    double startTime = 0;
    bool SW = false;
    bool touching_ = false;  // a touch (or press) began and has not ended
    eng::Ref<LevelMenu> levelMenu;
    bool warnedNoMenu_ = false;
};
