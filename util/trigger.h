#pragma once
// Trigger: level rules for a 3D trigger volume, chosen by the active scene's name and the
// name (or tag) of the volume that enters; anything else does nothing. Messages go to the
// scene object "gameContainer"; wins and fails to the level's MainScript.
//   {"name": "breadCatcher", "components": [{"type": "BoxCollider3D", "isTrigger": true}, {"type": "Trigger"}]}
#include "engine/component.h"
#include "engine/object.h"

class Trigger : public eng::Component {
public:
    eng::Ref<eng::GameObject> g;  // "gameContainer", found before the first frame

    void start() override;
    void onTriggerEnter3D(eng::Collider3D& other) override;

    // Where "level9" puts the bread it catches (world position).
    static constexpr float kCaughtBreadX = -0.2f, kCaughtBreadY = -0.8f;

private:
    void tell(const char* message) const;
    void catchBread(eng::GameObject& bread);
};
