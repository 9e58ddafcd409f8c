#include "objects/bullets.h"

#include "engine/types.h"

ENG_REGISTER_COMPONENT(Brellora::Bullet, "Bullet") {}
