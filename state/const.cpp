/*
 * Registers Const under its name, with no fields or messages.
 */
#include "state/const.h"

#include "engine/types.h"

ENG_REGISTER_COMPONENT(Const, "Const") {}
