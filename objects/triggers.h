#pragma once
// How a level ends and what can do harm: the goal (WinTrigger) and fail (FailTrigger)
// areas that the hero's "torso" enters, the area that stops a balloon's climb
// (StopTrigger), the protective cage (Safebox), the marker of dangerous objects (Harmer),
// the explosive item (Exlosive), the item removed by a press (TouchableItem) and the hero
// group's own watch (Hero).
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/physics.h"

class WinTrigger : public eng::Component {
public:
    void onTriggerEnter(eng::Collider& other) override;
};

namespace Brellora {

class FailTrigger : public eng::Component {
public:
    void onTriggerEnter(eng::Collider& other) override;
};

class StopTrigger : public eng::Component {
public:
    static constexpr double kRemoveAfterSec = 1.0;
    void onTriggerEnter(eng::Collider& other) override;
};

class Safebox : public eng::Component {
public:
    void onTriggerEnter(eng::Collider& other) override;
    void onTriggerExit(eng::Collider& other) override;
};

// Makes its object dangerous. The objects that can be harmed test for it.
class Harmer : public eng::Component {
public:
    float harmForce = 0;  // least relative speed (units/s) of a harmful collision; 0: any
    bool explodeAll = false;  // a collision with a paired balloon bursts the pair
    int harmtype = 0;     // what it does to a vent machine's core (0, 1 or 2)

    // Whether a collision at this relative velocity harms (exactly harmForce does).
    bool harmsAt(eng::Vec2 relativeVelocity) const { return relativeVelocity.length() >= harmForce; }
};

class Exlosive : public eng::Component {
public:
    static constexpr double kRemoveAfterSec = 0.3;
    void explode();
    void onCollisionEnter(const eng::Collision& collision) override;
    bool exploded() const { return isExplode; }

private:
    bool isExplode = false;
};

class TouchableItem : public eng::Component {
public:
    static constexpr double kRemoveAfterSec = 0.3;
    void onPointerDown(const eng::PointerInfo& p) override;
};

// On the hero group: a hero carried off the top of the screen (its torso above y = 11)
// while the level runs is lost. The goal is the only way to win, so a straight climb
// never skips a level's puzzle. A hero that reached the goal is caught there: his torso
// glides to the gate's centre and stays, the balloons above him, while the win panel comes.
// A hero whose torso is gone (an absorber took it) is lost too, and so is a hero left with
// no balloon at all (burst or taken) once he lies still: nothing can lift him any more.
class Hero : public eng::Component {
public:
    static constexpr float kLostAboveY = 11;
    static constexpr float kStillSpeed = 0.15f;  // units per second
    static constexpr double kStillSec = 1.0;
    static constexpr float kCatchRate = 6;      // per second: speed = rate × distance
    static constexpr float kCatchMaxSpeed = 5;  // units per second

    void start() override;
    void update() override;
    void fixedUpdate() override;
    // The torso reached the goal whose centre is at `gateCentre` (world).
    void arrive(eng::Vec2 gateCentre);
    bool caught() const { return isCaught; }

    // A balloon of the hero's that has not burst is still there.
    bool hasBalloonLeft() const;

private:
    bool strandedWithoutBalloons();

    eng::Ref<eng::GameObject> torso;
    bool hadTorso = false;
    bool hadBalloons = false;
    double stillFor = 0;  // seconds the balloonless torso has lain still
    bool isCaught = false;
    eng::Vec2 restAt;  // where the torso comes to rest
};

}  // namespace Brellora
