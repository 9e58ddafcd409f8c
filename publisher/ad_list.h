#pragma once
// The button-role asset: which buttons and toggles (by object name) ask for which advert
// when pressed. The game's one asset is the data file "data/btnManager"
// (assets/data/btnManager.json):
//
//   {"closeLog": false, "printButtonNames": true, "interfaceLog": false,
//    "buttonLists": [{"adType": 0, "buttonNames": ["btnStart"]}, ...]}
//
// `buttonLists` holds one list per role, indexed by ADType; roles the file leaves out get
// an empty list. The three switches are carried and read by nothing.
#include <memory>
#include <string>
#include <vector>

// Button roles; the advert each asks for is decided by ShowADManager.
enum class ADType : int {
    OvBothButton = 0,
    OppoButton = 1,
    VivoButton = 2,
    TestNativeButton = 3,
    TestInterstitialButton = 4,
    GameplayButton = 5,
    RewardedButton = 6,
    NoAdButton = 7,
    RefreshListButton = 8,
};
constexpr int kADTypeCount = 9;
// The editor label of a role ("OV都弹广告按钮", ...).
const char* adTypeLabel(ADType type);

// The advert a ClickAD press asks for; the member's name is the host method called.
enum class ADClass : int {
    ShowTestNative = 0,
    ShowTestTable = 1,
    ShowADOnPlay = 2,
    ShowADOnAnyWhere = 3,
    ShowOPPO = 4,
    ShowVIVO = 5,
    ShowOV = 6,
};
// "ShowTestNative", "ShowTestTable", ...; "" for a value outside the list.
const char* adClassName(ADClass adClass);

// The names of the objects that have one role.
class BtnList {
public:
    explicit BtnList(ADType ListName);

    std::string name;  // the role's editor label
    std::vector<std::string> buttonNames;

    ADType adType() const { return m_adType; }
    bool Contains(const std::string& btn_name) const;
    void Add(const std::string& btn_name);
    // Removes the first equal entry.
    void Remove(const std::string& btn_name);

private:
    ADType m_adType;
};

class ADList {
public:
    ADList();  // a new asset: nine empty lists, one per role in order

    bool closeLog = false;
    bool printButtonNames = true;
    bool interfaceLog = false;
    std::vector<BtnList> buttonLists;

    // The list of `type` (always present).
    BtnList& list(ADType type) { return buttonLists[static_cast<int>(type)]; }
    const BtnList& list(ADType type) const { return buttonLists[static_cast<int>(type)]; }

    // Reads the asset from its JSON text. Bad entries are logged under `label` and left
    // out; a text that is not a JSON object gives an empty asset.
    static ADList parse(const std::string& text, const std::string& label);
    // Loads the resource `name` ("data/btnManager"); an empty asset (logged) when missing.
    static std::shared_ptr<ADList> load(const std::string& name = kResourceName);

    static constexpr const char* kResourceName = "data/btnManager";
};
