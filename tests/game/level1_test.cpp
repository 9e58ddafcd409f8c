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

    L.rt.input().queuePointerDown(eng::worldToScreen(torso->transform().position()));
    L.rt.frame(rig::kFrameSec);
    L.rt.input().queuePointerUp();
    L.run(12);
    EXPECT_TRUE(L.gd().isWin);
    EXPECT_FALSE(L.gd().isFail);
    EXPECT_EQ(L.prefs().getInt("levelPassed"), 2);
    EXPECT_EQ(L.prefs().getInt("levelStar_1"), 3);
    EXPECT_GE(L.prefs().getInt("levelScore_1"), 585);
}

}  // namespace
