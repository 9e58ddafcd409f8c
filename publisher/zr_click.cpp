/*
 * Makes sure there is an audio player before asking for the "click" sound.
 */
#include "publisher/zr_click.h"

#include "panels/panel_tools.h"
#include "state/music_script.h"

namespace zr {

void playClick() {
    musicScript::ensurePlayer();
    panel::playSfx("click");
}

}  // namespace zr
