/*
 * Turns the entry of a volume into a level event, comparing the scene's name first and the
 * entering object's name or tag second. tell() sends a message to the object found by start(),
 * while win() and fail() call the level's main script. Each does nothing when its recipient is
 * missing. The catch in level9 also fixes the bread in place before it wins.
 */
#include "util/trigger.h"

#include <cmath>

#include "engine/gameobject.h"
#include "engine/runtime.h"
#include "engine/space3d.h"
#include "engine/types.h"
#include "level/main_script.h"
#include "state/game_data.h"

ENG_REGISTER_COMPONENT(Trigger, "Trigger") {}

namespace {
// Looked up at each call and possibly null, so callers check it.
MainScript* levelMain() { return GameData::getInstance().main.get(); }

void win() {
    if (MainScript* m = levelMain()) m->gameWin(false);
}

void fail() {
    if (MainScript* m = levelMain()) m->gameFailed();
}
}  // namespace

void Trigger::start() { g = eng::find("gameContainer"); }

void Trigger::tell(const char* message) const {
    if (eng::GameObject* target = g.get()) target->sendMessage(message);
}

// The bread comes to rest on the trigger: it stops falling and rides along with it.
void Trigger::catchBread(eng::GameObject& bread) {
    // A kinematic body is no longer driven by gravity or collisions, so the bread stays where it
    // is put below.
    if (auto* body = bread.getComponent<eng::Rigidbody3D>()) body->isKinematic = true;
    bread.transform().setParent(&transform());
    const eng::Vec3 place{kCaughtBreadX, kCaughtBreadY, 0};
    // Set after the change of parent and in world coordinates, so the final place does not depend
    // on what the new parent did to the old pose.
    if (auto* pose = bread.getComponent<eng::Transform3D>()) pose->setPosition(place);
    else bread.transform().setPosition({place.x, place.y});
    win();
}

void Trigger::onTriggerEnter3D(eng::Collider3D& other) {
    const std::string& scene = eng::runtime().activeSceneName();
    eng::GameObject& o = *other.gameObject();
    const std::string& name = o.name();
    if (scene == "level2") {
        if (name == "mouse") tell("mouseHitBread");
    } else if (scene == "level14") {
        if (name == "bread") tell("mouseHitBread");
    } else if (scene == "level16") {
        if (name == "hole") tell("dropInHole");
        else if (name == "holecover") tell("dropOnCover");
    } else if (scene == "level11") {
        if (name == "bread") {
            win();
            o.setActive(false);
        }
    } else if (scene == "level20") {
        if (name == "breadcollider") {
            win();
            // The parent is switched off, not just the object that entered; without a parent the
            // win still counts.
            if (eng::GameObject* p = o.parent()) p->setActive(false);
        }
    } else if (scene == "level21") {
        if (name == "lopen" || name == "ropen") tell("sawed");
    } else if (scene == "level9") {
        float dy = eng::worldPosition3D(o).y - eng::worldPosition3D(*gameObject()).y;
        // Only the height difference is tested: bread 0.9 above or below is caught, at exactly 1
        // it is not.
        if (name == "bread" && std::abs(dy) < 1) catchBread(o);
    } else if (scene == "level4") {
        // The tag is tested before the name, so an object tagged "game" fails the level even if it
        // is called "bread".
        if (o.compareTag("game")) {
            eng::destroy(&o);
            fail();
        } else if (name == "bread") {
            o.setActive(false);
            win();
        }
    }
}
