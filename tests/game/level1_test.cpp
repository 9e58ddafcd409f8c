// Level 1 as shipped: the hero waits until pressed, then the balloons carry it into the goal.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "level_rig.h"

namespace {

TEST(LevelOne, IsWonByPressingTheHeroAndNotWithout) {
    rig::Level L;
    ASSERT_TRUE(L.rt.loadSceneNow("level1"));
    L.run(6);
    eng::GameObject* torso = L.at("hero/torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_NEAR(torso->transform().position().y, -6, 0.3);
    EXPECT_FALSE(L.gd().isLock());

    ASSERT_TRUE(L.shown("finger"));
    L.rt.input().queuePointerDown(eng::worldToScreen(torso->transform().position()));
    L.rt.frame(rig::kFrameSec);
    L.rt.input().queuePointerUp();
    EXPECT_FALSE(L.shown("finger")) << "the hand still points at a hero already pressed";
    while (!L.gd().isLock() && L.rt.gameTime() < 20) L.run(0.1);
    ASSERT_TRUE(L.gd().isLock()) << "the balloons never reached the goal";

    // Caught in the goal: the hero glides to its centre and stays there under the panel.
    const eng::Vec2 goal = L.at("goal")->transform().position();
    L.run(1.5);
    const eng::Vec2 resting = torso->transform().position();
    L.run(3);
    EXPECT_LT((torso->transform().position() - resting).length(), 0.05);
    EXPECT_NEAR(resting.x, goal.x, 0.1);
    EXPECT_NEAR(resting.y + 0.55f, goal.y, 0.1) << "the hero's body is not centred in the goal";
    EXPECT_TRUE(L.gd().isWin);
    EXPECT_FALSE(L.gd().isFail);
    EXPECT_EQ(L.prefs().getInt("levelPassed"), 2);
    EXPECT_EQ(L.prefs().getInt("levelStar_1"), 3);
    EXPECT_GE(L.prefs().getInt("levelScore_1"), 585);
}

}  // namespace
