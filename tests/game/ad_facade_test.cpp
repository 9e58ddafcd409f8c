// The advert facade and the reward receiver over a recording host: host method names and
// argument orders, the failure lines without a host, the counted OPPO/VIVO request and the
// rewarded-video path.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "publisher/zr_ad_manager.h"
#include "publisher/zr_host.h"
#include "publisher/zr_reward_manager.h"
#include "tests/game/host_rig.h"

using namespace eng;

namespace {

// Calls the static advert entry points and compares what a recording host received with the
// expected method names and arguments. The fixture gives that host to the Runtime and keeps a
// plain pointer to it, so a test can read its calls, switch it off, or play the platform's part
// with reply. A rewarded video goes out through ShowVideo and comes back as a message to the
// object ZR_RewardManager, which runs the action stored by the request. Recorded calls pile up, so
// tests that check one step at a time clear them first.
constexpr double kFrameSec = 1.0 / 60;

class AdFacadeTest : public ::testing::Test {
protected:
    AdFacadeTest() : rt(hostrig::withHost(host)) { rt.loadSceneFromText(R"({"objects": []})", "level1"); }

    std::vector<std::string> methods() const { return hostrig::methodsOf(*host); }
    // Adds the comparison result as 0 or 1, so duplicates show up as a count above one.
    int objectsNamed(const std::string& name) const {
        int n = 0;
        rt.forEachObject([&](GameObject& g) { n += g.name() == name; }, true);
        return n;
    }

    LogCapture log;
    // Must stay above rt: members are initialised in declaration order, so nullptr is stored first
    // and withHost then fills the pointer in. Declared after rt, the initialiser would wipe it.
    RecordingHost* host = nullptr;
    Runtime rt;
};

TEST_F(AdFacadeTest, NamedAdvertsCallTheirHostMethodWithoutArguments) {
    struct Case {
        void (*entry)();
        std::vector<std::string> hostMethods;
    };
    // ShowOV also has a form taking a key and a count, so the cast picks the one without
    // arguments. Entry and host names can differ: ShowTestTable must ask for ShowTestChaPing, and
    // ShowOV for two adverts in this order.
    const Case cases[] = {
        {ZRADManager::ShowTestNative, {"ShowTestNative"}}, {ZRADManager::ShowTestTable, {"ShowTestChaPing"}},
        {ZRADManager::ShowADOnPlay, {"ShowADOnPlay"}},     {ZRADManager::ShowADOnAnyWhere, {"ShowADOnAnyWhere"}},
        {ZRADManager::ShowADOnStart, {"ShowADOnStart"}},   {ZRADManager::ShowADOnSetting, {"ShowADOnSetting"}},
        {ZRADManager::ShowADOnFinish, {"ShowADOnFinish"}}, {ZRADManager::ShowADOnPause, {"ShowADOnPause"}},
        {ZRADManager::ShowADOnBack, {"ShowADOnBack"}},     {ZRADManager::OrvexExit, {"OrvexExit"}},
        {ZRADManager::ShowOPPO, {"ShowOPPO"}},             {ZRADManager::ShowVIVO, {"ShowVIVO"}},
        {ZRADManager::Show233, {"Show233"}},               {ZRADManager::ShowSanXing, {"ShowSanXing"}},
        {static_cast<void (*)()>(ZRADManager::ShowOV), {"ShowOPPO", "ShowVIVO"}},
    };
    for (const Case& c : cases) {
        host->calls.clear();
        c.entry();
        EXPECT_EQ(methods(), c.hostMethods);
        for (auto& call : host->calls) EXPECT_TRUE(call.args.empty()) << call.method;
    }
}

// The first string given to ShowAD becomes the host method and the rest are passed on unchanged.
// ShowVideoAD takes no method name: it sends ShowVideo with its three strings.
TEST_F(AdFacadeTest, CallsByNamePassTheCallBackAddressInOrder) {
    ZRADManager::ShowAD("Policy");
    ZRADManager::ShowAD("SetPolicy", "ZR_PolicyManager");
    ZRADManager::ShowAD("SetPolicy", "ZR_PolicyManager", "setPolicy");
    ZRADManager::ShowAD("SetEmail", "ZR_EmailManager", "setEmail", "1234567890");
    ZRRewardManager::ShowVideoAD("someone", "Reward", "x");
    // ASSERT stops the test here on a wrong count, because the lines below index up to the fifth
    // call.
    ASSERT_EQ(host->calls.size(), 5u);
    EXPECT_EQ(host->calls[0].args, std::vector<std::string>{});
    EXPECT_EQ(host->calls[1].args, std::vector<std::string>{"ZR_PolicyManager"});
    EXPECT_EQ(host->calls[2].args, (std::vector<std::string>{"ZR_PolicyManager", "setPolicy"}));
    EXPECT_EQ(host->calls[3].args, (std::vector<std::string>{"ZR_EmailManager", "setEmail", "1234567890"}));
    EXPECT_EQ(host->calls[4].method, "ShowVideo");
    EXPECT_EQ(host->calls[4].args, (std::vector<std::string>{"someone", "Reward", "x"}));
}

TEST_F(AdFacadeTest, WithoutAHostEachCallLogsItsMissingInterfaceLine) {
    host->available = false;
    ZRADManager::ShowADOnPlay();
    ZRADManager::ShowAD("SetPolicy", "ZR_PolicyManager");
    ZRADManager::ShowAD("SetPolicy", "ZR_PolicyManager", "setPolicy");
    EXPECT_FALSE(ZRADManager::ShowVideo([] {}));
    // Keeps the lines that start with the interface prefix, so other log output does not upset the
    // exact comparison.
    std::vector<std::string> lines;
    for (auto& l : log.lines())
        if (l.text.rfind("接口：", 0) == 0) lines.push_back(l.text);
    // The signature in the line follows the number of arguments sent. ShowVideo reports three
    // because the facade adds the receiver, its method and a value to a request that was given
    // just an action.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "接口：ShowADOnPlay()没有实现",
                         "接口：SetPolicy(String GameObjectName)没有实现",
                         "接口：SetPolicy(String GameObjectName,String Method)没有实现",
                         "接口：ShowVideo(String GameObjectName,String Method,String CallbackValue)没有实现",
                     }));
}

// A call shows the adverts and resets the count once the stored value has reached clickNum;
// otherwise it adds one. With clickNum 2 from 0 the count goes 1, 2, shown and 0, then 1, which is
// the storedAfter of that row.
TEST_F(AdFacadeTest, CountedRequestShowsBothAdvertsOncePastTheCount) {
    struct Case {
        int clickNum;
        int storedBefore;
        std::vector<bool> shownOnCall;  // per successive call
        int storedAfter;
    };
    const Case cases[] = {
        {0, 0, {true, true, true}, 0},
        {1, 0, {false, true, false, true}, 0},
        {1, 1, {true, false, true}, 0},   // counting from the stored value
        {2, 0, {false, false, true, false}, 1},
        {2, INT_MAX, {true}, 0},          // a damaged count does not overflow
    };
    for (const Case& c : cases) {
        // Overwrites what the previous row left under the same key, so a row starts from its own
        // stored value.
        rt.settings().setInt("ovCount", c.storedBefore);
        for (std::size_t i = 0; i < c.shownOnCall.size(); ++i) {
            host->calls.clear();
            ZRADManager::ShowOV("ovCount", c.clickNum);
            // Left empty for a silent call, which then requires that the host was not called at
            // all.
            std::vector<std::string> expected;
            if (c.shownOnCall[i]) expected = {"ShowOPPO", "ShowVIVO"};
            EXPECT_EQ(methods(), expected) << "clickNum " << c.clickNum << " call " << i;
        }
        EXPECT_EQ(rt.settings().getInt("ovCount"), c.storedAfter) << "clickNum " << c.clickNum;
    }
}

// There is one slot for the pending action, so the second request replaces the first. Both
// requests still reach the host and share a single receiver object.
TEST_F(AdFacadeTest, TwoVideoRequestsBeforeTheReplyRunOnlyTheSecondActionOnce) {
    int first = 0, second = 0;
    ZRADManager::ShowVideo([&] { ++first; });
    ZRADManager::ShowVideo([&] { ++second; });
    EXPECT_EQ(objectsNamed("ZR_RewardManager"), 1);
    ASSERT_EQ(host->calls.size(), 2u);
    for (auto& call : host->calls) {
        EXPECT_EQ(call.method, "ShowVideo");
        EXPECT_EQ(call.args, (std::vector<std::string>{"ZR_RewardManager", "RewardCallBack", ""}));
    }
    // The value in the reply has no influence: this one carries text and the next one none.
    // Running the action also empties the slot, so the second reply leaves the counter at 1.
    EXPECT_TRUE(host->reply("ZR_RewardManager", "RewardCallBack", "any value"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    host->reply("ZR_RewardManager", "RewardCallBack");
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(log.contains("激励管理器已就绪"));
}

// The level2 scene is empty, so the reply can be delivered only if the receiver object outlived
// the load together with its stored action.
TEST_F(AdFacadeTest, ReceiverSurvivesSceneLoadsAndKeepsThePendingReward) {
    int rewarded = 0;
    ZRADManager::ShowVideo([&] { ++rewarded; });
    rt.loadSceneFromText(R"({"objects": []})", "level2");
    rt.frame(kFrameSec);
    host->reply("ZR_RewardManager", "RewardCallBack");
    EXPECT_EQ(rewarded, 1);
}

// The action is stored even though the host cannot take the request, and the failure does not
// clear it. A reply that arrives anyway still pays out.
TEST_F(AdFacadeTest, AFailedVideoRequestKeepsTheActionPendingForALateReply) {
    host->available = false;
    int rewarded = 0;
    ZRADManager::ShowVideo([&] { ++rewarded; });
    host->reply("ZR_RewardManager", "RewardCallBack");
    EXPECT_EQ(rewarded, 1);
}

// The slot has to be emptied before the action runs. Emptied afterwards, it would lose the request
// made inside the action, and the second reply would find nothing. The first reply runs the outer
// action, which only stores the inner one, so chained stays 0 until the second.
TEST_F(AdFacadeTest, ARewardThatAsksForAnotherVideoKeepsTheNewRequestPending) {
    int chained = 0;
    ZRADManager::ShowVideo([&] { ZRADManager::ShowVideo([&] { ++chained; }); });
    host->reply("ZR_RewardManager", "RewardCallBack");
    EXPECT_EQ(chained, 0);
    host->reply("ZR_RewardManager", "RewardCallBack");
    EXPECT_EQ(chained, 1);
}

TEST_F(AdFacadeTest, ASecondAdvertManagerInALaterSceneRemovesItselfAndTheFirstKeepsItsAsset) {
    const char* scene = R"({"objects": [{"name": "ZR_ADManager", "components": [{"type": "ZRADManager"}, {"type": "ShowADManager"}]}]})";
    ASSERT_TRUE(rt.loadSceneFromText(scene, "level1"));
    rt.frame(kFrameSec);
    ZRADManager* first = ZRADManager::instance();
    ASSERT_NE(first, nullptr);
    // Held for comparison after the second load, where a reloaded or replaced asset would show up
    // as a different value.
    auto asset = ZRADManager::_ADList;
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(asset->list(ADType::NoAdButton).Contains("btnClose"));

    // The same scene text under another name brings a second ZR_ADManager while the first is still
    // alive. Afterwards one object of that name must be left, and instance must still return the
    // first.
    ASSERT_TRUE(rt.loadSceneFromText(scene, "level2"));
    rt.frame(kFrameSec);
    EXPECT_EQ(objectsNamed("ZR_ADManager"), 1);
    EXPECT_EQ(ZRADManager::instance(), first);
    EXPECT_EQ(ZRADManager::_ADList, asset);
}

}  // namespace
