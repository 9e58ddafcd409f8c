// The load-time check of scene objects: control wiring and sprite names.
#include "engine/load_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace eng {

namespace {

// Borrows the control's own lists instead of copying them, so it must not outlive the control;
// `event` is a literal used only to word the log lines.
struct Wiring {
    const std::vector<Ref<GameObject>>* receivers;
    const std::vector<std::string>* messages;
    const char* event;
};

// The first cast that succeeds decides; a component that is none of the three yields nullopt and
// gets only its sprites checked.
std::optional<Wiring> wiringOf(const Component& c) {
    if (auto* b = dynamic_cast<const Button*>(&c)) return Wiring{&b->clickReceivers, &b->clickMessages, "click"};
    if (auto* t = dynamic_cast<const Toggle*>(&c)) return Wiring{&t->changeReceivers, &t->changeMessages, "change"};
    if (auto* s = dynamic_cast<const Slider*>(&c)) return Wiring{&s->changeReceivers, &s->changeMessages, "change"};
    return std::nullopt;
}

// The components of `receiver` whose type answers `message`.
int handlerCount(const GameObject& receiver, const std::string& message) {
    int n = 0;
    // Counts components, not handlers: one without type information adds nothing. The caller
    // treats 0 as an error and 2 or more as a warning.
    for (auto& c : receiver.components())
        if (c->type() && c->type()->findMessage(message)) ++n;
    return n;
}

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Walks an object tree depth first. One instance serves all the roots of a load, which lets
// `looked_` drop repeats across them.
class Check {
public:
    explicit Check(const std::string& label) : label_(label) {}

    void object(const GameObject& g) {
        for (auto& c : g.components()) {
            if (auto w = wiringOf(*c)) wiring(*c, *w);
            sprites(*c, g);
        }
        for (auto& child : g.children()) object(*child);
    }

private:
    void wiring(const Component& control, const Wiring& w) {
        const std::string who = label_ + ": " + control.typeName() + " " + inQuotes(control.gameObject()->path());
        const auto& receivers = *w.receivers;
        const auto& messages = *w.messages;
        // A control with neither receivers nor names is simply unwired, which is allowed and logs
        // nothing.
        if (receivers.empty() && messages.empty()) return;
        if (receivers.empty()) {
            log::error(who + ": " + std::to_string(messages.size()) + " " + w.event + " handler names but no receivers");
            return;
        }
        // Three receivers pass with one name or with three. Two names would leave `messages[2]`
        // past the end in the loop below, so the check of this control stops here.
        if (messages.size() != 1 && messages.size() != receivers.size()) {
            log::error(who + ": " + std::to_string(receivers.size()) + " " + w.event + " receivers but " +
                       std::to_string(messages.size()) + " handler names (give one name for all, or one per receiver)");
            return;
        }
        // Gathers the distinct names wired to each receiver. Receivers A, A, B with names "Open",
        // "Close", "Open" give A two names, hence one warning, and B one, hence none.
        std::map<const GameObject*, std::vector<std::string>> handlersOn;
        for (std::size_t i = 0; i < receivers.size(); ++i) {
            const GameObject* receiver = receivers[i].get();
            if (!receiver) continue;  // the loader has reported a reference that leads nowhere
            const std::string& name = messages.size() == 1 ? messages[0] : messages[i];
            int n = handlerCount(*receiver, name);
            if (n == 0) {
                log::error(who + ": receiver " + inQuotes(receiver->path()) + " has no handler " + inQuotes(name));
                continue;
            }
            if (n > 1)
                log::warn(who + ": handler " + inQuotes(name) + " is answered by " + std::to_string(n) +
                          " components of " + inQuotes(receiver->path()) + "; each acts on every " + w.event);
            auto& names = handlersOn[receiver];
            // The same name wired twice to one receiver is stored once, so it does not count as
            // two handlers.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        // The map is ordered by address, so the order of these warnings can differ from run to
        // run.
        for (auto& [receiver, names] : handlersOn) {
            if (names.size() < 2) continue;
            std::string list;
            for (auto& n : names) list += (list.empty() ? "" : ", ") + inQuotes(n);
            log::warn(who + ": wired to " + std::to_string(names.size()) + " handlers on " + inQuotes(receiver->path()) +
                      " (" + list + "); each acts on every " + w.event);
        }
    }

    void sprites(const Component& c, const GameObject& g) {
        // Points at the component's own strings, which is enough because the list lives only for
        // this call. The casts below are independent: a component that matches several adds the
        // names of each.
        std::vector<const std::string*> names;
        if (auto* s = dynamic_cast<const SpriteRenderer*>(&c)) names.push_back(&s->sprite);
        if (auto* i = dynamic_cast<const Image*>(&c)) names.push_back(&i->sprite);
        if (auto* s = dynamic_cast<const Selectable*>(&c)) names.push_back(&s->pressedSprite);
        if (auto* t = dynamic_cast<const Toggle*>(&c)) {
            names.push_back(&t->onSprite);
            names.push_back(&t->offSprite);
        }
        // Empty names are skipped before they reach `looked_`. Others are looked up only on their
        // first insertion, so the prefix handed to `findSprite` names the first component that
        // used the sprite.
        for (const std::string* name : names)
            if (!name->empty() && looked_.insert(*name).second)
                findSprite(*name, label_ + ": " + c.typeName() + " " + inQuotes(g.path()) + ": ");
    }

    // A reference, so the caller's string must outlive this object.
    const std::string& label_;
    std::set<std::string> looked_;  // each missing sprite is reported once a load
};

// Fields of `g`'s components (and of its children's) that name an object above them to copy.
void refuseSelfCopies(GameObject& g, const std::string& label) {
    for (auto& c : g.components()) {
        if (!c->type()) continue;
        for (const FieldInfo& f : c->type()->fields) {
            if (!f.copiedObject) continue;
            // Refers to the field inside the component itself, so the assignment of null below
            // clears the real field.
            Ref<GameObject>& ref = *f.copiedObject(*c);
            const GameObject* copied = ref.get();
            bool above = false;
            // Starts at `g` itself, so naming its own object counts too. For a field on Item under
            // Menu that names Menu, Item does not match, Menu does, and the walk stops. An empty
            // reference never matches, since `o` is not null inside the loop.
            for (const GameObject* o = &g; o && !above; o = o->parent()) above = o == copied;
            if (!above) continue;
            log::error(label + ": " + c->typeName() + " " + inQuotes(g.path()) + ": " + inQuotes(f.name) + " names " +
                       inQuotes(copied->path()) + ", which holds this " + c->typeName() +
                       ": every copy would copy itself again without end; the field is cleared");
            ref = nullptr;
        }
    }
    for (auto& child : g.children()) refuseSelfCopies(*child, label);
}

}  // namespace

// Null roots are skipped. Each root has its self-copying fields cleared before its wiring and
// sprites are checked.
void checkLoadedObjects(const std::vector<GameObject*>& roots, const std::string& label) {
    Check check(label);
    for (GameObject* g : roots)
        if (g) {
            refuseSelfCopies(*g, label);
            check.object(*g);
        }
}

}  // namespace eng
