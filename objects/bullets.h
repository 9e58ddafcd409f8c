#pragma once
// The shot of a shooting enemy. For now only its presence counts: a balloon it touches
// bursts.
#include "engine/component.h"

namespace Brellora {

class Bullet : public eng::Component {};

}  // namespace Brellora
