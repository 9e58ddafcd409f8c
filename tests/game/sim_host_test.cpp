// The simulated host: the rewarded video watched to the end or closed early, over frozen
// play; the compliance queries answered on the next frame with the configured numbers;
// advert calls taken and logged; methods the host lacks refused.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "engine/ui.h"
#include "publisher/sim_host.h"
#include "publisher/zr_ad_manager.h"
#include "publisher/zr_host.h"
#include "tests/game/host_rig.h"
#include "state/game_data.h"
#include "level_rig.h"
#include "state/game_manager.h"

using namespace eng;

namespace {

constexpr double kFrameSec = 1.0 / 60;

// Receives the host's answers in place of the game's own receiver and keeps them in order of
// arrival, each with the message name in front, so one comparison checks names, values and order.
class AnswerRecorder : public Component {
public:
    std::vector<std::string> answers;
    void setEmail(std::string v) { answers.push_back("setEmail " + v); }
    void setPolicy(std::string v) { answers.push_back("setPolicy " + v); }
};
// Registration lets the scene text create the component by its type name and binds the message
// names the host sends to these methods.
ENG_REGISTER_COMPONENT(AnswerRecorder, "AnswerRecorder") {
    t.message("setEmail", &AnswerRecorder::setEmail);
    t.message("setPolicy", &AnswerRecorder::setPolicy);
}

class SimHostTest : public ::testing::Test {
protected:
    SimHostTest() : rt(hostrig::withHost(host)) {
        // The game state outlives a single Runtime, so it is reset before and after each test to
        // keep one from affecting the next.
        rig::resetGameState();
        rt.loadSceneFromText(R"({"objects": [{"name": "ZR_EmailManager", "components": [{"type": "AnswerRecorder"}]}]})",
                             "level1");
        rt.frame(kFrameSec);
    }
    ~SimHostTest() override {
        rig::resetGameState();
    }

    // The order of these members matters. `host` must come before `rt`, because withHost sets it
    // while `rt` is being built, and a later declaration would put it back to null. `log` comes
    // first so that it captures from before the runtime starts until after it is gone.
    LogCapture log;
    ZRSimHost* host = nullptr;
    Runtime rt;
};

TEST_F(SimHostTest, AVideoWatchedToTheEndRewardsOnceEvenWhilePlayIsFrozen) {
    rt.setTimeScale(0);  // the coin shop freezes play under the video
    int rewarded = 0;
    ASSERT_TRUE(ZRADManager::ShowVideo([&] { ++rewarded; }));
    ASSERT_NE(host->video(), nullptr);
    // The video lasts 5 s of real time, so after 1 s the countdown reads 4 although the time scale
    // is 0. The next runs reach 4.5 s, with no reward yet, and 5.5 s, with one.
    rt.runFor(1.0, kFrameSec);
    EXPECT_EQ(rt.findPath("ZRSimVideo/frame/countdown")->getComponent<Text>()->text, "Reward in 4 s");
    rt.runFor(3.5, kFrameSec);
    EXPECT_EQ(rewarded, 0);
    rt.runFor(1.0, kFrameSec);
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(host->video(), nullptr);
    // Longer than a whole video, so a reward repeated by a timer left running would show up here.
    rt.runFor(6.0, kFrameSec);
    EXPECT_EQ(rewarded, 1);
}

TEST_F(SimHostTest, AVideoClosedEarlyGrantsNothing) {
    int rewarded = 0;
    ZRADManager::ShowVideo([&] { ++rewarded; });
    rt.runFor(2.0, kFrameSec);
    rt.find("btnCloseVideo")->getComponent<Button>()->click();
    // One frame lets the removal take effect before the object is looked up by name.
    rt.frame(kFrameSec);
    EXPECT_EQ(host->video(), nullptr);
    EXPECT_EQ(rt.find("ZRSimVideo"), nullptr);
    // Runs well past the moment the video would have ended, to show that closing it also cancelled
    // the reward.
    rt.runFor(6.0, kFrameSec);
    EXPECT_EQ(rewarded, 0);
    EXPECT_TRUE(log.contains("sim host: video closed after 2 s; no reward"));
}

TEST_F(SimHostTest, ASecondRequestDuringAVideoKeepsOneVideoAndOneReward) {
    int first = 0, second = 0;
    ZRADManager::ShowVideo([&] { ++first; });
    rt.runFor(1.0, kFrameSec);
    ZRADManager::ShowVideo([&] { ++second; });
    int videos = 0;
    rt.forEachObject([&](GameObject& g) { videos += g.name() == "ZRSimVideo"; });
    EXPECT_EQ(videos, 1);
    rt.runFor(5.0, kFrameSec);
    // The later callback replaces the earlier one: the sum rules out a double reward, and the next
    // line says whose it is.
    EXPECT_EQ(first + second, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(SimHostTest, ComplianceQueriesAnswerOnTheNextFrameWithConfiguredNumbers) {
    // Has to be stored before the query is made. The setEmail answer has no such override and so
    // shows the configured number.
    rt.settings().setString("simPolicy", "-1");  // a stored setting overrides the file
    ZRADManager::ShowAD("SetEmail", "ZR_EmailManager", "setEmail", "1234567890");
    ZRADManager::ShowAD("SetPolicy", "ZR_EmailManager", "setPolicy", "1234567890");
    auto* recorder = rt.find("ZR_EmailManager")->getComponent<AnswerRecorder>();
    // Nothing may arrive during the call itself, as a caller may not be ready for an answer before
    // ShowAD returns.
    EXPECT_TRUE(recorder->answers.empty());
    rt.frame(kFrameSec);
    // The answers come in the order of the queries, and the number passed in is not echoed back.
    EXPECT_EQ(recorder->answers, (std::vector<std::string>{"setEmail 4008123456", "setPolicy -1"}));
}

TEST_F(SimHostTest, AdvertsAreLoggedPagesOpenAndUnknownMethodsFail) {
    EXPECT_TRUE(zr::callHost("ShowADOnAnyWhere"));
    EXPECT_TRUE(log.contains("sim host: advert \"ShowADOnAnyWhere\""));
    EXPECT_TRUE(zr::callHost("Policy"));
    EXPECT_TRUE(zr::callHost("MoreGame"));
    // The test platform records addresses instead of opening them. The cast to a reference throws
    // if the runtime has some other platform.
    EXPECT_EQ(dynamic_cast<TestPlatform&>(rt.platform()).openedURLs,
              (std::vector<std::string>{"https://zephlume.norvelle.example/privacy",
                                        "https://play.google.com/store/apps/developer?id=Norvelle"}));
    EXPECT_FALSE(zr::callHost("ShowNothingAtAll"));
    // A known name is not enough: the arguments must fit too, or the call is refused with false.
    EXPECT_FALSE(zr::callHost("ShowVideo", {"only one"}));
    EXPECT_FALSE(zr::callHost("ShowADOnPlay", {"unexpected"}));
}

}  // namespace
