// Advert triggers on single objects (press counters, scene-wide wiring, the finish advert)
// and the debug reporters, over a recording host.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "publisher/ad_tools.h"
#include "publisher/ad_triggers.h"
#include "publisher/test_info.h"
#include "tests/game/host_rig.h"

using namespace eng;

namespace {

// Exercises advert triggers placed on objects or called by name, plus the reporters that write to
// a test panel. Each scene goes through load, which wraps the object text, runs a frame so the
// components can start, and clears the recorded calls. What the host holds afterwards was
// therefore caused by the test's own clicks, toggles or activations. The panel is set through a
// free function and outlives a test, so the test that installs one takes it out again.
constexpr double kFrameSec = 1.0 / 60;

class AdTriggersTest : public ::testing::Test {
protected:
    AdTriggersTest() : rt(hostrig::withHost(host)) {}
    // Takes the objects as comma-separated JSON; an empty string gives an empty scene.
    void load(const std::string& objects) {
        ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [)" + objects + "]}", "level1"));
        rt.frame(kFrameSec);
        host->calls.clear();
    }
    std::vector<std::string> methods() const { return hostrig::methodsOf(*host); }

    LogCapture log;
    RecordingHost* host = nullptr;
    Runtime rt;
};

// ClickAD hands its method name to the host as it is: ShowOV stays one call and ShowTestTable
// keeps its name, whereas the facade turns them into other host methods. With clicksBeforeAd 2,
// two presses pass silently, the third asks, and the count starts over.
TEST_F(AdTriggersTest, ClickADAsksForItsAdvertOncePastItsCountAndStartsAgain) {
    struct Case {
        int adtype;
        int clicksBeforeAd;
        std::string method;
        std::vector<bool> advertOnPress;
    };
    const Case cases[] = {
        {3, 0, "ShowADOnAnyWhere", {true, true, true}},
        {6, 2, "ShowOV", {false, false, true, false, false, true}},
        {1, 1, "ShowTestTable", {false, true, false, true}},
    };
    for (const Case& c : cases) {
        // Loading anew for each row gives a fresh component, so presses counted in the row before
        // do not carry over.
        load(R"({"name": "adButton", "components": [{"type": "RectTransform"}, {"type": "Button"},
                 {"type": "ClickAD", "_adtype": )" + std::to_string(c.adtype) + R"(, "clicksBeforeAd": )" +
             std::to_string(c.clicksBeforeAd) + "}]}");
        for (std::size_t i = 0; i < c.advertOnPress.size(); ++i) {
            host->calls.clear();
            rt.find("adButton")->getComponent<Button>()->click();
            std::vector<std::string> expected;
            if (c.advertOnPress[i]) expected = {c.method};
            EXPECT_EQ(methods(), expected) << c.method << " press " << i;
        }
    }
    host->available = false;
    // Empties the log so that the check covers just the direct ShowAD call on the component left
    // by the last row.
    log.clear();
    rt.find("adButton")->getComponent<ClickAD>()->ShowAD();
    EXPECT_TRUE(log.lines().empty());  // failures are silent
}

// togB is inactive, so the wiring has to reach hidden controls too. One call per control shows
// that neither was wired twice.
TEST_F(AdTriggersTest, SceneWideTriggersWireEveryControlOnceAndTheFinishTriggerAsksOnEachEnable) {
    load(R"({"name": "ShowADOnPlay", "components": [{"type": "ShowADOnPlay"}]},
            {"name": "menu", "components": [{"type": "Canvas"}], "children": [
              {"name": "btnA", "components": [{"type": "RectTransform"}, {"type": "Button"}]},
              {"name": "togB", "active": false, "components": [{"type": "RectTransform"}, {"type": "Toggle"}]}]},
            {"name": "finish", "active": false, "components": [{"type": "ShowADOnFinish"}]})");
    rt.find("btnA")->getComponent<Button>()->click();
    // The extra true lets the lookup return an inactive object, as it does for finish below.
    rt.findPath("menu/togB", true)->getComponent<Toggle>()->setIsOn(true);
    EXPECT_EQ(methods(), (std::vector<std::string>{"ShowADOnPlay", "ShowADOnPlay"}));

    host->calls.clear();
    GameObject* finish = rt.find("finish", true);
    // The object starts inactive, so loading asks for nothing. Two activations give two requests,
    // and the deactivation between them adds none.
    finish->setActive(true);
    finish->setActive(false);
    finish->setActive(true);
    EXPECT_EQ(methods(), (std::vector<std::string>{"ShowADOnFinish", "ShowADOnFinish"}));
}

// This caller's line has no parentheses after the method name and ends in a full stop, unlike the
// facade's line for the same failure.
TEST_F(AdTriggersTest, PlainCallerLogsItsOwnFailureLine) {
    load("");
    host->available = false;
    OV_ClickAD::ShowAD("ShowOPPO");
    EXPECT_TRUE(log.contains("接口：ShowOPPO没有实现。"));
}

TEST_F(AdTriggersTest, ReportersShowEachNameOnceUntilFinishedAndWhatATouchHits) {
    std::vector<std::string> shown;
    zr::setTestInfoPanel([&](const std::string& text) { shown.push_back(text); }, [] {});
    ADTools::InitTools();
    // Of the five calls below, three reach the panel. The repeated btnStart is held back, the call
    // without a name reports UnKnowObject, and btnStart shows again after PressButtonFinish.
    ADTools::PressButton("btnStart");
    ADTools::PressButton("btnStart");
    ADTools::PressButton();
    ADTools::PressButtonFinish("btnStart");
    ADTools::PressButton("btnStart");
    EXPECT_EQ(shown, (std::vector<std::string>{"触发弹窗的对象名称为：btnStart", "触发弹窗的对象名称为：UnKnowObject",
                                               "触发弹窗的对象名称为：btnStart"}));

    load(R"({"name": "Main Camera", "components": [{"type": "Camera"}]},
            {"name": "TouchDetection", "components": [{"type": "TouchDetection"}]},
            {"name": "crate", "components": [{"type": "BoxCollider", "size": [2, 2]}]})");
    // Drops the names reported above, so the comparison at the end covers the touch and the key
    // alone.
    shown.clear();
    // The world origin lies inside the 2 by 2 collider of crate, which has no position of its own
    // in the scene. The touch and the key get separate frames, which fixes the order of the two
    // reports.
    rt.input().queueTouch(InputState::Queued::Type::TouchBegin, worldToScreen({0, 0}));
    rt.frame(kFrameSec);
    rt.input().queueKey("p");
    rt.frame(kFrameSec);
    // The installed callback holds a reference to the local shown, so it must be replaced before
    // the test returns.
    zr::setTestInfoPanel({}, {});
    EXPECT_EQ(shown, (std::vector<std::string>{"1你点击到了这些按钮：\ncrate;\n", "正在使用的摄像机们为：\nMain Camera;"}));
    EXPECT_EQ(methods(), std::vector<std::string>{"ShowADOnAnyWhere"});  // the touch pressed "crate" through the hub
}

}  // namespace
