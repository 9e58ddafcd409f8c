#pragma once
// Helpers of the shake sandbox: a receiver that shows each shake, and a key that jolts the
// device on a desktop, which has no accelerometer.
//
// ShakeBadge: a receiver of "shake" for sandbox scenes. It counts the shakes, writes the
// count into a label and plays "click" at the start of each jolt, so a shake is seen and
// heard (a jolt lasts several physics steps, each sending "shake").
//   {"type": "ShakeBadge", "label": "@Canvas/txtShakes"}
#include "engine/component.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/ui.h"

class ShakeBadge : public eng::Component {
public:
    eng::Ref<eng::Text> label;
    std::string format = "Shakes: {0}";  // {0}: the number of jolts so far

    void shake();
    void awake() override;
    void fixedUpdate() override;
    int jolts() const { return jolts_; }
    int messages() const { return messages_; }

private:
    int jolts_ = 0, messages_ = 0;
    bool shakenThisStep_ = false, shakenLastStep_ = false;
};

// JoltKey: while `key` is held the device's acceleration is `jolt`, and `rest` again once
// it is let go (a replay's "accel" lines work as well, between presses).
//   {"type": "JoltKey", "key": "space"}
class JoltKey : public eng::Component {
public:
    std::string key = "space";
    eng::Vec3 rest{0, 0, -1};  // lying flat, in g
    eng::Vec3 jolt{0, 2.5f, -1};

    void update() override;

private:
    bool held_ = false;
};
