#include "objects/rockets.h"

#include "engine/types.h"

ENG_REGISTER_COMPONENT(Brellora::Rocket, "Rocket") {}
