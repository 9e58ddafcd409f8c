/*
 * Accepts the callback and drops it, so it never runs.
 */
#include "engine/lost_display.h"

namespace eng {

void watchForLostDisplay(std::function<void()>) {}

}  // namespace eng
