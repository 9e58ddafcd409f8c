// The 3D volumes: which pairs report, enter and exit once each to both parties, poses under
// a turned parent, and the camera's projection.
#include "engine/space3d.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/types.h"

using namespace eng;

namespace {

// Counts the 3D notices its object receives.
class Notices : public Component {
public:
    int enters = 0, exits = 0;
    std::string last;
    void onTriggerEnter3D(Collider3D& other) override {
        ++enters;
        last = other.gameObject()->name();
    }
    void onTriggerExit3D(Collider3D&) override { ++exits; }
};
ENG_REGISTER_COMPONENT(Notices, "Notices") {}

struct Pair {
    Runtime rt;
    // Two objects: "a" at the origin and "b" at x = 10; each gets its volume and body text.
    Pair(const std::string& a, const std::string& b) {
        EXPECT_TRUE(rt.loadSceneFromText(R"({"objects": [
            {"name": "a", "components": [{"type": "Transform3D"}, {"type": "Notices"}, )" + a + R"(]},
            {"name": "b", "components": [{"type": "Transform3D", "position": [10, 0, 0]}, {"type": "Notices"}, )" + b + R"(]}]})"));
        rt.frame(0.02);
    }
    void moveB(Vec3 p) {
        rt.find("b")->getComponent<Transform3D>()->localPosition = p;
        rt.frame(0.02);
    }
    Notices& at(const char* name) { return *rt.find(name)->getComponent<Notices>(); }
};

TEST(Volumes3D, ATriggerAndABodyReportEnterAndExitOnceToBoth) {
    const std::string trigger = R"({"type": "BoxCollider3D", "isTrigger": true, "size": [2, 2, 2]})";
    const std::string sphereBody = R"({"type": "Rigidbody3D"}, {"type": "SphereCollider3D", "radius": 0.5})";
    const std::string boxBody = R"({"type": "Rigidbody3D"}, {"type": "BoxCollider3D"})";
    const std::string sphereTrigger = R"({"type": "SphereCollider3D", "isTrigger": true, "radius": 1})";
    const std::string solid = R"({"type": "BoxCollider3D"})";
    struct Case {
        std::string a, b;
        Vec3 touching;  // where b touches a
        bool reports;
    } cases[] = {
        {trigger, sphereBody, {1.4f, 0, 0}, true},         // the sphere reaches the box's face
        {trigger, sphereBody, {1.4f, 1.4f, 0}, false},     // but not its corner
        {trigger, boxBody, {1.4f, 0.5f, -1.4f}, true},
        {trigger, boxBody, {1.6f, 0, 0}, false},
        {sphereTrigger, sphereBody, {0, 0, 1.49f}, true},
        {sphereTrigger, sphereBody, {0, 0, 1.51f}, false},
        {trigger, solid, {0, 0, 0}, false},                // no body on either side
        {solid, boxBody, {0, 0, 0}, false},                // no trigger on either side
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        Pair p(c.a, c.b);
        p.moveB(c.touching);
        p.moveB(c.touching);  // staying inside tells nothing more
        EXPECT_EQ(p.at("a").enters, c.reports ? 1 : 0);
        EXPECT_EQ(p.at("b").enters, c.reports ? 1 : 0);
        if (c.reports) {
            EXPECT_EQ(p.at("a").last, "b");
        }
        p.moveB({10, 0, 0});
        EXPECT_EQ(p.at("a").exits, c.reports ? 1 : 0);
        EXPECT_EQ(p.at("b").exits, c.reports ? 1 : 0);
    }
}

TEST(Volumes3D, ASwitchedOffVolumeLeavesWithoutANoticeAndEntersAgainWhenBack) {
    Pair p(R"({"type": "BoxCollider3D", "isTrigger": true, "size": [2, 2, 2]})",
           R"({"type": "Rigidbody3D"}, {"type": "SphereCollider3D", "radius": 0.5})");
    p.moveB({0, 0, 0});
    p.rt.find("b")->setActive(false);
    p.rt.frame(0.02);
    EXPECT_EQ(p.at("a").exits, 0);
    p.rt.find("b", true)->setActive(true);
    p.rt.frame(0.02);
    EXPECT_EQ(p.at("a").enters, 2);
}

TEST(Poses3D, AChildFollowsItsTurnedParentAndCanBePlacedInTheWorld) {
    Runtime rt;
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
        {"name": "arm", "components": [{"type": "Transform3D", "position": [1, 2, 3], "rotation": [0, 90, 0]}], "children": [
          {"name": "hand", "components": [{"type": "Transform3D", "position": [0, 0, 2]}]}]}]})"));
    auto* hand = rt.find("hand")->getComponent<Transform3D>();
    Vec3 p = hand->position();  // a quarter turn about up carries forward (z) onto x
    EXPECT_NEAR(p.x, 3, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 3, 1e-5f);
    hand->setPosition({-0.2f, -0.8f, 0});
    Vec3 q = hand->position();
    EXPECT_NEAR(q.x, -0.2f, 1e-5f);
    EXPECT_NEAR(q.y, -0.8f, 1e-5f);
    EXPECT_NEAR(q.z, 0, 1e-5f);
}

TEST(Poses3D, SceneDataRefusesARotationThatIsNotThreeNumbers) {
    LogCapture log;
    Runtime rt;
    EXPECT_FALSE(rt.loadSceneFromText(R"({"objects": [{"name": "x", "components": [{"type": "Transform3D", "rotation": [0, 90]}]}]})"));
    EXPECT_TRUE(log.contains("expects three numbers"));
}

TEST(Camera3DProjection, PointsAheadLandOnTheScreenAboutItsCentre) {
    Runtime rt;
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "eye", "components": [{"type": "Transform3D"}, {"type": "Camera3D", "fieldOfView": 90}]}]})"));
    Camera3D* cam = Camera3D::main();
    ASSERT_NE(cam, nullptr);
    Vec3 centre = cam->worldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(centre.x, 640, 1e-3f);
    EXPECT_NEAR(centre.y, 360, 1e-3f);
    EXPECT_NEAR(centre.z, 5, 1e-5f);
    // With 90 degrees of view, a point as far up as it is ahead sits on the top edge.
    Vec3 top = cam->worldToScreenPoint({0, 5, 5});
    EXPECT_NEAR(top.y, 0, 1e-2f);
    Vec3 right = cam->worldToScreenPoint({2, 0, 4});
    EXPECT_NEAR(right.x, 640 + 0.5f * 360, 1e-2f);
    EXPECT_LT(cam->worldToScreenPoint({0, 0, -5}).z, 0);  // behind
}

}  // namespace
