#pragma once
// Placing an absorber: the template "Absorber" (a BoxCollider trigger with a spinning
// vortex); its box grown by 1 unit each side is where it pulls bodies from, so keep what it
// must spare beside it, under the same parent. The level needs the group "hero".
//
// Every frame it pulls in each body (an object with a Rigidbody) overlapping its area, unless
// the body is its sibling: mass 0.1, a straight glide to its centre at 10 units a second, gone
// 0.2 s later; a body drawn in lets go of the joints that hold it (a balloon's rope). A hero
// part touching its trigger bursts the hero's balloons and takes the whole hero. It does not report the level lost: the hero's own watch (Hero) does.
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/physics.h"

namespace Brellora {

class Absorber : public eng::Component {
public:
    static constexpr float kReachBeyondBox = 1;
    static constexpr float kPullSpeed = 10;  // units per second
    static constexpr float kSwallowedMass = 0.1f;
    static constexpr double kRemoveAfterSec = 0.2;

    void start() override;
    void update() override;
    void onTriggerEnter(eng::Collider& other) override;

    // Opposite corners (world) of the area it pulls from.
    eng::Vec2 areaCorner1() const { return pt1; }
    eng::Vec2 areaCorner2() const { return pt2; }

private:
    void swallow(eng::GameObject& g);
    void swallowHero(eng::GameObject& group);
    bool isSibling(const eng::GameObject& g) const;
    bool alreadySwallowed(const eng::GameObject& g) const;
    static void letGo(eng::Rigidbody& body);

    eng::Ref<eng::GameObject> hero;
    eng::Vec2 pt1, pt2;

    std::vector<eng::Ref<eng::GameObject>> swallowed_;  // each is pulled in and removed once
    long long lastGulpFrame_ = -1;
};

}  // namespace Brellora
