// Collider and body fields reach Box2D on the next step whichever way they were written (a
// script's setter, the component registry as the editor's field panel writes, a scene load),
// and a component whose fields stay as they are is left alone.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/types.h"

using namespace eng;

namespace {

// Records what a field write got wrong.
struct ProblemList : FieldLoader {
    // Stays empty when a field accepts its value; otherwise it holds the messages in the order
    // they came.
    std::vector<std::string> problems;
    void error(const std::string& message) override { problems.push_back(message); }
    // Drops the callback unanswered. That is enough here, because none of the fields in the table
    // refers to another object.
    void resolveObject(const std::string&, std::function<void(GameObject*)>) override {}
};

// Finds the fixture by the component's address, which the fixture carries in its user data. The
// ballast's fixture may hang on the same body, so the first in the list need not be the right one.
// Null means the component has no fixture on this body.
b2Fixture* fixtureOf(const Component& c, b2Body& body) {
    for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
        if (f->GetUserData().pointer == reinterpret_cast<std::uintptr_t>(&c)) return f;
    return nullptr;
}

// Walks the body's own joint edges, so joints between other bodies are not counted. Each
// comparison adds 0 or 1.
int jointsOfType(const b2Body& body, b2JointType type) {
    int n = 0;
    for (const b2JointEdge* e = body.GetJointList(); e; e = e->next) n += e->joint->GetType() == type;
    return n;
}

// One field and the same new value in two forms: `value` as JSON for the registry and the scene,
// `script` as a setter call. The two must agree, since `reached` judges both. It looks only at
// Box2D's side and must be false for the defaults.
struct FieldCase {
    const char* type;   // "Rigidbody" or a collider type
    const char* field;
    const char* value;  // as scene data
    std::function<void(Component&)> script;
    std::function<bool(const b2Body&, const b2Fixture&)> reached;
};

// The object "thing": a Rigidbody, a collider at its origin (the one under test, or a
// circle when the body is) and a ballast circle on a child two units to the right, so that
// densities show in the centre of mass. `field` set to `value` on the component under test.
std::string thing(const std::string& type, const std::string& field = "", const std::string& value = "") {
    const bool onBody = type == "Rigidbody";
    // The value goes in as it stands, so it must already be valid JSON: thing("BoxCollider",
    // "density", "5") adds `, "density": 5` to the collider. For ignoreSameLayer the key then
    // stands twice in one object, first true and then the case's false, and the case counts on the
    // later one being used.
    const std::string set = field.empty() ? "" : R"(, ")" + field + R"(": )" + value;
    const std::string body = R"({"type": "Rigidbody")" + (onBody ? set : "") + "}";
    const std::string shape =
        R"({"type": ")" + (onBody ? std::string("CircleCollider") : type) + R"(", "ignoreSameLayer": true)" + (onBody ? "" : set) + "}";
    return R"({"objects": [{"name": "thing", "components": [)" + body + ", " + shape +
           R"(], "children": [{"name": "ballast", "position": [2, 0], "components": [{"type": "CircleCollider"}]}]}]})";
}

// The ballast is on a child, so the object's own collider is the one under test, or the plain
// circle when the body is.
const Component& shapeOf(GameObject& g) { return *g.getComponent<Collider>(); }

}  // namespace

TEST(PhysicsChanges, EveryColliderAndBodyFieldReachesBox2DOnTheNextStepHoweverItWasWritten) {
    // Looks through all the vertices, because Box2D orders a polygon's points its own way and no
    // index can be relied on. The cases hold this lambda by reference, so it is declared before
    // them.
    auto vertexX = [](const b2Fixture& f, float x) {
        auto* s = static_cast<const b2PolygonShape*>(f.GetShape());
        for (int i = 0; i < s->m_count; ++i)
            if (std::fabs(s->m_vertices[i].x - x) < 1e-5f) return true;
        return false;
    };
    // Some fields show only indirectly. A frozen axis appears as one wheel joint. A denser box at
    // the origin pulls the centre of mass back from the ballast at x = 2 to below 0.5. Layer 5
    // gives group -6, that is -(5 + 1): Box2D never lets two fixtures of the same negative group
    // collide, while group 0 leaves the matter to the other filter bits. A box 3 wide has its
    // corners at x = 1.5 and -1.5.
    const FieldCase cases[] = {
        {"Rigidbody", "mass", "3", [](Component& c) { static_cast<Rigidbody&>(c).setMass(3); },
         [](const b2Body& b, const b2Fixture&) { return b.GetMass() == 3.0f; }},
        {"Rigidbody", "gravityScale", "0.5", [](Component& c) { static_cast<Rigidbody&>(c).setGravityScale(0.5f); },
         [](const b2Body& b, const b2Fixture&) { return b.GetGravityScale() == 0.5f; }},
        {"Rigidbody", "isKinematic", "true", [](Component& c) { static_cast<Rigidbody&>(c).setKinematic(true); },
         [](const b2Body& b, const b2Fixture&) { return b.GetType() == b2_kinematicBody; }},
        {"Rigidbody", "freezePositionX", "true", [](Component& c) { static_cast<Rigidbody&>(c).setFreezePositionX(true); },
         [](const b2Body& b, const b2Fixture&) { return jointsOfType(b, e_wheelJoint) == 1; }},
        {"Rigidbody", "freezePositionY", "true", [](Component& c) { static_cast<Rigidbody&>(c).setFreezePositionY(true); },
         [](const b2Body& b, const b2Fixture&) { return jointsOfType(b, e_wheelJoint) == 1; }},
        {"Rigidbody", "freezeRotation", "true", [](Component& c) { static_cast<Rigidbody&>(c).setFreezeRotation(true); },
         [](const b2Body& b, const b2Fixture&) { return b.IsFixedRotation(); }},
        {"Rigidbody", "linearDamping", "0.3", [](Component& c) { static_cast<Rigidbody&>(c).setLinearDamping(0.3f); },
         [](const b2Body& b, const b2Fixture&) { return b.GetLinearDamping() == 0.3f; }},
        {"Rigidbody", "angularDamping", "0.7", [](Component& c) { static_cast<Rigidbody&>(c).setAngularDamping(0.7f); },
         [](const b2Body& b, const b2Fixture&) { return b.GetAngularDamping() == 0.7f; }},
        {"Rigidbody", "simulated", "false", [](Component& c) { static_cast<Rigidbody&>(c).setSimulated(false); },
         [](const b2Body& b, const b2Fixture&) { return !b.IsEnabled(); }},
        {"CircleCollider", "isTrigger", "true", [](Component& c) { static_cast<Collider&>(c).setTrigger(true); },
         [](const b2Body&, const b2Fixture& f) { return f.IsSensor(); }},
        {"BoxCollider", "density", "5", [](Component& c) { static_cast<Collider&>(c).setDensity(5); },
         [](const b2Body& b, const b2Fixture&) { return b.GetLocalCenter().x < 0.5f; }},
        {"CircleCollider", "friction", "0.9", [](Component& c) { static_cast<Collider&>(c).setFriction(0.9f); },
         [](const b2Body&, const b2Fixture& f) { return f.GetFriction() == 0.9f; }},
        {"CircleCollider", "bounciness", "0.7", [](Component& c) { static_cast<Collider&>(c).setBounciness(0.7f); },
         [](const b2Body&, const b2Fixture& f) { return f.GetRestitution() == 0.7f; }},
        {"CircleCollider", "layer", "5", [](Component& c) { static_cast<Collider&>(c).setLayer(5); },
         [](const b2Body&, const b2Fixture& f) { return f.GetFilterData().groupIndex == -6; }},
        {"CircleCollider", "ignoreSameLayer", "false", [](Component& c) { static_cast<Collider&>(c).setIgnoreSameLayer(false); },
         [](const b2Body&, const b2Fixture& f) { return f.GetFilterData().groupIndex == 0; }},
        {"CircleCollider", "offset", "[0, 2]", [](Component& c) { static_cast<Collider&>(c).setOffset({0, 2}); },
         [](const b2Body&, const b2Fixture& f) { return static_cast<const b2CircleShape*>(f.GetShape())->m_p.y == 2.0f; }},
        {"BoxCollider", "size", "[3, 1]", [](Component& c) { static_cast<BoxCollider&>(c).setSize({3, 1}); },
         [&](const b2Body&, const b2Fixture& f) { return vertexX(f, 1.5f); }},
        {"CircleCollider", "radius", "1", [](Component& c) { static_cast<CircleCollider&>(c).setRadius(1); },
         [](const b2Body&, const b2Fixture& f) { return f.GetShape()->m_radius == 1.0f; }},
        {"PolygonCollider", "points", "[[0, 0], [4, 0], [0, 1]]",
         [](Component& c) { static_cast<PolygonCollider&>(c).setPoints({{0, 0}, {4, 0}, {0, 1}}); },
         [&](const b2Body&, const b2Fixture& f) { return vertexX(f, 4); }},
    };
    enum class Route { Script, Registry, SceneLoad };
    log::setEcho(false);
    Runtime rt;
    for (const FieldCase& c : cases)
        for (Route route : {Route::Script, Route::Registry, Route::SceneLoad}) {
            const char* by = route == Route::Script ? "a script" : route == Route::Registry ? "the registry" : "a scene load";
            SCOPED_TRACE(std::string(c.type) + "." + c.field + " written by " + by);
            // Each route starts from a newly loaded scene with the field at its default, so
            // nothing written in an earlier turn can carry over in the shared runtime.
            ASSERT_TRUE(rt.loadSceneFromText(thing(c.type), "scene"));
            rt.runFor(0.1);  // long enough to settle: the change comes to a world at rest
            GameObject* g = rt.find("thing");
            ASSERT_TRUE(g);
            Component* target = g->getComponent(c.type);
            ASSERT_TRUE(target);
            b2Body* body = g->getComponent<Rigidbody>()->box2dBody();
            ASSERT_TRUE(body && fixtureOf(shapeOf(*g), *body));
            // Without this check a case whose default already fits `reached` would pass even if
            // the write never arrived.
            ASSERT_FALSE(c.reached(*body, *fixtureOf(shapeOf(*g), *body))) << "so before the change";

            if (route == Route::Script) {
                c.script(*target);
            } else if (route == Route::Registry) {
                ProblemList problems;
                const FieldInfo* field = target->type()->findField(c.field);
                ASSERT_TRUE(field);
                // The value is parsed and loaded as scene data, with no setter called here. A
                // refused value would show up in `problems`, not as a puzzling failure further
                // down.
                field->load(*target, Json::parse(c.value), problems);
                EXPECT_TRUE(problems.problems.empty()) << problems.problems.front();
            } else {
                ASSERT_TRUE(rt.loadSceneFromText(thing(c.type, c.field, c.value), "scene"));
                // The load makes the objects anew, so `g` is looked up again. `target` and `body`
                // belong to the earlier scene and must not be used after this.
                g = rt.find("thing");
            }
            // This single frame is all the time a change gets to reach Box2D.
            rt.frame(0.02);
            // Body and fixture are fetched again, because a change may be carried out by making
            // them anew and the earlier pointers would then dangle.
            body = g->getComponent<Rigidbody>()->box2dBody();
            ASSERT_TRUE(body && fixtureOf(shapeOf(*g), *body));
            EXPECT_TRUE(c.reached(*body, *fixtureOf(shapeOf(*g), *body)));
        }
}

// What Box2D holds for a component whose fields nobody set stays as it is: its fixtures are
// not made again and its settings not sent again, while the bodies move, while code moves
// other objects and while another component's fields change.
TEST(PhysicsChanges, ComponentsWhoseFieldsStayAsTheyAreAreNotSentAgain) {
    log::setEcho(false);
    Runtime rt;
    // The bodies start 5 units apart with no gravity, so they rest without touching and no contact
    // disturbs what is measured.
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [
        {"name": "still", "position": [-5, 0], "components": [{"type": "Rigidbody", "gravityScale": 0}, {"type": "CircleCollider"}]},
        {"name": "rolling", "position": [0, 0], "components": [{"type": "Rigidbody", "gravityScale": 0}, {"type": "BoxCollider"}]},
        {"name": "changed", "position": [5, 0], "components": [{"type": "Rigidbody", "gravityScale": 0}, {"type": "CircleCollider"}]}]})",
                                     "scene"));
    rt.runFor(0.1);
    // Holds the pointers as they were at the start; a fixture made again would show as a different
    // address at the end.
    struct Watched {
        const char* name;
        b2Body* body;
        b2Fixture* fixture;
    };
    std::vector<Watched> watched;
    for (const char* name : {"still", "rolling"}) {
        b2Body* b = rt.find(name)->getComponent<Rigidbody>()->box2dBody();
        ASSERT_TRUE(b && b->GetFixtureList());
        // Marks Box2D's side: sending the fields again would put the components' values back.
        b->SetGravityScale(0.25f);
        // 0.25 and 0.125 are exact in a float, so the checks at the end can ask for equality. Both
        // are written straight to Box2D, and the components know nothing of them.
        b->GetFixtureList()->SetFriction(0.125f);
        watched.push_back({name, b, b->GetFixtureList()});
    }
    // Velocity is set after the marks, so the check also covers a body that code sets moving: this
    // must not send its other fields again.
    rt.find("rolling")->getComponent<Rigidbody>()->setVelocity({1, 0});

    GameObject* changed = rt.find("changed");
    // A collider field, a body field and a position are changed on the third object. All three
    // must arrive, which shows that the steps do send changes while the watched pair is left
    // alone.
    changed->getComponent<Collider>()->setFriction(0.9f);
    changed->getComponent<Rigidbody>()->setLinearDamping(0.5f);
    changed->transform().setPosition({6, 1});
    rt.runFor(0.5);

    b2Body* other = changed->getComponent<Rigidbody>()->box2dBody();
    EXPECT_EQ(other->GetFixtureList()->GetFriction(), 0.9f);
    EXPECT_EQ(other->GetLinearDamping(), 0.5f);
    EXPECT_NEAR(other->GetPosition().x, 6.0f, 1e-5f);
    for (const Watched& w : watched) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.body->GetFixtureList(), w.fixture) << "its fixture was made again";
        EXPECT_EQ(w.fixture->GetFriction(), 0.125f);
        EXPECT_EQ(w.body->GetGravityScale(), 0.25f);
    }
    // Half a second at 1 unit a second is about 0.5, and 0.4 leaves room for a step not yet taken.
    // Only x is checked, since the marked gravity scale can move the body in y.
    EXPECT_GT(rt.find("rolling")->transform().position().x, 0.4f) << "the rolling body's pose is written back";
}

// A field set while its component is switched off, or before it goes live, is there when
// it comes on.
TEST(PhysicsChanges, FieldsSetWhileAComponentIsOffTakeEffectWhenItComesOn) {
    log::setEcho(false);
    Runtime rt;
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "thing", "components": [
        {"type": "Rigidbody", "gravityScale": 0}, {"type": "CircleCollider"}]}]})",
                                     "scene"));
    rt.runFor(0.1);
    GameObject* g = rt.find("thing");
    auto* rb = g->getComponent<Rigidbody>();
    auto* circle = g->getComponent<CircleCollider>();
    rb->setEnabled(false);
    circle->setEnabled(false);
    // This frame lets the switching off take effect, so the fields below are set on components
    // that are really off.
    rt.frame(0.02);
    rb->setGravityScale(2);
    circle->setRadius(1.5f);
    // One more frame while still off: the new values must outlast it and not be used up or
    // forgotten before the components come on.
    rt.frame(0.02);
    rb->setEnabled(true);
    circle->setEnabled(true);
    rt.frame(0.02);
    // The body is asked for again, as switching the components off and on may have replaced it.
    ASSERT_TRUE(rb->box2dBody() && rb->box2dBody()->GetFixtureList());
    EXPECT_EQ(rb->box2dBody()->GetGravityScale(), 2.0f);
    EXPECT_EQ(rb->box2dBody()->GetFixtureList()->GetShape()->m_radius, 1.5f);

    // This object has a collider but no Rigidbody, so it has no body of its own to ask and is
    // looked for in the world by a point. It stands at x = 10, clear of the circle of radius 1.5.
    GameObject* late = rt.createObject("late");
    late->transform().setPosition({10, 0});
    auto* box = late->addComponent<BoxCollider>();
    // Set between adding the component and its first frame, so the fixture has to be made with
    // this size from the start.
    box->setSize({2, 4});
    rt.frame(0.02);
    // The box spans x 9 to 11 and y -2 to 2, so the point lies just inside its corner. A box of 1
    // by 1 would end at x = 10.5 and y = 0.5 and miss it.
    EXPECT_EQ(physics().overlapPoint({10.9f, 1.9f}), box) << "the size set as it was added";
}
