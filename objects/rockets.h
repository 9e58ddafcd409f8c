#pragma once
// The rocket that a switch fires. For now only its presence counts: a paired balloon is
// not burst by a rocket's collision unless the rocket's harmer bursts the whole pair.
#include "engine/component.h"

namespace Brellora {

class Rocket : public eng::Component {};

}  // namespace Brellora
