#pragma once
// The force rays shared by the fan switch and the air vent machine: ten horizontal rays
// spread over the machine's height, each cast every frame from a copy of the machine's
// "forceRay" marker; the first collider a ray meets is pushed or pulled if its object has a
// rigid body, so a wall shields what lies behind it. Air particles stream along the rays.
#include <string>
#include <vector>

#include "engine/gameobject.h"
#include "engine/math.h"
#include "engine/physics.h"

namespace Brellora {

// One force ray. `endPos` is where the ray last hit a collider (the world origin until its
// first hit; it keeps its last value while the ray hits nothing); `ray` is the ray's own
// object, whose position is the ray's start.
struct ForceRay {
    eng::Vec2 endPos;
    eng::Ref<eng::GameObject> ray;
};

namespace force_rays {

constexpr int kRayCount = 10;
// Air particles cover a ray at 10 / r units a second, r drawn from 0 to 1 for each.
constexpr float kParticleUnitsPerSec = 10.0f;

// The vertical offset of ray k around the marker, for a machine of height h:
// 0, -0.05h, +0.10h, -0.15h, +0.20h, ... -0.45h.
float rayOffset(int k, float h);

// Copies `marker` once for every ray, at the marker's position moved by rayOffset, each copy
// a child of `parent`.
std::vector<ForceRay> create(eng::GameObject& marker, float h, eng::GameObject& parent);

// Casts the ray along `direction`, unlimited, against every collider. On a hit it moves
// `endPos` there and returns the hit collider's object's rigid body (null when it has none
// or the ray hit nothing).
eng::Rigidbody* cast(ForceRay& r, eng::Vec2 direction);

// The height of the world bounds of the object's sprite (0, logged, without a sprite).
float spriteHeight(eng::GameObject& g, const char* who);

// Whether the particle template exists; logs once per machine when it does not.
bool particleTemplateExists(const std::string& name, const eng::GameObject& machine);

// Makes one particle from the template under `parent` (null: at the top of the scene), at
// `from`, flying in a straight line to `to` in d / 10 × r seconds and removed when it arrives.
void streamParticle(const std::string& templateName, eng::GameObject* parent, eng::Vec2 from, eng::Vec2 to);

}  // namespace force_rays

}  // namespace Brellora
