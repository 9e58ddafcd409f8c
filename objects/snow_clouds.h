#pragma once
// Placing a snow cloud: an object with a SpriteRenderer and a Cloud. It snows from the start:
// flakes from the template "snowcrisp" fall from a band of the cloud's width.
//
// A cloud drops twenty-five snowflakes a second across the middle of its width (the sprite's
// own width over 2.4 each side); each flake is a small physical body given one push down that
// knocks into what it falls on and vanishes (SnowCrisp), or melts after a second.
#include "engine/component.h"
#include "engine/gameobject.h"
#include "engine/physics.h"
#include "engine/routine.h"
#include "engine/sprite.h"

namespace Brellora {

class Cloud : public eng::Component {
public:
    static constexpr double kFlakeIntervalSec = 0.04;
    static constexpr float kBandDivisor = 2.4f;
    static constexpr eng::Vec2 kFlakePush{0, -1};
    static constexpr double kFlakeLifeSec = 1.0;
    static constexpr eng::Vec2 kModelParking{-10000, 0};

    void start() override;
    eng::GameObject* model() const { return snowCrisp.get(); }

private:
    eng::Routine createCrisp();

    eng::Ref<eng::GameObject> snowCrisp;  // the parked model flake
    eng::Ref<eng::SpriteRenderer> cloudSp;
};

// A snowflake: gone the moment it hits something.
class SnowCrisp : public eng::Component {
public:
    void onCollisionEnter(const eng::Collision& collision) override;
};

}  // namespace Brellora
