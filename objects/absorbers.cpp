// Sections: registration; area; swallowing.
#include "objects/absorbers.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/tween.h"
#include "engine/types.h"
#include "objects/balloons.h"
#include "state/game_manager.h"

ENG_REGISTER_COMPONENT(Brellora::Absorber, "Absorber") {}

namespace Brellora {

namespace {
constexpr const char* kSound = "swallow";
}  // namespace

// ---------------- area ----------------

void Absorber::start() {
    hero = eng::find("hero");
    if (!hero) eng::log::warn("Absorber \"" + gameObject()->path() + "\": the scene has no \"hero\"");
    auto* box = getComponent<eng::BoxCollider>();
    if (!box) {
        eng::log::warn("Absorber \"" + gameObject()->path() + "\": no BoxCollider; it pulls nothing in");
        pt1 = pt2 = transform().position();
        return;
    }
    const eng::Vec2 o = box->offset(), s = box->size();
    const float grow = kReachBeyondBox;
    pt1 = transform().transformPoint({o.x - s.x / 2 - grow, o.y + s.y / 2 + grow});
    pt2 = transform().transformPoint({o.x + s.x / 2 + grow, o.y - s.y / 2 - grow});
}

void Absorber::update() {
    if (pt1 == pt2) return;
    for (eng::Collider* c : eng::physics().overlapArea(pt1, pt2)) {
        eng::GameObject* g = c->gameObject();
        if (!g || !g->getComponent<eng::Rigidbody>() || isSibling(*g)) continue;
        swallow(*g);
    }
}

// Two objects at the top of the scene count as siblings too.
bool Absorber::isSibling(const eng::GameObject& g) const { return g.parent() == gameObject()->parent(); }

// ---------------- swallowing ----------------

void Absorber::onTriggerEnter(eng::Collider& other) {
    eng::GameObject* g = other.gameObject();
    if (!g) return;
    if (eng::GameObject* parent = g->parent(); parent && parent->name() == "hero") {
        swallowHero(*parent);
        return;
    }
    if (g->getComponent<eng::Rigidbody>()) swallow(*g);
}

void Absorber::swallowHero(eng::GameObject& group) {
    for (auto& child : group.children()) {
        eng::GameObject& part = *child;
        if (auto* balloon = part.getComponent<Balloon>(); balloon && !balloon->burst()) balloon->explode();
        if (auto* balloon = part.getComponent<SimpleBalloon>(); balloon && !balloon->burst()) balloon->explode();
        if (part.getComponent<eng::Rigidbody>()) {
            swallow(part);
        } else if (!part.removalPending()) {
            eng::destroy(&part, kRemoveAfterSec);
        }
    }
}

// A body on a rope or a hinge would be held back by it: each physics step undoes the glide,
// so a hero's balloon drawn in by the area never reached the trigger that takes the whole
// hero, and went alone. What is drawn in lets go of every joint that holds it.
void Absorber::letGo(eng::Rigidbody& body) {
    for (eng::Joint* j : eng::findObjectsOfType<eng::Joint>())
        if (j->gameObject() == body.gameObject() || j->connectedBody.get() == &body) j->setEnabled(false);
}

bool Absorber::alreadySwallowed(const eng::GameObject& g) const {
    return std::any_of(swallowed_.begin(), swallowed_.end(), [&](const eng::Ref<eng::GameObject>& r) { return r == &g; });
}

// Mass 0.1, a straight glide to the centre at 10 units a second, gone 0.2 s later (so what
// starts far off is taken before it arrives). Each body is taken once.
void Absorber::swallow(eng::GameObject& g) {
    std::erase_if(swallowed_, [](const eng::Ref<eng::GameObject>& r) { return !r; });
    if (alreadySwallowed(g)) return;
    swallowed_.emplace_back(&g);
    if (auto* body = g.getComponent<eng::Rigidbody>()) {
        body->setMass(kSwallowedMass);
        letGo(*body);
    }
    const eng::Vec2 centre = transform().position();
    const double seconds = eng::distance(g.transform().position(), centre) / kPullSpeed;
    eng::tween::move(&g, centre, seconds).ease(eng::Ease::Linear);
    eng::destroy(&g, kRemoveAfterSec);
    // One gulp a frame, however many bodies go at once.
    if (lastGulpFrame_ != eng::runtime().frameCount()) GameManager::getInstance().playSfx(kSound, "", false);
    lastGulpFrame_ = eng::runtime().frameCount();
}

}  // namespace Brellora
