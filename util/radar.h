#pragma once
// Radar: passes the 3D trigger notices of its volume on to another object, as the messages
// "OnTriggerEnter" and "OnTriggerExit" with the other volume's object (no receiver
// needed). Without a target it reports to the root of its own hierarchy; a radar with
// neither logs "No target set, please correct and restart." and switches itself off.
//   {"name": "sensor", "components": [{"type": "SphereCollider3D", "isTrigger": true, "radius": 3},
//                                     {"type": "Radar", "target": "@guard"}]}
#include "engine/component.h"
#include "engine/object.h"

class Radar : public eng::Component {
public:
    eng::Ref<eng::GameObject> target;

    void Setup();
    void start() override;
    void onTriggerEnter3D(eng::Collider3D& other) override;
    void onTriggerExit3D(eng::Collider3D& other) override;
};

// RadarReadout: a receiver of a radar's notices for sandbox scenes; it writes who is inside
// into a label and plays "click" at each change.
//   {"type": "RadarReadout", "label": "@Canvas/txtGate"}
#include <string>

#include "engine/ui.h"

class RadarReadout : public eng::Component {
public:
    eng::Ref<eng::Text> label;
    void awake() override;
    void OnTriggerEnter(eng::GameObject* other);
    void OnTriggerExit(eng::GameObject* other);
    int inside() const { return inside_; }

private:
    void show(const std::string& text);
    int inside_ = 0;
};
