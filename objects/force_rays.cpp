/*
 * Spreads copies of a marker over a machine's height, casts from them to find the first collider
 * in the way, and flies short-lived particles between two points. The functions keep no state of
 * their own: the caller holds the list from create and passes an entry to cast, which updates it
 * in place.
 */
#include "objects/force_rays.h"

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/tween.h"

namespace Brellora::force_rays {

// Odd k goes below the marker and even k above: with h = 4, k = 1 gives 4 / 20 * 1 * -1 = -0.2 and
// k = 2 gives +0.4.
float rayOffset(int k, float h) {
    float side = k % 2 == 0 ? 1.0f : -1.0f;
    return h / 20.0f * static_cast<float>(k) * side;
}

std::vector<ForceRay> create(eng::GameObject& marker, float h, eng::GameObject& parent) {
    std::vector<ForceRay> rays;
    eng::Vec2 origin = marker.transform().position();
    for (int k = 0; k < kRayCount; ++k) {
        eng::GameObject* copy = eng::runtime().instantiate(marker, &parent.transform());
        // The list then ends early, so callers must go by its size, not by kRayCount.
        if (!copy) break;  // refused, with a line
        copy->transform().setPosition(origin + eng::Vec2{0, rayOffset(k, h)});
        rays.push_back({{}, copy});
    }
    return rays;
}

eng::Rigidbody* cast(ForceRay& r, eng::Vec2 direction) {
    eng::GameObject* start = r.ray.get();
    if (!start) return nullptr;
    auto hit = eng::physics().raycast(start->transform().position(), direction, eng::kUnlimitedRayLength);
    if (!hit) return nullptr;
    // Stored before the rigid body is looked up, so a wall without one still ends the ray here.
    r.endPos = hit->point;
    eng::GameObject* g = hit->collider ? hit->collider->gameObject() : nullptr;
    return g ? g->getComponent<eng::Rigidbody>() : nullptr;
}

float spriteHeight(eng::GameObject& g, const char* who) {
    auto* sprite = g.getComponent<eng::SpriteRenderer>();
    if (!sprite) {
        eng::log::warn(std::string(who) + " \"" + g.path() + "\" has no sprite: its rays all start at its marker");
        // A height of 0 makes every rayOffset 0.
        return 0;
    }
    return eng::worldBounds(*sprite).size().y;
}

bool particleTemplateExists(const std::string& name, const eng::GameObject& machine) {
    if (eng::resources::find("templates/" + name, {".json"})) return true;
    eng::log::error("\"" + machine.path() + "\": no particle template \"" + name +
                    "\" (assets/templates/" + name + ".json); it shows no air particles");
    return false;
}

void streamParticle(const std::string& templateName, eng::GameObject* parent, eng::Vec2 from, eng::Vec2 to) {
    eng::GameObject* particle = eng::runtime().instantiateTemplate(templateName, parent ? &parent->transform() : nullptr);
    if (!particle) return;
    particle->transform().setPosition(from);
    // The random factor shortens the flight: 5 units with a draw of 0.5 take 5 / 10 * 0.5 = 0.25
    // seconds.
    float seconds = eng::distance(from, to) / kParticleUnitsPerSec * eng::randomRange(0.0f, 1.0f);
    // The callback holds a Ref, not the raw pointer, because the particle may be gone before the
    // tween completes.
    eng::Ref<eng::GameObject> self(particle);
    eng::tween::move(particle, to, seconds).ease(eng::Ease::Linear).onComplete([self] {
        if (eng::GameObject* g = self.get()) eng::destroy(g);
    });
}

}  // namespace Brellora::force_rays
