#include "publisher/zr_click.h"

#include "level/panel_tools.h"
#include "state/music_script.h"

namespace zr {

void playClick() {
    musicScript::ensurePlayer();
    panel::playSfx("click");
}

}  // namespace zr
