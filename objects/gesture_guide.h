#pragma once
// Placing a gesture guide: an object of its own in the level with a GestureGuide whose
// `target` is the control it shows ("@fan/switch", "@lid", "@valve", "@switch", "@crate").
// The kind of control comes from the target: a FanSwitch, DragBar, Valve, Switcher or
// TouchableItem.
//
// On the first level that brings a kind of control, a ghost hand shows its gesture on the
// control itself, over and over, until the player first uses a control of that kind: a fan
// switch is pressed, held to the side that blows (wind streams out of the fan) and then to
// the side that sucks (wind streams in); a drag bar is pressed and slid along its free axis;
// a valve handle is turned round; a switch or a pressable item is tapped. Once used, the
// kind is remembered in the stored settings ("guideUsed_" + kind) and its guide no longer
// shows, on this level or any other. The hand waits for the level's fade-in, steps back
// while the player's finger is down, and goes when the level ends.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/gameobject.h"
#include "objects/ghost_hand.h"
#include "state/stored_keys.h"

namespace Brellora {

enum class GestureKind { None, FanSwitch, DragBar, Valve, Switch, Item };

class GestureGuide : public eng::Component {
public:
    static constexpr double kStartDelaySec = 1.0;  // the level's fade-in
    static constexpr int kStreaks = 3;

    eng::Ref<eng::GameObject> target;

    void start() override;
    void update() override;

    GestureKind kind() const { return kind_; }
    // "fanSwitch", "dragBar", "valve", "switch", "item" ("" for none).
    static std::string kindName(GestureKind k);
    // The stored key that remembers a kind as used.
    static std::string storedKey(GestureKind k) { return keys::guideUsed(kindName(k)); }
    static bool kindUsed(GestureKind k);
    // Where the hand's fingertip is and whether it presses, `t` seconds into the loop.
    struct Pose {
        eng::Vec2 tip;
        bool pressed = false;
        float alpha = 0;
        int wind = 0;  // fan switch: +1 blowing, -1 sucking, 0 still
    };
    Pose poseAt(double t) const;
    double loopSeconds() const;
    const GhostHandView& hand() const { return hand_; }
    bool showing() const { return hand_.visible(); }

private:
    struct Watched {
        eng::Ref<eng::GameObject> object;
        eng::Vec2 position;
        float rotation = 0;
    };
    static GestureKind kindOf(const eng::GameObject& g);
    void watchControls();
    bool controlUsed() const;
    void finish(bool used);
    void layOutGesture();
    void layOutTap();
    void layOutDrag(eng::Vec2 from, eng::Vec2 to);
    void layOutTurn();
    void layOutFan();
    void key(double afterSec, eng::Vec2 tip, bool pressed, float alpha, int wind = 0);
    void drawWind(int wind, double dt);
    void buildWind();

    GestureKind kind_ = GestureKind::None;
    GhostHandView hand_;
    // The gesture as key poses in time order (`t` from the loop's start); the fingertip and
    // the hand's alpha glide between them, the press and the wind hold until the next.
    struct Key {
        double t = 0;
        Pose pose;
    };
    std::vector<Key> keys_;
    std::vector<Watched> watched_;
    std::vector<eng::Ref<eng::GameObject>> streaks_;
    eng::Ref<eng::GameObject> arrow_;  // the way the air goes
    double clock_ = 0;
    double windClock_ = 0;
    float stepBack_ = 1;  // 1 shown, 0 stepped back while the player's finger is down
    eng::Vec2 mouth_;  // fan: where the wind leaves
    float facing_ = 1;  // fan: +1 blows towards +x
};

}  // namespace Brellora
