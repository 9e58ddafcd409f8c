// Contacts and trigger areas: solid contacts recorded during the step and trigger overlaps
// tracked after it, all delivered to the components once the step is over.
#include <box2d/box2d.h>

#include <algorithm>

#include "engine/log.h"
#include "engine/physics_internal.h"

namespace eng {

using namespace physics_detail;

// Gathers the present overlaps, then compares them with the pairs of the last call to record
// enters and exits. Nothing is delivered here; the records wait in contacts_ for deliverContacts.
void PhysicsWorld::trackTriggers() {
    struct Finder : b2QueryCallback {
        Collider* trigger;
        b2Fixture* fixture;
        std::vector<TriggerPair>* out;
        bool ReportFixture(b2Fixture* f) override {
            Collider* other = colliderOf(f);
            b2Body* mine = fixture->GetBody();
            // Returning true goes on with the query; false would end it and miss the remaining
            // fixtures.
            if (!other || other == trigger || f->GetBody() == mine) return true;
            if (!trigger->attachedRigidbody() && !other->attachedRigidbody()) return true;  // two parts of the scenery
            // The query compares only bounding boxes, which can meet while the shapes do not.
            if (!b2TestOverlap(fixture->GetShape(), 0, f->GetShape(), 0, mine->GetTransform(), f->GetBody()->GetTransform()))
                return true;
            // The lower serial goes first, so a pair has one key whichever side found it: 5
            // meeting 3 and 3 meeting 5 both give lo 3, hi 5.
            bool mineFirst = trigger->serial() < other->serial();
            TriggerPair p;
            p.lo = mineFirst ? trigger->serial() : other->serial();
            p.hi = mineFirst ? other->serial() : trigger->serial();
            p.a = mineFirst ? trigger : other;
            p.b = mineFirst ? other : trigger;
            out->push_back(std::move(p));
            return true;
        }
    };
    std::vector<TriggerPair> now;
    Finder finder;
    finder.out = &now;
    for (Collider* t : colliders_) {
        if (!t->isTrigger()) continue;
        finder.trigger = t;
        for (b2Fixture* f : t->fixtures_) {
            if (!f->GetBody()->IsEnabled()) continue;
            finder.fixture = f;
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), 0);
            world_->QueryAABB(&finder, box);
        }
    }
    auto byKey = [](const TriggerPair& x, const TriggerPair& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi; };
    auto same = [](const TriggerPair& x, const TriggerPair& y) { return x.lo == y.lo && x.hi == y.hi; };
    // Two triggers find each other twice, and a collider with several fixtures can be found once
    // for each. Sorting brings the copies together for unique and gives the merge below its order.
    std::sort(now.begin(), now.end(), byKey);
    now.erase(std::unique(now.begin(), now.end(), same), now.end());

    std::vector<TriggerPair> kept;
    kept.reserve(now.size());
    // Walks both sorted lists at once. With old pairs 1-2, 1-4 and new ones 1-2, 1-3, the first is
    // kept, 1-3 enters and 1-4 exits. The kept list comes out sorted, as the next call needs.
    std::size_t i = 0, k = 0;
    while (i < triggerPairs_.size() || k < now.size()) {
        if (k == now.size() || (i < triggerPairs_.size() && byKey(triggerPairs_[i], now[k]))) {
            TriggerPair& gone = triggerPairs_[i++];
            // A pair whose enter was never delivered ends silently, so no component hears an exit
            // without its enter.
            if (gone.entered) contacts_.push_back({ContactRecord::Kind::TriggerExit, gone.a, gone.b, {}, {}});
        } else if (i == triggerPairs_.size() || byKey(now[k], triggerPairs_[i])) {
            contacts_.push_back({ContactRecord::Kind::TriggerEnter, now[k].a, now[k].b, {}, {}});
            kept.push_back(std::move(now[k++]));
        } else {
            // The old entry is kept, not the new one, because it carries the entered flag.
            kept.push_back(std::move(triggerPairs_[i++]));
            ++k;
        }
    }
    triggerPairs_ = std::move(kept);
}

// Ends the pairs of one collider at once, without waiting for the next trackTriggers.
void PhysicsWorld::endTriggerPairsOf(Collider& c) {
    std::vector<ContactRecord> exits;
    auto it = std::remove_if(triggerPairs_.begin(), triggerPairs_.end(), [&](const TriggerPair& p) {
        if (p.lo != c.serial() && p.hi != c.serial()) return false;
        if (p.entered) exits.push_back({ContactRecord::Kind::TriggerExit, p.a, p.b, {}, {}});
        return true;
    });
    // The pairs are gone before any exit is delivered, so hooks run below cannot meet them again.
    triggerPairs_.erase(it, triggerPairs_.end());
    if (unloading_) return;
    // During a delivery the exits join the end of the list, behind the records still waiting;
    // otherwise they go out right away.
    if (delivering_) {
        contacts_.insert(contacts_.end(), exits.begin(), exits.end());
        return;
    }
    for (auto& r : exits) deliver(r);
}

void PhysicsWorld::deliverContacts() {
    if (unloading_) {
        contacts_.clear();
        return;
    }
    delivering_ = true;
    for (std::size_t i = 0; i < contacts_.size(); ++i) {
        // Copied, and the size read anew each pass, because a growing list may move its storage.
        ContactRecord r = contacts_[i];  // deliveries may add exits to the list
        deliver(r);
    }
    contacts_.clear();
    delivering_ = false;
}

namespace {

using Kind = PhysicsWorld::ContactRecord::Kind;

void tellParty(Collider& self, Collider& other, Kind kind, Vec2 point, Vec2 relativeVelocity) {
    GameObject* g = self.gameObject();
    if (!reachable(g) || self.removalPending()) return;
    // A disabled collider still hears exits, so that an enter it was told of can be matched.
    if (kind != Kind::TriggerExit && !self.enabled()) return;
    Rigidbody* otherBody = other.attachedRigidbody();
    Collision collision{&other, otherBody ? otherBody->gameObject() : other.gameObject(), relativeVelocity, point};
    // Components that leave the hook empty are passed over before any reference is made.
    const Component::HookMark hook = kind == Kind::Collision      ? Component::kNoCollisionEnter
                                     : kind == Kind::TriggerEnter ? Component::kNoTriggerEnter
                                                                  : Component::kNoTriggerExit;
    GameObject* targets[2] = {g, nullptr};
    // The body's object hears the event too when the collider sits on a child; with both on one
    // object it is told once.
    if (Rigidbody* rb = self.attachedRigidbody(); rb && rb->gameObject() != g) targets[1] = rb->gameObject();
    for (GameObject* t : targets) {
        if (!t) continue;
        std::vector<Ref<Component>> comps;  // the hooks may add and remove components
        for (auto& c : t->components())
            if (!c->leavesEmpty(hook)) comps.emplace_back(c.get());
        for (auto& ref : comps) {
            Component* c = ref.get();
            // Tested again before each call, since an earlier hook may have removed this component
            // or its object.
            if (!c || c->removalPending() || !reachable(t)) continue;
            switch (kind) {
                case Kind::Collision: c->onCollisionEnter(collision); break;
                case Kind::TriggerEnter: c->onTriggerEnter(other); break;
                case Kind::TriggerExit: c->onTriggerExit(other); break;
            }
        }
    }
}

}  // namespace

void PhysicsWorld::deliver(const ContactRecord& r) {
    Collider* a = r.a.get();
    Collider* b = r.b.get();
    // A record whose collider no longer exists is dropped.
    if (!a || !b) return;
    if (r.kind == ContactRecord::Kind::TriggerEnter) {
        // Dropped when a collider went away meanwhile (its pair ended without an exit to match).
        auto it = std::find_if(triggerPairs_.begin(), triggerPairs_.end(), [&](const TriggerPair& p) {
            return p.lo == std::min(a->serial(), b->serial()) && p.hi == std::max(a->serial(), b->serial());
        });
        if (it == triggerPairs_.end()) return;
        // Set before the hooks run, so that if one of them ends the pair, endTriggerPairsOf still
        // sends the exit.
        it->entered = true;
    }
    tellParty(*a, *b, r.kind, r.point, r.relativeVelocity);
    // The second party sees the same contact from its own side, hence the reversed velocity.
    tellParty(*b, *a, r.kind, r.point, -r.relativeVelocity);
}

}  // namespace eng
