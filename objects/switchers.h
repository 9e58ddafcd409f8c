#pragma once
// Placing a switch: an object with a sprite, a collider for presses and a Switcher whose
// `controledItem` lists the objects to fire ("@rocketA", ...); an Animator trigger "fire"
// (optional) shows the lever thrown.
//
// A one-shot switch: the first press sends "fire" to every wired object, in order; later
// presses do nothing.
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"

namespace Brellora {

class Switcher : public eng::Component {
public:
    std::vector<eng::Ref<eng::GameObject>> controledItem;

    void onPointerDown(const eng::PointerInfo& p) override;
    bool used() const { return fired; }

private:
    bool fired = false;
};

}  // namespace Brellora
