#pragma once
// The advert hub on "ZR_ADManager": after every scene load it wires every button and
// toggle of the loaded scenes, and on each press looks the pressed object's name up in the
// role lists of the button-role asset to ask for that role's advert; a button in no exempt
// list asks for the anywhere advert. Holding two letter keys during a press edits the
// lists for the rest of the run (a keyboard aid for testing; see ClickEvent).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "publisher/ad_list.h"

class ShowADManager : public eng::Component {
public:
    static ShowADManager* ShowADOnAnyWhereInstance() { return _instance.get(); }
    // The role lists the hub consults (empty when no hub was created yet).
    static ADList& roles();

    // A second copy destroys its object; the first becomes the hub, loads the role asset,
    // survives scene loads and wires the scene.
    void awake() override;
    // The editor set-up: transform reset, announced, a ZRADManager beside it, named
    // "ZR_ADManager".
    void Reset();

    // One press of the object named `btn_name`: the chord edits, then the role adverts.
    static void ClickEvent(const std::string& btn_name);
    static bool checkButton(ADType ad_type, const std::string& btn_name);
    // When the list contains the name, runs `ADMethpd` (if given).
    static bool checkButton(ADType ad_type, const std::string& btn_name, const std::function<void()>& ADMethpd);
    // Both keys held: the name joins list `adType` (once) / leaves every list.
    static void AdAddBtn(const std::string& key_1, const std::string& key_2, ADType adType, const std::string& btn_name);
    static void AdRemoveBtn(const std::string& key_1, const std::string& key_2, const std::string& btn_name);
    // Wires the controls that appeared since the last wiring, one second from now.
    static void RefreshBtnList();

    // ---- the wiring steps ----
    // Wires the active scene unless it is the one wired last.
    void isNewScene();
    void CreateListener();
    void RefreshBtnList_Con();

    std::size_t wiredButtonCount() const { return _allButton.size(); }
    std::size_t wiredToggleCount() const { return _allToggle.size(); }

private:
    void listenTo(eng::Button& button, std::size_t index);
    void listenTo(eng::Toggle& toggle, std::size_t index);

    long long _thisScene = -1;  // the scene last wired; -1: none
    std::vector<eng::Ref<eng::Button>> _allButton;
    std::vector<eng::Ref<eng::Toggle>> _allToggle;
    static std::shared_ptr<ADList> _ADList;
    static eng::Ref<ShowADManager> _instance;
};

// Calls `fn` for every button and toggle of the loaded scenes (inactive ones included,
// objects kept across scene loads too), in scene order. For the advert triggers.
void forEachControl(const std::function<void(eng::Button&)>& onButton, const std::function<void(eng::Toggle&)>& onToggle);
