// Queries: rays and overlaps against the colliders, with layer masks and trigger filtering.
#include <box2d/box2d.h>

#include <algorithm>
#include <climits>

#include "engine/log.h"
#include "engine/physics_internal.h"
#include "engine/sprite.h"

namespace eng {

using namespace physics_detail;

namespace {

// A null collider fails. The layer's bit must be set in the mask: layer 3 passes mask 8, since 8
// >> 3 is 1. Masking with 31 keeps the shift inside 32 bits.
bool passes(const Collider* c, const QueryFilter& f) {
    if (!c || (c->isTrigger() && !f.hitTriggers)) return false;
    return ((f.layerMask >> (static_cast<unsigned>(c->layer()) & 31u)) & 1u) != 0;
}

// The sorting order a collider is drawn with: its object's sprite or the nearest parent's.
int drawOrderOf(const Collider& c) {
    // The walk starts at the collider's own object and stops at the first sprite found; with none
    // up to the root the order is 0.
    for (const GameObject* g = c.gameObject(); g; g = g->parent())
        if (auto* s = g->getComponent<SpriteRenderer>()) return s->sortingOrder;
    return 0;
}

Collider* topmost(const std::vector<Collider*>& found) {
    Collider* best = nullptr;
    int bestOrder = INT_MIN;
    for (Collider* c : found) {
        int order = drawOrderOf(*c);
        // Equal sorting orders go to the higher serial, so the answer does not hang on the order
        // of the list. Testing best first lets an order of INT_MIN win too.
        if (!best || order > bestOrder || (order == bestOrder && c->serial() > best->serial())) {
            best = c;
            bestOrder = order;
        }
    }
    return best;
}

// A collider with several fixtures is found once for each. Sorting brings the repeats together,
// which unique needs, and gives callers an order that does not depend on Box2D's tree.
void sortBySerial(std::vector<Collider*>& v) {
    std::sort(v.begin(), v.end(), [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Every collider whose shape overlaps `shape` placed at `xf`.
std::vector<Collider*> overlapShape(b2World& world, const b2Shape& shape, const b2Transform& xf, const QueryFilter& filter) {
    struct Query : b2QueryCallback {
        const b2Shape* shape;
        b2Transform xf;
        QueryFilter filter;
        std::vector<Collider*> found;
        bool ReportFixture(b2Fixture* f) override {
            Collider* c = colliderOf(f);
            // QueryAABB goes by enlarged boxes and so reports near misses; the exact shape test
            // settles it. Child index 0 is enough, as polygons and circles have a single child.
            if (passes(c, filter) && b2TestOverlap(shape, 0, f->GetShape(), 0, xf, f->GetBody()->GetTransform()))
                found.push_back(c);
            // True asks Box2D to go on; false would end the search at this fixture.
            return true;
        }
    } q;
    q.shape = &shape;
    q.xf = xf;
    q.filter = filter;
    b2AABB box;
    shape.ComputeAABB(&box, xf, 0);
    world.QueryAABB(&q, box);
    sortBySerial(q.found);
    return q.found;
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec2 origin, Vec2 direction, float maxDistance, QueryFilter filter) {
    syncTransforms();
    Vec2 dir = direction.normalized();
    // Infinity and NaN both become the unlimited length, so the ray still has an end point.
    float length = std::isfinite(maxDistance) ? maxDistance : kUnlimitedRayLength;
    if (dir == Vec2{} || !finite(origin) || !finite(dir) || !(length > 1e-6f)) return {};
    struct Cast : b2RayCastCallback {
        QueryFilter filter;
        float length = 0;
        bool firstOnly = false;
        std::vector<RaycastHit> hits;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
            Collider* c = colliderOf(f);
            // To Box2D, -1 means pass over this fixture and carry on, while 1 carries on with the
            // ray at its full length.
            if (!passes(c, filter)) return -1;
            hits.push_back({c, fromB2(p), fromB2(n), fraction * length, fraction});
            return firstOnly ? fraction : 1;
        }
    } cast;
    cast.filter = filter;
    cast.length = length;
    // Box2D stops the program on a ray whose end, in floats, is its start (a short ray far
    // out) or lies past the float range.
    const b2Vec2 from = toB2(origin), to = toB2(origin + dir * length);
    const float spanSquared = (to - from).LengthSquared();
    // Written as a negated test so that NaN is refused as well. The square overflows a float from
    // about 1.8e19 units, so longer spans are turned away too.
    if (!(spanSquared > 0.0f) || !std::isfinite(spanSquared)) return {};
    world_->RayCast(&cast, from, to);
    // Box2D reports fixtures in no set order. Sorting by fraction first is what makes the loop
    // below keep the nearest hit: A at 0.2, B at 0.4 and A at 0.6 leave A at 0.2 and B.
    std::stable_sort(cast.hits.begin(), cast.hits.end(), [](auto& x, auto& y) { return x.fraction < y.fraction; });
    std::vector<RaycastHit> out;
    for (auto& h : cast.hits)  // one hit per collider, its nearest
        if (std::none_of(out.begin(), out.end(), [&](auto& o) { return o.collider == h.collider; })) out.push_back(h);
    return out;
}

// The list comes back sorted by distance, so its front is the nearest hit.
std::optional<RaycastHit> PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float maxDistance, QueryFilter filter) {
    auto hits = raycastAll(origin, direction, maxDistance, filter);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

// The corners may be any two opposite ones: (3,1) and (1,5) give centre (2,3) and size (2,4).
std::vector<Collider*> PhysicsWorld::overlapArea(Vec2 cornerA, Vec2 cornerB, QueryFilter filter) {
    Vec2 lo{std::min(cornerA.x, cornerB.x), std::min(cornerA.y, cornerB.y)};
    Vec2 hi{std::max(cornerA.x, cornerB.x), std::max(cornerA.y, cornerB.y)};
    return overlapBox((lo + hi) * 0.5f, hi - lo, 0, filter);
}

std::vector<Collider*> PhysicsWorld::overlapBox(Vec2 center, Vec2 size, float angleDegrees, QueryFilter filter) {
    if (!finite(center) || !finite(size) || !finite(angleDegrees)) return {};
    syncTransforms();
    constexpr float kThinnest = 1e-4f;  // a zero-width box still finds what it touches
    b2PolygonShape box;
    // SetAsBox takes half sizes, so (2,4) is passed as 1 and 2. The absolute value lets a negative
    // size work like a positive one.
    box.SetAsBox(std::max(std::fabs(size.x) * 0.5f, kThinnest), std::max(std::fabs(size.y) * 0.5f, kThinnest));
    return overlapShape(*world_, box, b2Transform(toB2(center), b2Rot(angleDegrees * kDegToRad)), filter);
}

std::vector<Collider*> PhysicsWorld::overlapCircle(Vec2 center, float radius, QueryFilter filter) {
    if (!finite(center) || !finite(radius)) return {};
    syncTransforms();
    b2CircleShape circle;
    // A zero or negative radius becomes a tiny circle, which works as a point test.
    circle.m_radius = std::max(radius, 1e-4f);
    return overlapShape(*world_, circle, b2Transform(toB2(center), b2Rot(0)), filter);
}

std::vector<Collider*> PhysicsWorld::overlapPointAll(Vec2 point, QueryFilter filter) {
    if (!finite(point)) return {};
    syncTransforms();
    struct Query : b2QueryCallback {
        b2Vec2 point;
        QueryFilter filter;
        std::vector<Collider*> found;
        bool ReportFixture(b2Fixture* f) override {
            Collider* c = colliderOf(f);
            // The tree query only narrows the candidates; TestPoint checks the real shape.
            if (passes(c, filter) && f->TestPoint(point)) found.push_back(c);
            return true;
        }
    } q;
    q.point = toB2(point);
    q.filter = filter;
    b2AABB box;
    // A small margin round the point gives the tree query a box with some area.
    box.lowerBound = q.point - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = q.point + b2Vec2(1e-4f, 1e-4f);
    world_->QueryAABB(&q, box);
    sortBySerial(q.found);
    return q.found;
}

Collider* PhysicsWorld::overlapPoint(Vec2 point, QueryFilter filter) { return topmost(overlapPointAll(point, filter)); }

Collider* PhysicsWorld::colliderAt(Vec2 point) { return topmost(overlapPointAll(point, QueryFilter{})); }

// Finds a control near the point even when the point misses its shape. It answers null unless the
// reach is above 1 and a test for controls has been set.
Collider* PhysicsWorld::reachableAt(Vec2 point) {
    if (!finite(point) || !(pointerReach_ > 1) || !isControl_) return nullptr;
    syncTransforms();
    // A fixture reaches the point when its box, grown about its centre by the reach, holds it.
    struct Query : b2QueryCallback {
        b2Vec2 point;
        float reach = 1;
        const std::function<bool(const GameObject&)>* isControl = nullptr;
        Collider* best = nullptr;
        float bestArea = 0;
        bool ReportFixture(b2Fixture* f) override {
            Collider* c = colliderOf(f);
            if (!c || !c->gameObject() || !passes(c, QueryFilter{}) || !(*isControl)(*c->gameObject())) return true;
            const b2AABB& box = f->GetAABB(0);
            b2Vec2 centre = box.GetCenter(), half = box.GetExtents();
            b2Vec2 d = point - centre;
            // With a half width of 0.5 and a reach of 1.5 the point may lie up to 0.75 from the
            // centre. The box is axis-aligned, so a turned shape counts by its bounds.
            if (std::fabs(d.x) > half.x * reach || std::fabs(d.y) > half.y * reach) return true;
            float area = half.x * half.y;
            // Where grown boxes overlap the smallest fixture wins, so a large control does not
            // swallow a small one beside it. On equal areas the first reported stays.
            if (!best || area < bestArea) {
                best = c;
                bestArea = area;
            }
            return true;
        }
    } q;
    q.point = toB2(point);
    q.reach = pointerReach_;
    q.isControl = &isControl_;
    // This caps what a large reach can do: a fixture whose box lies outside this square is never
    // offered, even if its grown box would hold the point.
    constexpr float kFarthestReach = 4.0f;  // world units searched round the point
    b2AABB box;
    box.lowerBound = q.point - b2Vec2(kFarthestReach, kFarthestReach);
    box.upperBound = q.point + b2Vec2(kFarthestReach, kFarthestReach);
    world_->QueryAABB(&q, box);
    return q.best;
}

}  // namespace eng
