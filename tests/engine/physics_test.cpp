// The physics contract: contacts after the step to both parties, ray casts, overlap
// queries, bodies moved by code, frozen axes, joints, presses, and the fixed step.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/tween.h"
#include "engine/types.h"

using namespace eng;

namespace {

// Shared log that both probes append to, in the order the hooks fire across all objects. It
// outlives a single test, so SetUp empties it, and tests clear it again between stages.
std::vector<std::string> gEvents;

// The arguments go straight to snprintf, so they must match the pattern, with strings passed as
// c_str(). Text beyond 2047 characters is cut off, which a scene snippet must stay under to remain
// whole JSON.
template <class... A>
std::string format(const char* pattern, A... args) {
    char buf[2048];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

std::string str(Vec2 v) {
    // Rounds to hundredths first, then adds 0 to turn a negative zero into a plain one. For -0.001
    // the rounding gives -0, which would print as "-0.00"; after the addition it prints as "0.00",
    // so expected strings need one spelling of zero.
    auto r = [](float f) { return std::round(f * 100.0f) / 100.0f + 0.0f; };
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f,%.2f)", r(v.x), r(v.y));
    return buf;
}

// Notes every contact hook, and whether it arrived while the world was still stepping.
class ContactProbe : public Component {
public:
    // The velocity is written as this object heard it. With a moving at 3 and b at -1, a notes -1
    // - 3 = -4 and b notes 3 - (-1) = 4: the other party's velocity minus one's own.
    void onCollisionEnter(const Collision& c) override {
        note("collision " + c.collider->gameObject()->name() + " " + str(c.relativeVelocity));
    }
    void onTriggerEnter(Collider& other) override { note("enter " + other.gameObject()->name()); }
    void onTriggerExit(Collider& other) override { note("exit " + other.gameObject()->name()); }

private:
    // Box2D keeps the world locked while it steps. A hook that arrives then adds an extra entry,
    // which makes the exact list comparisons in the tests fail without a check of their own.
    void note(const std::string& what) {
        if (physics().box2dWorld().IsLocked()) gEvents.push_back("DURING THE STEP");
        gEvents.push_back(gameObject()->name() + ": " + what);
    }
};
ENG_REGISTER_COMPONENT(ContactProbe, "ContactProbe") {}

class PointerProbe : public Component {
public:
    void onPointerDown(const PointerInfo& p) override { note("down", p); }
    void onPointerDrag(const PointerInfo& p) override { note("drag", p); }
    void onPointerUp(const PointerInfo& p) override { note("up", p); }

private:
    // Records the world position carried by the event, so a test can tell where a drag or release
    // was reported even when the pointer has left the object.
    void note(const std::string& what, const PointerInfo& p) {
        gEvents.push_back(gameObject()->name() + ": " + what + " " + str(p.worldPosition));
    }
};
ENG_REGISTER_COMPONENT(PointerProbe, "PointerProbe") {}

// Events grouped by object, in the order each object heard them.
std::vector<std::string> byObject(std::vector<std::string> events) {
    // Compares just the name before the first colon, and the stable sort keeps each object's own
    // entries in order. "zone: enter a", "a: enter zone", "zone: exit a" becomes a's line followed
    // by zone's enter and exit. Which of the two parties hears first is thereby left open.
    std::stable_sort(events.begin(), events.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find(':')) < b.substr(0, b.find(':'));
    });
    return events;
}

struct PhysicsTest : ::testing::Test {
    void SetUp() override { gEvents.clear(); }
    // Takes the objects as comma-separated JSON without the enclosing list. Loading again replaces
    // the previous scene, which the table tests rely on. A failed ASSERT here leaves this function
    // but not the calling test.
    void load(const std::string& objects) {
        ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [)" + objects + "]}")) << objects;
    }
    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. The
    // test runs on after a missing name, and body() dereferences the result, so callers must name
    // an object that the scene holds.
    GameObject* obj(const std::string& name) {
        GameObject* g = rt.find(name);
        EXPECT_TRUE(g) << name;
        return g;
    }
    Rigidbody* body(const std::string& name) { return obj(name)->getComponent<Rigidbody>(); }
    // Queues one event and runs one frame, so a press, a move and a release are each handled in a
    // frame of their own. A release takes no position: it is reported where the last press or move
    // left the pointer, and the world argument is ignored.
    void pointer(InputState::Queued::Type type, Vec2 world) {
        if (type == InputState::Queued::Type::PointerDown) rt.input().queuePointerDown(worldToScreen(world));
        else if (type == InputState::Queued::Type::PointerMove) rt.input().queuePointerMove(worldToScreen(world));
        else rt.input().queuePointerUp();
        rt.frame(1.0 / 60);
    }
    Runtime rt;
    LogCapture log;
};

// Scene snippets.
std::string ball(const std::string& name, Vec2 at, const std::string& extra = "") {
    // Gravity is off, so the ball keeps the velocity a test gives it and its path can be worked
    // out by hand. The extra text lands after the last component in the list, so it must begin
    // with a comma and hold whole components.
    return format(R"({"name": "%s", "position": [%g, %g], "components": [{"type": "Rigidbody", "gravityScale": 0},
                     {"type": "CircleCollider", "radius": 0.5}, {"type": "ContactProbe"}%s]})",
                  name.c_str(), at.x, at.y, extra.c_str());
}
// There is no Rigidbody, so this is fixed scenery. Unlike in ball(), the extra text goes inside
// the collider's own braces and must hold fields, not components.
std::string box(const std::string& name, Vec2 at, Vec2 size, const std::string& extra = "") {
    return format(R"({"name": "%s", "position": [%g, %g], "components": [{"type": "BoxCollider", "size": [%g, %g]%s},
                     {"type": "ContactProbe"}]})",
                  name.c_str(), at.x, at.y, size.x, size.y, extra.c_str());
}
// Starts with a comma because box() splices it directly after the size field.
const std::string kTrigger = R"(, "isTrigger": true)";

}  // namespace

// ---------------- contacts ----------------

struct ContactCase {
    const char* name;
    std::string objects;
    // Set after the load and before the first frame. Each name here must belong to an object with
    // a Rigidbody, since body() is used to reach it.
    std::vector<std::pair<std::string, Vec2>> velocities;
    std::vector<std::string> expected;  // grouped by object, each in the order heard
};

TEST_F(PhysicsTest, ContactsReachBothPartiesAfterTheStepWithTheRelativeVelocity) {
    // Box2D pairs two bodies by default just when at least one is dynamic. A kinematic body
    // against a fixed trigger therefore needs a case of its own.
    const std::string kinematic = R"({"name": "k", "position": [0, 0], "components": [
        {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}, {"type": "ContactProbe"}]})";
    // The wheel has a collider but no Rigidbody, so its shape belongs to the cart's body. Both
    // objects hear the contact, while the zone is told about the wheel, the object that carries
    // the collider.
    const std::string cart = R"({"name": "cart", "components": [{"type": "Rigidbody", "gravityScale": 0},
        {"type": "ContactProbe"}], "children": [{"name": "wheel", "position": [0, -0.5], "components": [
        {"type": "CircleCollider", "radius": 0.25}, {"type": "ContactProbe"}]}]})";
    std::vector<ContactCase> cases = {
        {"two balls meet", ball("a", {0, 0}) + "," + ball("b", {2, 0}), {{"a", {3, 0}}, {"b", {-1, 0}}},
         {"a: collision b (-4.00,0.00)", "b: collision a (4.00,0.00)"}},
        {"a ball hits a lone wall", ball("a", {0, 0}) + "," + box("wall", {2, 0}, {1, 4}), {{"a", {2, 0}}},
         {"a: collision wall (-2.00,0.00)", "wall: collision a (2.00,0.00)"}},
        {"a ball passes a trigger", ball("a", {0, 0}) + "," + box("zone", {2, 0}, {1, 4}, kTrigger), {{"a", {4, 0}}},
         {"a: enter zone", "a: exit zone", "zone: enter a", "zone: exit a"}},
        {"a kinematic body passes a trigger", kinematic + "," + box("zone", {2, 0}, {1, 4}, kTrigger), {{"k", {4, 0}}},
         {"k: enter zone", "k: exit zone", "zone: enter k", "zone: exit k"}},
        {"scenery never sets off a trigger", box("rock", {0, 0}, {1, 1}) + "," + box("zone", {0, 0}, {2, 2}, kTrigger), {}, {}},
        {"a body hears the contacts of its child's collider", cart + "," + box("zone", {2, 0}, {1, 4}, kTrigger),
         {{"cart", {4, 0}}},
         {"cart: enter zone", "cart: exit zone", "wheel: enter zone", "wheel: exit zone", "zone: enter wheel",
          "zone: exit wheel"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        gEvents.clear();
        load(c.objects);
        for (auto& [name, v] : c.velocities) body(name)->setVelocity(v);
        // Long enough for each case to finish. At 4 units a second the ball touches the zone (1.5
        // to 2.5) when its centre is at 1, after 0.25 s, and leaves it at 3, after 0.75 s.
        rt.runFor(1.5);
        EXPECT_EQ(byObject(gEvents), c.expected);
    }
}

TEST_F(PhysicsTest, ContactsArriveInTheFrameOfTheStepThatMadeThem) {
    // The ball's edge is at 0.5 and the zone's at 0.6, a gap of 0.1. One step of 0.02 s at speed
    // 10 moves the ball 0.2, so a single step is enough to overlap.
    load(ball("a", {0, 0}) + "," + box("zone", {1.1f, 0}, {1, 1}, kTrigger));
    body("a")->setVelocity({10, 0});  // overlaps after the first step (0.2 units)
    rt.frame(0.01);                   // no step yet
    EXPECT_TRUE(gEvents.empty());
    // The two halves add up to one step of 0.02 s. The events must be there when this frame
    // returns, not a frame later.
    rt.frame(0.01);
    EXPECT_EQ(byObject(gEvents), (std::vector<std::string>{"a: enter zone", "zone: enter a"}));
}

TEST_F(PhysicsTest, LeavingATriggerByDisablingOrRemovalTellsBothAtOnce) {
    // The balls also overlap each other, so the first step may log collisions besides the trigger
    // entries; the clear below drops them all.
    load(ball("a", {0, 0}) + "," + ball("b", {0, 0.2f}) + "," + box("zone", {0, 0}, {3, 3}, kTrigger));
    rt.frame(0.02);
    gEvents.clear();
    // No frame runs between this call and the check, so the exit has to be told from within
    // setEnabled.
    obj("a")->getComponent<CircleCollider>()->setEnabled(false);
    EXPECT_EQ(byObject(gEvents), (std::vector<std::string>{"a: exit zone", "zone: exit a"}));
    gEvents.clear();
    rt.destroy(obj("zone"));
    // Shorter than a step, so the exit can come from the removal alone and not from a new physics
    // step. The zone, being removed, hears nothing, and a is silent because it had already left.
    rt.frame(0.001);  // the removal takes effect at the frame's end
    EXPECT_EQ(byObject(gEvents), (std::vector<std::string>{"b: exit zone"}));
}

// ---------------- ray casts ----------------

struct RayCase {
    const char* name;
    Vec2 origin, direction;
    float maxDistance;
    // A layer mask, then whether triggers count. The default lets all layers and triggers through.
    QueryFilter filter;
    const char* hit;  // "" for none
    // The x of the hit point. The distance is checked as hitX minus the origin's x, so a case that
    // expects a hit must have its ray run along +x at y 0.
    float hitX;
};

TEST_F(PhysicsTest, ARayCastReturnsTheFirstColliderOnItsWay) {
    // Along the x axis the zone covers 0.75 to 1.25, near 1.5 to 2.5 and far 4.5 to 5.5, the last
    // on layer 3. The expected hits are the left faces.
    load(box("zone", {1, 0}, {0.5f, 2}, kTrigger) + "," + box("near", {2, 0}, {1, 1}) + "," +
         box("far", {5, 0}, {1, 1}, R"(, "layer": 3)"));
    QueryFilter solid{0xFFFFFFFFu, false};
    // A ray that starts inside a collider passes over it, so from x = 2 the hit is far at 4.5.
    // Near 1e9 floats lie 64 apart and near 3e7 they lie 2 apart, so adding 1e-3, or about 0.35 on
    // each axis, gives the origin back. 3e38 + 3e38 exceeds the largest float, about 3.4e38.
    std::vector<RayCase> cases = {
        {"unlimited, triggers count", {0, 0}, {1, 0}, kInfinity, {}, "zone", 0.75f},
        {"unlimited, solid only", {0, 0}, {1, 0}, kInfinity, solid, "near", 1.5f},
        {"a direction of any length", {0, 0}, {10, 0}, kInfinity, solid, "near", 1.5f},
        {"too short to reach", {0, 0}, {1, 0}, 1.4f, solid, "", 0},
        {"just long enough", {0, 0}, {1, 0}, 1.6f, solid, "near", 1.5f},
        {"from inside a collider", {2, 0}, {1, 0}, kInfinity, solid, "far", 4.5f},
        {"a layer mask leaves one out", {0, 0}, {1, 0}, kInfinity, {1u << 3, false}, "far", 4.5f},
        {"the other way", {0, 0}, {-1, 0}, kInfinity, {}, "", 0},
        // Rays whose end, in floats, is their start or lies past the float range: Box2D
        // would stop the game on them.
        {"too short to move off a far origin", {1e9f, 0}, {1, 0}, 1e-3f, {}, "", 0},
        {"too short to move off a far origin, at a slant", {3e7f, -3e7f}, {1, 1}, 0.5f, {}, "", 0},
        {"an end past the float range", {3e38f, 0}, {1, 0}, 3e38f, {}, "", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = physics().raycast(c.origin, c.direction, c.maxDistance, c.filter);
        // An empty name means that a miss is expected.
        if (!*c.hit) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->gameObject()->name(), c.hit);
        EXPECT_NEAR(hit->point.x, c.hitX, 1e-4);
        EXPECT_NEAR(hit->point.y, 0, 1e-4);
        EXPECT_NEAR(hit->distance, c.hitX - c.origin.x, 1e-4);
        // An unlimited ray is cast with a finite length, and the fraction is measured against that
        // length. A limited ray uses its own maximum: a hit at 1.5 on a ray of 1.6 gives 0.9375.
        float length = std::isfinite(c.maxDistance) ? c.maxDistance : kUnlimitedRayLength;
        EXPECT_NEAR(hit->fraction, hit->distance / length, 1e-6);
    }
    std::vector<std::string> all;
    // The list must come back sorted by distance, triggers included, which Box2D's own callback
    // order does not promise.
    for (auto& h : physics().raycastAll({0, 0}, {1, 0})) all.push_back(h.gameObject()->name());
    EXPECT_EQ(all, (std::vector<std::string>{"zone", "near", "far"}));
}

TEST_F(PhysicsTest, APolygonColliderTakesConcaveAndManyPointedOutlines) {
    // Twelve points on a circle of radius 2, thirty degrees apart, running counterclockwise. A
    // Box2D polygon holds 8 vertices by default, so this outline does not fit into one shape.
    std::string ring;
    for (int i = 0; i < 12; ++i)
        ring += format("%s[%g, %g]", i ? ", " : "", 2 * std::cos(i * kPi / 6), 2 * std::sin(i * kPi / 6));
    // The ell is an L with its notch at x 1 to 2, y 1 to 2. It is listed clockwise and the disc
    // counterclockwise, so both windings are covered.
    load(R"({"name": "ell", "components": [{"type": "PolygonCollider", "points": [[0, 0], [0, 2], [1, 2], [1, 1], [2, 1], [2, 0]]}]},
            {"name": "disc", "position": [10, 0], "components": [{"type": "PolygonCollider", "points": [)" + ring + "]}]}");
    struct Case {
        const char* name;
        Vec2 origin, direction;
        const char* hit;
        Vec2 point;
    };
    // A convex hull round the ell would have an edge from (1, 2) to (2, 1) and stop the downward
    // ray at y = 1.5; reaching y = 1 shows that the notch is open. The disc is hit at its corner
    // (-2, 0), which is 10 - 2 = 8 in the world.
    std::vector<Case> cases = {
        {"into the notch from above", {1.5f, 3}, {0, -1}, "ell", {1.5f, 1}},
        {"from the notch leftwards", {1.5f, 1.5f}, {-1, 0}, "ell", {1, 1.5f}},
        {"across the foot", {3, 0.5f}, {-1, 0}, "ell", {2, 0.5f}},
        {"a twelve-sided outline", {6, 0}, {1, 0}, "disc", {8, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = physics().raycast(c.origin, c.direction);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->gameObject()->name(), c.hit);
        EXPECT_LT(distance(hit->point, c.point), 1e-3f) << str(hit->point);
    }
}

TEST_F(PhysicsTest, ShapesWithoutAreaAndValuesThatAreNotNumbersAreRefusedWithALogLine) {
    load(R"({"name": "flat", "components": [{"type": "BoxCollider", "size": [3, 0]}]},
            {"name": "line", "components": [{"type": "PolygonCollider", "points": [[0, 0], [1, 1], [2, 2]]}]},
            {"name": "dot", "components": [{"type": "CircleCollider", "radius": 0}]},
            {"name": "b", "position": [5, 5], "components": [{"type": "Rigidbody"}, {"type": "CircleCollider"}]})");
    // Both values must be dropped whole. If any part reached the body, its position would soon be
    // not a number as well and the checks at the end would fail.
    body("b")->setVelocity({std::nanf(""), 0});
    body("b")->addForce({0, std::numeric_limits<float>::infinity()});
    rt.runFor(0.5);
    EXPECT_TRUE(log.contains("\"flat\": a shape with no area"));
    EXPECT_TRUE(log.contains("\"line\": a shape with no area"));
    EXPECT_TRUE(log.contains("\"dot\": a shape with no area"));
    EXPECT_TRUE(log.containsError("\"b\": a velocity that is not a number is ignored"));
    EXPECT_TRUE(log.containsError("\"b\": a force that is not a number is ignored"));
    Vec2 p = obj("b")->transform().position();
    // Compared exactly, because nothing valid ever pushed the body sideways.
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_LT(p.y, 5.0f);  // it fell as usual
}

// Each body is heavy in its own way. An offset of 10000 enters the turning mass squared, as 1e8,
// where floats are 8 apart and a small circle's own share is lost. A radius of 1e30 squares to
// 1e60, past the float range. The two boxes of 3e38 each fit alone but not in sum, so that message
// concerns the body and not one shape.
TEST_F(PhysicsTest, ShapesTooFarOffOrTooHeavyToWeighLeaveTheBodyWithoutStoppingTheGame) {
    // Box2D stops the program on a body whose turning mass comes out at zero or below.
    load(R"({"name": "farOff", "components": [{"type": "Rigidbody"}, {"type": "CircleCollider", "offset": [10000, 0]}]},
            {"name": "huge", "components": [{"type": "Rigidbody"}, {"type": "CircleCollider", "radius": 1e30}]},
            {"name": "dense", "components": [{"type": "Rigidbody"}, {"type": "CircleCollider", "density": 3.4e38}]},
            {"name": "twoDense", "position": [5, 0], "components": [{"type": "Rigidbody"},
                {"type": "BoxCollider", "density": 3e38}, {"type": "BoxCollider", "density": 3e38, "offset": [0.5, 0]}]},
            {"name": "plain", "position": [-5, 0], "components": [{"type": "Rigidbody"}, {"type": "CircleCollider"}]})");
    rt.runFor(0.5);
    // Set after the body has been stepping, so the check on code-set masses is exercised apart
    // from the one made on loading.
    body("plain")->setMass(std::numeric_limits<float>::infinity());
    rt.runFor(0.5);
    EXPECT_TRUE(log.contains("\"huge\": a shape too large or too dense to weigh is left out"));
    EXPECT_TRUE(log.contains("\"dense\": a shape too large or too dense to weigh is left out"));
    EXPECT_TRUE(log.containsError("\"twoDense\": its shapes together are too heavy to weigh"));
    EXPECT_TRUE(log.containsError("\"plain\": a mass that is not a number is ignored"));
    EXPECT_LT(obj("farOff")->transform().position().y, 0.0f);  // it falls like any other body
}

// ---------------- bodies moved by code ----------------

TEST_F(PhysicsTest, ABodyMovedByCodeIsWhereItWasPut) {
    load(ball("a", {10, 0}) + "," + box("zone", {0, 0}, {2, 2}, kTrigger) + "," + box("crate", {-3, 5}, {1, 1}));
    rt.frame(0.02);
    // No frame runs before the ray cast, so the query itself has to bring the physics body up to
    // date with the transform. The filter leaves out the trigger, whose face at -1 would otherwise
    // be met before the ball's edge at -0.5.
    obj("a")->transform().setPosition({0, 0});
    auto hit = physics().raycast({-5, 0}, {1, 0}, kInfinity, {0xFFFFFFFFu, false});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->name(), "a");
    EXPECT_NEAR(hit->point.x, -0.5f, 1e-4);
    rt.frame(0.02);
    EXPECT_EQ(byObject(gEvents), (std::vector<std::string>{"a: enter zone", "zone: enter a"}));
    // Exact equality: the step must not nudge a resting body away from where code put it.
    EXPECT_EQ(obj("a")->transform().position(), Vec2(0, 0));

    // A scaled object's collider grows with it before the next query.
    obj("crate")->transform().setLocalScale({2, 2});
    // The crate is centred at x = -3 and now 2 wide, so its left face is at -4; unscaled it would
    // be at -3.5. The crate has no Rigidbody, so lone colliders follow their transforms too.
    hit = physics().raycast({-6, 5}, {1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, -4.0f, 1e-4);
}

TEST_F(PhysicsTest, ATweenedKinematicBodyPushesWhatItMeets) {
    load(R"({"name": "pusher", "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider"}]},)" +
         ball("ball", {2, 0}));
    rt.frame(0.02);
    tween::move(obj("pusher"), {4, 0}, 1.0).ease(Ease::Linear);  // 4 units a second
    // 60 frames of 0.02 s make 1.2 s. The tween ends after 1 s, and the rest shows whether the
    // pusher then stands still.
    rt.frames(60, 0.02);
    ASSERT_EQ(gEvents.size(), 1u);
    float relX = 0;
    // If the text has another form, relX stays 0 and the next check fails. The ball heard it, so
    // the value is the pusher's 4 minus the ball's 0.
    std::sscanf(gEvents[0].c_str(), "ball: collision pusher (%f", &relX);
    EXPECT_NEAR(relX, 4.0f, 0.05f) << gEvents[0];
    EXPECT_EQ(obj("pusher")->transform().position(), Vec2(4, 0));
    EXPECT_GT(obj("ball")->transform().position().x, 4.9f);  // pushed ahead of the pusher's face at 4.5
    EXPECT_NEAR(body("pusher")->velocity().x, 0, 1e-6);      // the tween's velocity is not left behind
}

// ---------------- overlap queries ----------------

TEST_F(PhysicsTest, ARectangleFindsTheCollidersItOverlaps) {
    load(box("a", {0, 0}, {1, 1}) + "," + ball("b", {3, 0}) + "," + box("zone", {0, 3}, {1, 1}, kTrigger));
    struct Case {
        const char* name;
        Vec2 cornerA, cornerB;
        QueryFilter filter;
        std::vector<std::string> expected;
    };
    // The last case needs a test against the real shape. The circle's bounds reach (3.5, 0.5), but
    // the rectangle's nearest corner (3.4, 0.4) is about 0.57 from the centre, beyond the radius
    // of 0.5.
    std::vector<Case> cases = {
        {"two bodies", {-1, -1}, {4, 1}, {}, {"a", "b"}},
        {"corners either way round", {4, 1}, {-1, -1}, {}, {"a", "b"}},
        {"a trigger counts", {-1, -1}, {1, 4}, {}, {"a", "zone"}},
        {"unless left out", {-1, -1}, {1, 4}, {0xFFFFFFFFu, false}, {"a"}},
        {"empty space", {1, 1}, {2, 2}, {}, {}},
        {"inside a circle's bounds but not the circle", {3.4f, 0.4f}, {3.6f, 0.6f}, {}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        // The names are compared in the order returned, so the query must give colliders in the
        // order the objects were loaded.
        for (Collider* col : physics().overlapArea(c.cornerA, c.cornerB, c.filter)) names.push_back(col->gameObject()->name());
        EXPECT_EQ(names, c.expected);
    }
}

// ---------------- frozen axes ----------------

TEST_F(PhysicsTest, FrozenAxesHoldUnderForces) {
    struct Case {
        bool x, y, rotation;
    };
    // Covers the axes singly and together, so that freezing one is seen to leave the others free.
    for (Case c : std::vector<Case>{{false, false, false}, {true, false, false}, {false, true, false},
                                    {false, false, true}, {true, true, false}, {true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " rotation " << c.rotation);
        load(format(R"({"name": "b", "position": [1, 2], "components": [
            {"type": "Rigidbody", "freezePositionX": %s, "freezePositionY": %s, "freezeRotation": %s},
            {"type": "BoxCollider"}, {"type": "ConstantForce", "force": [6, 3], "torque": 4}]},
            {"name": "hammer", "position": [-2, 2], "components": [{"type": "Rigidbody", "gravityScale": 0, "mass": 5},
            {"type": "CircleCollider"}]})",
                    c.x ? "true" : "false", c.y ? "true" : "false", c.rotation ? "true" : "false"));
        body("hammer")->setVelocity({8, 0});  // and a heavy blow from the side
        rt.runFor(1.0);
        Transform& t = obj("b")->transform();
        // A frozen axis is compared exactly, since even a small solver correction would count as
        // drift. A free one must have moved clearly, or the test would pass on a body that nothing
        // had pushed.
        if (c.x) EXPECT_EQ(t.position().x, 1.0f);
        else EXPECT_GT(std::fabs(t.position().x - 1), 0.5f);
        if (c.y) EXPECT_EQ(t.position().y, 2.0f);
        else EXPECT_GT(std::fabs(t.position().y - 2), 0.5f);
        if (c.rotation) EXPECT_EQ(t.rotation(), 0.0f);
        else EXPECT_GT(std::fabs(t.rotation()), 5.0f);
    }
}

TEST_F(PhysicsTest, AnAxisFrozenInFlightHoldsWhereItIsAndClearingReleasesIt) {
    load(R"({"name": "b", "components": [{"type": "Rigidbody"}, {"type": "CircleCollider"}]})");
    rt.runFor(0.5);
    Rigidbody* rb = body("b");
    rb->setFreezePositionY(true);
    // One frame lets the freeze take hold on the falling body before the height to keep is read.
    rt.frame(0.02);
    float heldAt = obj("b")->transform().position().y;
    rt.runFor(0.5);
    EXPECT_EQ(obj("b")->transform().position().y, heldAt);
    rb->clearConstraints();
    rt.runFor(0.5);
    EXPECT_LT(obj("b")->transform().position().y, heldAt - 0.5f);
}

// ---------------- joints ----------------

TEST_F(PhysicsTest, JointsHoldTheirAnchorsAndBreakPastTheirForce) {
    // None of the joints names another body, so each is tied to a point in the world. The rope has
    // 1 unit of slack at the start. The door's anchor of -1 from its centre at 11 puts the pin at
    // (10, 0), 1 unit from the centre.
    load(R"(
        {"name": "hanging", "position": [0, -1], "components": [{"type": "Rigidbody"}, {"type": "CircleCollider", "radius": 0.2},
            {"type": "RopeJoint", "connectedAnchor": [0, 0], "maxLength": 2}]},
        {"name": "door", "position": [11, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "size": [2, 0.2]},
            {"type": "HingeJoint", "anchor": [-1, 0]}]},
        {"name": "weight", "position": [20, -1], "components": [{"type": "Rigidbody", "mass": 10}, {"type": "CircleCollider"},
            {"type": "DistanceJoint", "connectedAnchor": [20, 0], "breakForce": 50}]})");
    rt.runFor(2.0);
    EXPECT_LT(distance(obj("hanging")->transform().position(), {0, 0}), 2.02f);
    EXPECT_GT(distance(obj("hanging")->transform().position(), {0, 0}), 1.9f);  // it fell until the rope held
    EXPECT_NEAR(distance(obj("door")->transform().position(), {10, 0}), 1.0f, 0.02f);
    EXPECT_LT(obj("door")->transform().position().y, -0.5f);  // swung down about the pin
    // Breaking a joint removes its component from the object, so the lookup gives null and the
    // weight falls freely.
    EXPECT_EQ(obj("weight")->getComponent<DistanceJoint>(), nullptr);  // 98 N on a 50 N joint
    EXPECT_LT(obj("weight")->transform().position().y, -5.0f);
}

// ---------------- presses ----------------

TEST_F(PhysicsTest, APressGoesToTheTopmostColliderAndItsDragsAndReleaseFollowIt) {
    // There is no Rigidbody here: a lone collider takes presses, and the sprite's sortingOrder
    // decides which one is on top.
    auto pressable = [](const std::string& name, Vec2 at, int order) {
        return format(R"({"name": "%s", "position": [%g, %g], "components": [
            {"type": "BoxCollider", "size": [2, 2]}, {"type": "SpriteRenderer", "sortingOrder": %d}, {"type": "PointerProbe"}]})",
                      name.c_str(), at.x, at.y, order);
    };
    // Front covers x -0.5 to 1.5 and back covers -1 to 1, so a press at 0.25 lies on both. Front
    // is made first and wins by its order of 5, since making order would favour back. The ties
    // share both place and order.
    load(pressable("front", {0.5f, 0}, 5) + "," + pressable("back", {0, 0}, 0) + "," + pressable("tieA", {5, 0}, 1) + "," +
         pressable("tieB", {5, 0}, 1));
    using T = InputState::Queued::Type;
    pointer(T::PointerDown, {0.25f, 0});
    pointer(T::PointerMove, {-6, -6});  // well off every collider
    pointer(T::PointerUp, {-6, -6});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"front: down (0.25,0.00)", "front: drag (-6.00,-6.00)",
                                                 "front: up (-6.00,-6.00)"}));
    gEvents.clear();
    pointer(T::PointerDown, {5, 0});  // equal order: the collider made last is on top
    pointer(T::PointerUp, {5, 0});
    // A press on nothing picks no target, so the release after it must not reach tieB, which held
    // the previous press.
    pointer(T::PointerDown, {-6, -6});  // nothing there
    pointer(T::PointerUp, {-6, -6});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"tieB: down (5.00,0.00)", "tieB: up (5.00,0.00)"}));
}

TEST_F(PhysicsTest, ADraggedBodyFollowsThePointerAndFallsWhenLetGo) {
    load(R"({"name": "crate", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "DragBody"}]})");
    using T = InputState::Queued::Type;
    // The grab point is off the centre on purpose: this point of the crate, not its middle, has to
    // follow the pointer.
    pointer(T::PointerDown, {0.2f, 0.2f});
    pointer(T::PointerMove, {3.2f, 2.2f});
    rt.runFor(2.0);
    // Turns the grabbed point back into world space, because the crate may swing about it while it
    // hangs there under gravity.
    Vec2 grabbed = obj("crate")->transform().transformPoint({0.2f, 0.2f});
    EXPECT_LT(distance(grabbed, {3.2f, 2.2f}), 0.1f);
    pointer(T::PointerUp, {3.2f, 2.2f});
    rt.runFor(0.5);
    EXPECT_LT(obj("crate")->transform().position().y, 1.0f);
}

// ---------------- the fixed step ----------------

TEST_F(PhysicsTest, ThePhysicsStepIsTwoHundredthsOfASecondOfGameTime) {
    struct Case {
        double timeScale, frameSec;
        int frames, steps;
    };
    // Steps are whole multiples of 0.02 s of scaled time. Three frames of 1/60 make 0.05 s: two
    // steps, with 0.01 left over. Four frames of 0.02 at half speed make 0.04 s, also two. The
    // case before the third leaves 0.01 behind, which would give it a third step if loading a
    // scene did not start the count afresh.
    for (Case c : std::vector<Case>{{1, 0.02, 1, 1}, {1, 0.01, 1, 0}, {1, 1.0 / 60, 3, 2}, {0.5, 0.02, 4, 2}, {0, 1.0 / 60, 60, 0}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << ", " << c.frames << " frames of " << c.frameSec);
        load(ball("a", {0, 0}));
        body("a")->setVelocity({1, 0});
        rt.setTimeScale(c.timeScale);
        rt.frames(c.frames, c.frameSec);
        // At a speed of 1 the position equals the time stepped. It must sit exactly on a step,
        // with no blending towards the next one.
        EXPECT_NEAR(obj("a")->transform().position().x, 0.02 * c.steps, 1e-6);
    }
}

TEST_F(PhysicsTest, CollidersOfOneLayerThatIgnoreItPassThroughEachOtherAndStillMeetTheRest) {
    // Two balls thrown at each other on layer 3, one of them on towards a wall on layer 0.
    load(format(R"({"name": "a", "position": [-2, 0], "components": [{"type": "Rigidbody", "gravityScale": 0},
                    {"type": "CircleCollider", "radius": 0.5, "layer": 3, "ignoreSameLayer": true}]},
                   {"name": "b", "position": [2, 0], "components": [{"type": "Rigidbody", "gravityScale": 0},
                    {"type": "CircleCollider", "radius": 0.5, "layer": 3, "ignoreSameLayer": true}]},
                   {"name": "wall", "position": [-6, 0], "components": [{"type": "BoxCollider", "size": [1, 4]}]})"));
    body("a")->setVelocity({4, 0});
    body("b")->setVelocity({-4, 0});
    // Both travel 3 units, so a reaches 1 and b reaches -1. Had they collided, they would have met
    // around 0.
    rt.runFor(0.75);
    EXPECT_GT(body("a")->position().x, 0.5f) << "a passed through b";
    EXPECT_LT(body("b")->position().x, -0.5f);
    rt.runFor(1.5);
    // Unhindered, b would be at -7 by now. The wall's face is at -5.5, so a centre to the right of
    // it shows that the shared rule of layer 3 does not reach layer 0.
    EXPECT_GT(body("b")->position().x, -5.5f - 0.01f) << "b stopped at the wall";
}

// ---------------- colliders changed by code ----------------

// Game code sets collider fields directly; the body's fixtures must follow on the next step,
// however long the collider stood unchanged before.
TEST_F(PhysicsTest, ColliderFieldsSetByCodeAfterStepsReshapeTheFixturesOnTheNextStep) {
    struct Case {
        const char* name;
        const char* collider;  // on "part", a child of the body "thing"
        std::function<void(GameObject& part)> change;
        // Looks at the Box2D fixture itself and not at the collider's fields, which would show the
        // new value even if the fixture had not followed.
        std::function<bool(const b2Fixture& f)> changed;
    };
    // The casts here and in centre() are unchecked, so each may be used just on a fixture of the
    // matching shape kind. Both read positions in the body's space, not the part's.
    auto vertex = [](const b2Fixture& f, int i) { return static_cast<const b2PolygonShape*>(f.GetShape())->m_vertices[i]; };
    auto centre = [](const b2Fixture& f) { return static_cast<const b2CircleShape*>(f.GetShape())->m_p; };
    // The part sits at (0, 1) in the body, so an offset of (0, 2) puts the centre at y = 3, and a
    // box 3 wide has its corners at x = 1.5 either way. Layer 5 becomes group -6: in Box2D,
    // fixtures that share a negative group do not collide, and 0 means no group.
    const Case cases[] = {
        {"radius", R"({"type": "CircleCollider", "radius": 0.5})",
         [](GameObject& p) { p.getComponent<CircleCollider>()->setRadius(1); },
         [](const b2Fixture& f) { return f.GetShape()->m_radius == 1.0f; }},
        {"box size", R"({"type": "BoxCollider", "size": [1, 1]})",
         [](GameObject& p) { p.getComponent<BoxCollider>()->setSize({3, 1}); },
         [&](const b2Fixture& f) { return std::fabs(std::fabs(vertex(f, 0).x) - 1.5f) < 1e-5f; }},
        {"polygon point", R"({"type": "PolygonCollider", "points": [[0, 0], [1, 0], [0, 1]]})",
         [](GameObject& p) { auto* poly = p.getComponent<PolygonCollider>();
             // This is a copy, so changing it leaves the collider alone until setPoints hands it
             // back.
             auto points = poly->points();
             points[1] = {4, 0};
             poly->setPoints(points); },
         [&](const b2Fixture& f) {
             // Searches all the vertices because Box2D may reorder them when it builds the
             // polygon, so the changed point need not keep its index.
             auto* s = static_cast<const b2PolygonShape*>(f.GetShape());
             return std::any_of(s->m_vertices, s->m_vertices + s->m_count, [](b2Vec2 v) { return std::fabs(v.x - 4) < 1e-5f; });
         }},
        {"friction", R"({"type": "CircleCollider"})", [](GameObject& p) { p.getComponent<CircleCollider>()->setFriction(0.9f); },
         [](const b2Fixture& f) { return f.GetFriction() == 0.9f; }},
        {"bounciness", R"({"type": "CircleCollider"})", [](GameObject& p) { p.getComponent<CircleCollider>()->setBounciness(0.7f); },
         [](const b2Fixture& f) { return f.GetRestitution() == 0.7f; }},
        {"trigger", R"({"type": "CircleCollider"})", [](GameObject& p) { p.getComponent<CircleCollider>()->setTrigger(true); },
         [](const b2Fixture& f) { return f.IsSensor(); }},
        {"layer", R"({"type": "CircleCollider", "layer": 2, "ignoreSameLayer": true})",
         [](GameObject& p) { p.getComponent<CircleCollider>()->setLayer(5); },
         [](const b2Fixture& f) { return f.GetFilterData().groupIndex == -6; }},
        {"offset", R"({"type": "CircleCollider"})", [](GameObject& p) { p.getComponent<CircleCollider>()->setOffset({0, 2}); },
         [&](const b2Fixture& f) { return std::fabs(centre(f).y - 3) < 1e-5f; }},
        {"part moved in the body", R"({"type": "CircleCollider"})", [](GameObject& p) { p.transform().setLocalPosition({2, 1}); },
         [&](const b2Fixture& f) { return std::fabs(centre(f).x - 2) < 1e-5f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(format(R"({"name": "thing", "components": [{"type": "Rigidbody", "gravityScale": 0}],
                        "children": [{"name": "part", "position": [0, 1], "components": [%s]}]})",
                    c.collider));
        // Several steps pass first, so the change has to be noticed on a collider that has long
        // been settled, not on one still being set up.
        rt.runFor(0.1);
        // The body pointer is kept across the change, so the body must survive it. The fixture
        // list is fetched again afterwards, because fixtures may be replaced.
        b2Body* b = body("thing")->box2dBody();
        ASSERT_TRUE(b && b->GetFixtureList());
        // Guards against a case that proves nothing: the condition must be false before the change
        // for its later truth to mean anything.
        ASSERT_FALSE(c.changed(*b->GetFixtureList())) << "already so before the change";
        c.change(*obj("part"));
        rt.frame(0.02);
        ASSERT_TRUE(b->GetFixtureList());
        EXPECT_TRUE(c.changed(*b->GetFixtureList()));
    }
}

// The world is made anew when a scene's bodies have all gone; what the game set on it and
// bodies kept across loads must not notice.
TEST_F(PhysicsTest, TheNextSceneStepsUnderTheSameGravityAndKeptBodiesStayInTheirWorld) {
    // Set once, before any scene, and not repeated after the loads below; the later speeds depend
    // on it still holding.
    physics().setGravity({0, -2});
    load(ball("first", {0, 0}) + "," + box("floor", {0, -5}, {4, 1}));
    rt.frames(10, 0.02);
    load(R"({"name": "faller", "components": [{"type": "Rigidbody"}, {"type": "CircleCollider"}]},)" +
         box("floor", {0, -5}, {4, 1}));
    // In this second the ball falls about 1 unit, well short of the floor's top at -4.5, so the
    // speed is that of an undisturbed fall.
    rt.frames(50, 0.02);  // one second under -2
    EXPECT_NEAR(body("faller")->velocity().y, -2.0f, 0.05f);

    // The pointer is used after the next load, which is valid because the object is marked to
    // survive it.
    GameObject* kept = obj("faller");
    rt.dontDestroyOnLoad(kept);
    load(box("floor", {0, -5}, {4, 1}));
    rt.frames(5, 0.02);
    ASSERT_TRUE(kept->getComponent<Rigidbody>()->box2dBody());
    // Another 0.1 s brings the speed to about -2.2. A body made anew would be at about -0.2.
    EXPECT_LT(kept->getComponent<Rigidbody>()->velocity().y, -2.0f);  // still falling, not restarted
    // The ball hangs between the ray's start and the floor. Hitting it first shows that the kept
    // body is in the same world that queries now look at.
    auto hit = physics().raycast({0, 10}, {0, -1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject(), kept);
}
