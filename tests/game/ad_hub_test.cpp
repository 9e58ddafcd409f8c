// The advert hub: presses of wired buttons and toggles become the adverts of their roles,
// the key chords edit the role lists, and the wiring follows scene loads and refreshes.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "publisher/show_ad_manager.h"
#include "publisher/zr_ad_manager.h"
#include "tests/game/host_rig.h"
#include "tests/game/sandbox_play.h"

using namespace eng;

namespace {

// Builds small scenes as JSON text, presses their controls and checks what the recording host was
// asked for. Loading a scene and running a frame lets the hub add its listeners; a click then
// looks the control's name up in the role lists and calls the host. The lists are read at the
// press and not at the wiring, which is why tests can load first and assign roles afterwards. They
// are reached through a static call and not through the fixture, so setRoles empties them before
// filling in its own names.
constexpr double kFrameSec = 1.0 / 60;

std::string button(const std::string& name) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"}, {"type": "Button"}]})";
}

// Needs at least one button name, because the text of togMusic opens with a comma. The hub object
// is optional, and the separator before Canvas is written only when the hub precedes it.
std::string sceneWith(const std::vector<std::string>& buttons, bool withHub = true) {
    std::string objects = withHub ? R"({"name": "ZR_ADManager", "components": [{"type": "ZRADManager"}, {"type": "ShowADManager"}]})" : "";
    objects += std::string(objects.empty() ? "" : ", ") +
               R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [)";
    for (std::size_t i = 0; i < buttons.size(); ++i) objects += (i ? ", " : "") + button(buttons[i]);
    objects += R"(, {"name": "togMusic", "components": [{"type": "RectTransform"}, {"type": "Toggle"}]}]})";
    return R"({"objects": [)" + objects + "]}";
}

class AdHubTest : public ::testing::Test {
protected:
    AdHubTest() : rt(hostrig::withHost(host)) {}

    // Runs one frame after loading so that the controls are wired when the test goes on.
    // ASSERT_TRUE compiles only in a function returning void, so the result cannot be returned.
    void load(const std::vector<std::string>& buttons, const std::string& sceneName = "level1", bool withHub = true) {
        ASSERT_TRUE(rt.loadSceneFromText(sceneWith(buttons, withHub), sceneName));
        rt.frame(kFrameSec);
    }
    void setRoles(std::initializer_list<std::pair<ADType, std::vector<std::string>>> roles) {
        // Lists not named in the argument end up empty too, so setRoles({}) leaves each control
        // without a role.
        for (BtnList& l : ShowADManager::roles().buttonLists) l.buttonNames.clear();
        for (auto& [type, names] : roles) ShowADManager::roles().list(type).buttonNames = names;
    }
    // Presses the button `name` with `keys` held down; the host methods asked for.
    std::vector<std::string> press(const std::string& name, const std::vector<std::string>& keys = {}) {
        // The keys must be down before the click, and queued input takes effect in a frame. Calls
        // made during that frame are cleared, so the result holds just those of the click.
        for (auto& k : keys) rt.input().queueKey(k);
        rt.frame(kFrameSec);
        host->calls.clear();
        rt.find(name)->getComponent<Button>()->click();
        std::vector<std::string> out = hostrig::methodsOf(*host);
        // Releasing the keys takes a frame of its own; otherwise they would still count as held in
        // the next press and could complete a chord there.
        for (auto& k : keys) rt.input().queueKeyUp(k);
        rt.frame(kFrameSec);
        return out;
    }
    // Returns list numbers in ascending enum order, which is how the tables below write them.
    std::vector<int> listsHolding(const std::string& name) const {
        std::vector<int> out;
        for (int i = 0; i < kADTypeCount; ++i)
            if (ShowADManager::roles().list(static_cast<ADType>(i)).Contains(name)) out.push_back(i);
        return out;
    }

    LogCapture log;
    RecordingHost* host = nullptr;
    Runtime rt;
};

TEST_F(AdHubTest, PressesAskForTheAdvertsOfTheirRolesAndChordsEditTheLists) {
    struct Case {
        std::string button;
        std::vector<std::string> keys;
        std::vector<std::string> adverts;
        // Numbers of the role lists: 0 both adverts, 1 OPPO, 2 VIVO, 3 test native, 4 test
        // interstitial, 5 gameplay, 6 rewarded, 7 no advert.
        std::vector<int> listsAfter;
    };
    // A control without a role asks for ShowADOnAnyWhere. Gameplay swaps that for ShowADOnPlay,
    // while rewarded and no-advert drop it; a rewarded button in the VIVO list still asks for
    // ShowVIVO. A chord edits the lists before the lookup, so btnAddOv shows both adverts on the
    // very press that adds it.
    const Case cases[] = {
        {"btnPlain", {}, {"ShowADOnAnyWhere"}, {}},
        {"btnBoth", {}, {"ShowOPPO", "ShowVIVO", "ShowADOnAnyWhere"}, {0}},
        {"btnTests", {}, {"ShowTestNative", "ShowTestChaPing", "ShowADOnAnyWhere"}, {3, 4}},
        {"btnOppoPlay", {}, {"ShowOPPO", "ShowADOnPlay"}, {1, 5}},
        {"btnVivoReward", {}, {"ShowVIVO"}, {2, 6}},
        {"btnNoAd", {}, {}, {7}},
        {"btnAddOv", {"a", "n"}, {"ShowOPPO", "ShowVIVO", "ShowADOnAnyWhere"}, {0}},
        {"btnAddOppo", {"a", "o"}, {"ShowOPPO", "ShowADOnAnyWhere"}, {1}},
        {"btnAddVivo", {"a", "v"}, {"ShowVIVO", "ShowADOnAnyWhere"}, {2}},
        {"btnAddNative", {"t", "n"}, {"ShowTestNative", "ShowADOnAnyWhere"}, {3}},
        {"btnAddInter", {"t", "i"}, {"ShowTestChaPing", "ShowADOnAnyWhere"}, {4}},
        {"btnAddPlay", {"t", "p"}, {"ShowADOnPlay"}, {5}},
        {"btnAddReward", {"t", "v"}, {}, {6}},
        {"btnAddNoAd", {"h", "d"}, {}, {7}},
        {"btnOppoPlay2", {"t", "d"}, {"ShowADOnAnyWhere"}, {}},  // removed from lists 1 and 5
        {"btnBoth", {"a", "n"}, {"ShowOPPO", "ShowVIVO", "ShowADOnAnyWhere"}, {0}},  // not added twice
        {"btnPlain2", {"a"}, {"ShowADOnAnyWhere"}, {}},  // one key of a chord does nothing
    };
    // Holds each button named in the table, since press uses the result of find without a check.
    // The scene is loaded once, so list edits carry over from row to row.
    load({"btnPlain", "btnBoth", "btnTests", "btnOppoPlay", "btnVivoReward", "btnNoAd", "btnAddOv", "btnAddOppo",
          "btnAddVivo", "btnAddNative", "btnAddInter", "btnAddPlay", "btnAddReward", "btnAddNoAd", "btnOppoPlay2",
          "btnPlain2"});
    setRoles({{ADType::OvBothButton, {"btnBoth"}},
              {ADType::OppoButton, {"btnOppoPlay", "btnOppoPlay2"}},
              {ADType::VivoButton, {"btnVivoReward"}},
              {ADType::TestNativeButton, {"btnTests"}},
              {ADType::TestInterstitialButton, {"btnTests"}},
              {ADType::GameplayButton, {"btnOppoPlay", "btnOppoPlay2"}},
              {ADType::RewardedButton, {"btnVivoReward"}},
              {ADType::NoAdButton, {"btnNoAd"}}});
    for (const Case& c : cases) {
        std::string keys;
        for (auto& k : c.keys) keys += k;
        // The press has to come first, because its chord may change the lists that the next line
        // reads.
        EXPECT_EQ(press(c.button, c.keys), c.adverts) << c.button << " with keys " << keys;
        EXPECT_EQ(listsHolding(c.button), c.listsAfter) << c.button << " with keys " << keys;
    }
}

// The kept button still has its listener from level1 when the hub wires level2, so it gets a
// second one and a single press asks twice. The same scene checked again adds none.
TEST_F(AdHubTest, EveryWiringAddsAListenerToAControlKeptAcrossLoads) {
    load({"btnMenu"});
    ASSERT_NE(rt.find("Canvas"), nullptr);
    rt.dontDestroyOnLoad(rt.find("Canvas"));
    setRoles({});
    EXPECT_EQ(press("btnMenu"), std::vector<std::string>{"ShowADOnAnyWhere"});
    ShowADManager::ShowADOnAnyWhereInstance()->isNewScene();  // the same scene: nothing changes
    EXPECT_EQ(press("btnMenu"), std::vector<std::string>{"ShowADOnAnyWhere"});

    // This scene brings no hub, so the wiring is done by the one that survived from level1.
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": []})", "level2"));
    rt.frame(kFrameSec);
    EXPECT_EQ(press("btnMenu"), (std::vector<std::string>{"ShowADOnAnyWhere", "ShowADOnAnyWhere"}));
    EXPECT_TRUE(log.contains("新场景已加载，场景名字level2"));
}

TEST_F(AdHubTest, ToggleChangesAskForAdvertsLikeButtonPresses) {
    load({"btnMenu"});
    setRoles({{ADType::OppoButton, {"togMusic"}}});
    // Drops whatever loading asked for, so the two calls below come from the toggle change: its
    // role's advert first, then the general one.
    host->calls.clear();
    rt.find("togMusic")->getComponent<Toggle>()->setIsOn(true);
    ASSERT_EQ(host->calls.size(), 2u);
    EXPECT_EQ(host->calls[0].method, "ShowOPPO");
    EXPECT_EQ(host->calls[1].method, "ShowADOnAnyWhere");
}

// Wiring waits a second after the press. The press helper runs one more frame after the click, so
// the checks fall at about 0.52 and 1.12 seconds, on either side of the delay.
TEST_F(AdHubTest, ARefreshButtonWiresOnlyTheControlsThatAppearedSinceAfterOneSecond) {
    load({"btnRefresh", "btnOld"});
    setRoles({{ADType::RefreshListButton, {"btnRefresh"}}, {ADType::NoAdButton, {"btnOld", "btnNew"}}});
    const std::size_t wired = ShowADManager::ShowADOnAnyWhereInstance()->wiredButtonCount();
    // Created after the scene was wired, so it starts without a listener.
    GameObject* fresh = rt.createObject("btnNew", &rt.find("Canvas")->transform());
    fresh->addComponent<RectTransform>();
    fresh->addComponent<Button>();
    press("btnRefresh");
    EXPECT_TRUE(log.contains("更新列表"));
    rt.runFor(0.5, kFrameSec);
    EXPECT_EQ(fresh->getComponent<Button>()->onClick.size(), 0u);
    rt.runFor(0.6, kFrameSec);
    // The count rises by one, not by the number of controls found, and btnOld below still has its
    // single listener: the refresh skips what it has wired already.
    EXPECT_EQ(ShowADManager::ShowADOnAnyWhereInstance()->wiredButtonCount(), wired + 1);
    EXPECT_EQ(fresh->getComponent<Button>()->onClick.size(), 1u);
    EXPECT_EQ(rt.find("btnOld")->getComponent<Button>()->onClick.size(), 1u);
}

TEST_F(AdHubTest, ASecondHubInALaterSceneRemovesItself) {
    load({"btnMenu"});
    ShowADManager* first = ShowADManager::ShowADOnAnyWhereInstance();
    // The second scene carries its own hub, which has to give way to the one kept from level1. The
    // pointer shows which hub stayed, the count that the other is gone.
    load({"btnOther"}, "level2");
    EXPECT_EQ(ShowADManager::ShowADOnAnyWhereInstance(), first);
    int hubs = 0;
    rt.forEachObject([&](GameObject& g) { hubs += g.getComponent<ShowADManager>() != nullptr; }, true);
    EXPECT_EQ(hubs, 1);
}

TEST(AdvertSandbox, ItsReplayAsksForEachRolesAdvertsInOrder) {
    rig::Level L;
    auto recording = std::make_unique<RecordingHost>();
    // Taken before the move, because the level's Runtime owns the host from then on. The pointer
    // stays usable as long as L keeps that host.
    RecordingHost* host = recording.get();
    L.rt.setHost(std::move(recording));
    ASSERT_TRUE(sandbox::play(L, "sandbox_adverts", 5.0));
    // Order counts as well as names. For btnNext the role adverts precede the general one, but the
    // list ends with ShowOPPO after ShowADOnAnyWhere.
    EXPECT_EQ(hostrig::methodsOf(*host), (std::vector<std::string>{"ShowOPPO", "ShowVIVO", "ShowADOnAnyWhere",  // btnNext
                                                 "ShowADOnPlay",                             // btnTip
                                                 "ShowADOnAnyWhere",                         // btnLevel
                                                 "ShowADOnAnyWhere", "ShowADOnAnyWhere",     // btnEveryThird
                                                 "ShowADOnAnyWhere", "ShowOPPO"}));
}

}  // namespace
