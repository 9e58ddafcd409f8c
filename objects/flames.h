#pragma once
// Placing a flame: the template "FlameThrower" (a burner with the child "flame" and its child
// "eye"); rotate the root to aim, and set the child's SpriteRenderer "size" x for the length.
//
// A flame reaches from its object towards its child "eye" as far as its sprite is long at
// start, and ends at the first collider in the way. Whatever in the beam has a Rigidbody is
// sent "explode" every frame (a balloon bursts, a bee or shooter dies, an explosive goes off).
// Trigger areas stop the beam as solid things do.
#include "engine/audio.h"
#include "engine/component.h"
#include "engine/gameobject.h"

namespace Brellora {

class Flame : public eng::Component {
public:
    void start() override;
    void update() override;
    void onDestroy() override;

    // The beam's full length (world units) and its length now.
    float fullLength() const { return startBound; }
    float length() const;

private:
    eng::Vec2 beamDirection() const;

    float startScale = 1;
    float startBound = 0;
    eng::Ref<eng::GameObject> eye;  // its transform gives the beam's direction

    eng::Ref<eng::AudioSource> sound_;
};

}  // namespace Brellora
