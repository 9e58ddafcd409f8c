// Sections: the scene watch; life of the hub; presses; chord edits; wiring.
#include "publisher/show_ad_manager.h"

#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "publisher/zr_ad_manager.h"
#include "publisher/zr_kuozhan.h"

// Turns presses of buttons and toggles into advert requests, chosen by the pressed object's name.
// awake claims the single hub, loads the role lists and wires the live scene; from then on a
// runtime module counts scene changes and calls isNewScene after each load. Wiring collects the
// controls and gives them listeners that end in ClickEvent. ClickEvent applies the key-chord edits
// before it consults the lists, so an edit already counts for the press that made it. Hub and
// lists are static, so the checks also work without a hub.
ENG_REGISTER_COMPONENT(ShowADManager, "ShowADManager") {}

std::shared_ptr<ADList> ShowADManager::_ADList;
eng::Ref<ShowADManager> ShowADManager::_instance;

// ---------------- the scene watch ----------------

namespace {

// Tells the hub about every scene load, and numbers the loads so that the hub knows
// which scene it wired last (a scene loaded again is a new scene).
class SceneLoadWatch : public eng::Module {
public:
    // Goes up when a scene unloads, so the new number is in place by the time the next load is
    // reported. The hub's _thisScene starts at -1, which makes scene 0 count as unwired; after one
    // change the hub compares 0 with 1 and wires again.
    long long currentScene = 0;
    void onSceneUnloading() override { ++currentScene; }
    void onSceneLoaded() override {
        if (ShowADManager* hub = ShowADManager::ShowADOnAnyWhereInstance()) hub->isNewScene();
    }
};

SceneLoadWatch& sceneWatch() {
    eng::Runtime& rt = eng::runtime();
    // One module serves the whole run: it is added on first use and found again afterwards, so the
    // count is not restarted by a new hub.
    if (auto* watch = rt.module<SceneLoadWatch>()) return *watch;
    return *rt.addModule<SceneLoadWatch>();
}

}  // namespace

void forEachControl(const std::function<void(eng::Button&)>& onButton, const std::function<void(eng::Toggle&)>& onToggle) {
    eng::runtime().forEachObject(
        [&](eng::GameObject& g) {
            // An object carrying both a button and a toggle is reported to both callbacks.
            for (auto* b : g.getComponents<eng::Button>()) onButton(*b);
            for (auto* t : g.getComponents<eng::Toggle>()) onToggle(*t);
        },
        true);
}

// ---------------- life of the hub ----------------

ADList& ShowADManager::roles() {
    // Lets the lists be read or edited before a hub exists. awake assigns a freshly loaded list
    // over this one, so do not keep the returned reference across it.
    if (!_ADList) _ADList = std::make_shared<ADList>();
    return *_ADList;
}

void ShowADManager::awake() {
    // The early return matters: the second copy must not reload the lists, which would drop the
    // chord edits made so far, or wire the scene again.
    if (_instance && _instance.get() != this) {
        eng::destroy(gameObject());
        return;
    }
    _instance = this;
    _ADList = ADList::load();
    eng::runtime().dontDestroyOnLoad(gameObject());
    sceneWatch();
    // Wires the scene that is already live. Should the watch report the same scene afterwards, the
    // equal number prevents a second wiring.
    isNewScene();
}

void ShowADManager::Reset() {
    ZR_KuoZhan::Zero(transform());
    eng::log::info("按钮检测器已就绪");
    // An existing ZRADManager is kept, so repeated set-ups do not add a second one.
    if (!getComponent<ZRADManager>()) gameObject()->addComponent<ZRADManager>();
    gameObject()->setName(ZRADManager::kObjectName);
}

// ---------------- presses ----------------

bool ShowADManager::checkButton(ADType ad_type, const std::string& btn_name) {
    return roles().list(ad_type).Contains(btn_name);
}

// The result says whether the name is in the list, even when no function is given; ClickEvent uses
// it to decide whether to go on.
bool ShowADManager::checkButton(ADType ad_type, const std::string& btn_name, const std::function<void()>& ADMethpd) {
    if (!checkButton(ad_type, btn_name)) return false;
    if (ADMethpd) ADMethpd();
    return true;
}

void ShowADManager::ClickEvent(const std::string& btn_name) {
    // Each of these lines acts only while its two keys are held. Holding t and p while pressing
    // "Start" puts "Start" in the GameplayButton list, and the same press then runs ShowADOnPlay.
    AdAddBtn("a", "n", ADType::OvBothButton, btn_name);
    AdAddBtn("a", "o", ADType::OppoButton, btn_name);
    AdAddBtn("a", "v", ADType::VivoButton, btn_name);
    AdAddBtn("t", "n", ADType::TestNativeButton, btn_name);
    AdAddBtn("t", "i", ADType::TestInterstitialButton, btn_name);
    AdAddBtn("t", "p", ADType::GameplayButton, btn_name);
    AdAddBtn("t", "v", ADType::RewardedButton, btn_name);
    AdAddBtn("h", "d", ADType::NoAdButton, btn_name);
    AdAddBtn("t", "c", ADType::RefreshListButton, btn_name);
    // Comes after the additions, so if its keys are held together with those of another chord, the
    // name ends up in no list.
    AdRemoveBtn("t", "d", btn_name);

    // These checks do not exclude one another: a name in several lists triggers the action of
    // each.
    checkButton(ADType::OvBothButton, btn_name, [] { ZRADManager::ShowOV(); });
    checkButton(ADType::OppoButton, btn_name, ZRADManager::ShowOPPO);
    checkButton(ADType::VivoButton, btn_name, ZRADManager::ShowVIVO);
    checkButton(ADType::TestNativeButton, btn_name, ZRADManager::ShowTestNative);
    checkButton(ADType::TestInterstitialButton, btn_name, ZRADManager::ShowTestTable);
    checkButton(ADType::RefreshListButton, btn_name, ShowADManager::RefreshBtnList);

    // Only these three lists suppress the anywhere advert. A name in OppoButton alone gets
    // ShowOPPO and then ShowADOnAnyWhere as well, while one in NoAdButton alone gets neither.
    if (checkButton(ADType::GameplayButton, btn_name, ZRADManager::ShowADOnPlay)) return;
    if (checkButton(ADType::RewardedButton, btn_name) || checkButton(ADType::NoAdButton, btn_name)) return;
    ZRADManager::ShowADOnAnyWhere();
}

// ---------------- chord edits ----------------

namespace {
bool bothHeld(const std::string& key_1, const std::string& key_2) {
    return eng::Input::getKey(key_1) && eng::Input::getKey(key_2);
}
}  // namespace

void ShowADManager::AdAddBtn(const std::string& key_1, const std::string& key_2, ADType adType, const std::string& btn_name) {
    if (!bothHeld(key_1, key_2)) return;
    // A reference, so the edit changes the shared lists that later presses consult.
    BtnList& list = roles().list(adType);
    if (!list.Contains(btn_name)) list.Add(btn_name);
}

void ShowADManager::AdRemoveBtn(const std::string& key_1, const std::string& key_2, const std::string& btn_name) {
    if (!bothHeld(key_1, key_2)) return;
    // Repeats until the name is gone, so a list holding it twice does not keep one entry.
    for (BtnList& list : roles().buttonLists)
        while (list.Contains(btn_name)) list.Remove(btn_name);
}

// ---------------- wiring ----------------

void ShowADManager::RefreshBtnList() {
    eng::log::info("更新列表");
    if (ShowADManager* hub = _instance.get()) {
        eng::Ref<ShowADManager> self(hub);
        // The Ref is tested when the delay is over, because the hub may have been destroyed in the
        // meantime.
        hub->invoke(1.0f, [self] {
            if (self) self->RefreshBtnList_Con();
        });
    }
}

void ShowADManager::isNewScene() {
    eng::log::info("检测场景加载是否完成");
    // Scenes are built whole before they go live, so the active scene is always loaded
    // by the time this runs: there is nothing to wait for.
    if (_thisScene == sceneWatch().currentScene) return;
    CreateListener();
}

void ShowADManager::CreateListener() {
    // Empties only the hub's records; listeners already attached to controls stay attached and
    // look up their index in the new lists.
    _allButton.clear();
    _allToggle.clear();
    _thisScene = sceneWatch().currentScene;
    eng::log::info("新场景已加载，场景名字" + eng::runtime().activeSceneName());
    forEachControl([this](eng::Button& b) { _allButton.emplace_back(&b); },
                   [this](eng::Toggle& t) { _allToggle.emplace_back(&t); });
    // Listeners are added only after both lists are complete, because each one stores its
    // control's position in the list.
    for (std::size_t i = 0; i < _allButton.size(); ++i)
        if (eng::Button* b = _allButton[i].get()) listenTo(*b, i);
    for (std::size_t i = 0; i < _allToggle.size(); ++i)
        if (eng::Toggle* t = _allToggle[i].get()) listenTo(*t, i);
}

// The listener reads the list as it stands when the press comes: after a later wiring the
// entry at `index` may be another control, or none.
void ShowADManager::listenTo(eng::Button& button, std::size_t index) {
    eng::Ref<ShowADManager> self(this);
    button.onClick.push_back([self, index](eng::GameObject&) {
        if (!self || index >= self->_allButton.size()) return;
        // The name is read at the press, so a renamed object is looked up under its new name.
        if (eng::Button* entry = self->_allButton[index].get()) ClickEvent(entry->gameObject()->name());
    });
}

void ShowADManager::listenTo(eng::Toggle& toggle, std::size_t index) {
    eng::Ref<ShowADManager> self(this);
    // The new value is ignored: switching a toggle on and switching it off each count as a press.
    toggle.onValueChanged.push_back([self, index](bool) {
        if (!self || index >= self->_allToggle.size()) return;
        if (eng::Toggle* entry = self->_allToggle[index].get()) ClickEvent(entry->gameObject()->name());
    });
}

void ShowADManager::RefreshBtnList_Con() {
    // Compares identity, not names, so two controls with the same name are both wired. An entry
    // whose control is gone matches no live control.
    auto wired = [](const auto& list, const auto* control) {
        for (auto& r : list)
            if (r.get() == control) return true;
        return false;
    };
    forEachControl(
        [&](eng::Button& b) {
            if (wired(_allButton, &b)) return;
            // This listener holds its object directly instead of a list position, so a later
            // CreateListener cannot redirect it to another control.
            eng::Ref<eng::GameObject> owner(b.gameObject());
            b.onClick.push_back([owner](eng::GameObject&) {
                if (owner) ClickEvent(owner->name());
            });
            // Recorded so that the next refresh skips this button; without it each refresh would
            // add another listener and one press would count several times.
            _allButton.emplace_back(&b);
        },
        [&](eng::Toggle& t) {
            if (wired(_allToggle, &t)) return;
            eng::Ref<eng::GameObject> owner(t.gameObject());
            t.onValueChanged.push_back([owner](bool) {
                if (owner) ClickEvent(owner->name());
            });
            _allToggle.emplace_back(&t);
        });
}
