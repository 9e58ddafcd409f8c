/*
 * Shared helpers that search object trees, write localized texts, start slides and pass requests
 * on to the game services. The searches return null when nothing matches and the label setters
 * accept that, so a panel without some child is left unchanged instead of failing.
 */
#include "panels/panel_tools.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "state/game_manager.h"
#include "state/localization.h"

namespace panel {

eng::GameObject* findDeep(eng::GameObject* root, const std::string& name) {
    // An object waiting for removal is skipped with its whole subtree, so a live object of the
    // same name found later in the walk wins over a dying one.
    if (!root || root->removalPending()) return nullptr;
    if (root->name() == name) return root;
    for (auto& child : root->children())
        if (eng::GameObject* found = findDeep(child.get(), name)) return found;
    return nullptr;
}

eng::Text* firstLabelUnder(eng::GameObject* root) {
    if (!root || root->removalPending()) return nullptr;
    if (auto* text = root->getComponent<eng::Text>()) return text;
    for (auto& child : root->children())
        if (eng::Text* found = firstLabelUnder(child.get())) return found;
    return nullptr;
}

void setLabel(eng::GameObject* root, const std::string& child, const std::string& key) {
    eng::GameObject* g = findDeep(root, child);
    // Only a Text on the named object itself is written; a label on one of its children needs
    // setInnerLabel().
    if (auto* text = g ? g->getComponent<eng::Text>() : nullptr) text->text = Localization::Get(key);
}

void setInnerLabel(eng::GameObject* root, const std::string& child, const std::string& key) {
    if (auto* text = firstLabelUnder(findDeep(root, child))) text->text = Localization::Get(key);
}

eng::TweenRef slideTo(eng::GameObject* g, float toY, double seconds, std::function<void()> done) {
    if (!g) {
        // Without its sliding child a panel still opens and closes, at once.
        if (done) done();
        return {};
    }
    auto tween = eng::tween::moveLocalY(g, toY, seconds).ease(eng::Ease::OutExpo).ignoreTimeScale();
    if (done) tween.onComplete(std::move(done));
    return tween;
}

void playSfx(const std::string& name) { GameManager::getInstance().playSfx(name, "", false); }

void askForInterstitial() {
    eng::log::info("interstitial advert asked for");
    GameManager::getInstance().ShowInterestitial();
}

eng::GameObject* activate(eng::GameObject* g) {
    if (g) g->setActive(true);
    return g;
}

}  // namespace panel
