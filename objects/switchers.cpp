#include "objects/switchers.h"

#include "engine/animator.h"
#include "engine/types.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::Switcher, "Switcher") { t.field("controledItem", &Brellora::Switcher::controledItem); }

namespace Brellora {

void Switcher::onPointerDown(const eng::PointerInfo& /*p*/) {
    if (fired) return;
    fired = true;
    // The lever answers the finger at once, with the click of the game's buttons.
    if (auto* animator = getComponent<eng::Animator>()) animator->setTrigger("fire");
    GameManager::getInstance().playSfx("click", "", false);
    for (auto& item : controledItem)
        if (eng::GameObject* g = item.get()) g->sendMessage("fire");
}

}  // namespace Brellora
