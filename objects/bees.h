#pragma once
// Placing a bee: an object with a Rigidbody (gravityScale 0, some linearDamping), a
// ConstantForce, a CircleCollider, a SpriteRenderer "bee", an Animator ("fly", "die"), a
// Harmer and a Bee; the level needs a group "hero" whose first two children are its targets.
//
// A bee flies at the hero's balloons in a 40-step cycle: 21 physics steps towards one of the
// first two children of "hero" (the torso once a target is gone), then 19 towards random
// points of the level. It dies on "explode" or a hard hit by a harmer that is not a bee:
// it turns black, turns over and falls out of the level. Once it has fallen below the
// camera's view its body leaves the physics world: the object stays, still and unseen.
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/physics.h"

namespace Brellora {

class Bee : public eng::Component {
public:
    static constexpr float kThrust = 5;
    static constexpr int kCycleSteps = 40;
    static constexpr int kFirstRandomStep = 21;
    static constexpr int kRandomMin = -10, kRandomMax = 9;  // inclusive range of a random point
    // The animator's float that beats the wings while the bee lives.
    static constexpr const char* kWingsFloat = "fly";
    // How far below the bottom of the view a dead bee falls before it is laid to rest.
    static constexpr float kRestBelowView = 2;

    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const eng::Collision& collision) override;
    void onDestroy() override;

    bool dead() const { return isExplode; }
    int flightStep() const { return rndFly; }
    // Where the last physics step steered the bee.
    eng::Vec2 target() const { return target_; }

    // The message "explode": turns the bee over (again) and kills it.
    void explode();

private:
    eng::Vec2 targetPosition(std::size_t index) const;
    eng::Vec2 chooseTarget();
    void faceTorso();
    void steerTowards(eng::Vec2 goal);
    void restWhenOutOfView();
    void startBuzz();
    void stopBuzz();

    eng::Ref<eng::GameObject> hero;
    std::vector<eng::Ref<eng::GameObject>> balloons;
    eng::Ref<eng::GameObject> torso;
    int rndFly = 0;
    bool isExplode = false;

    eng::Vec2 target_;
    eng::Ref<eng::AudioSource> buzz_;
    std::string buzzKey_;  // the buzz's key among the playing effects
};

}  // namespace Brellora
