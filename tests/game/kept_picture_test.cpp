// Headless drawing keeps what did not change since the last frame as a picture. A level
// played to its win with a frame drawn every frame (the sky scrolls, clouds drift, the
// hero flies, the win panel slides and its stars pop) must look at every moment exactly as
// drawing the whole frame anew does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "engine/render.h"
#include "engine/replay.h"
#include "level_rig.h"

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The level's winning replay (assets/replays/LEVEL.txt).
eng::ReplayPlayer winningReplay(const std::string& level) {
    std::ifstream in("assets/replays/" + level + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    eng::ReplayParse replay = eng::parseReplay(text.str());
    EXPECT_TRUE(replay.ok()) << level << ": " << replay.error;
    return eng::ReplayPlayer(std::move(replay.events));
}

TEST(KeptPicture, ALevelPlayedToItsWinLooksAsIfEveryFrameWereDrawnAnew) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zephlume_kept_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    rig::Level L;
    eng::Presentation* presentation = eng::installPresentation(L.rt, true);
    ASSERT_NE(presentation, nullptr);
    ASSERT_TRUE(L.rt.loadSceneNow("level1"));
    eng::ReplayPlayer player = winningReplay("level1");
    // Mid-flight, the win panel sliding in, its stars popping, the panel at rest.
    for (double moment : {1.0, 3.5, 7.6, 8.4, 9.3, 12.0}) {
        SCOPED_TRACE(::testing::Message() << moment << " s");
        while (L.rt.realTime() < moment) {
            // The frame before the moment is not drawn, so the shot draws a changed frame over the picture.
            presentation->setDrawEveryFrame(L.rt.realTime() + 2 * rig::kFrameSec < moment);
            player.apply(L.rt, L.rt.realTime());
            L.rt.frame(rig::kFrameSec);
        }
        const std::string kept = (dir / "kept.png").string(), drawn = (dir / "drawn.png").string();
        ASSERT_TRUE(presentation->screenshot(kept));
        EXPECT_GT(presentation->lastFrame().callsKept, 0u);
        presentation->setLayerCaching(false);
        ASSERT_TRUE(presentation->screenshot(drawn));
        presentation->setLayerCaching(true);
        EXPECT_TRUE(fileBytes(kept) == fileBytes(drawn));
    }
    EXPECT_TRUE(L.shown("GameUI/panelWin/panel"));
    fs::remove_all(dir);
}

// Sprites drawn at a steady size not their own come from copies kept at that size: levels
// with large stretched layers played with a frame drawn every frame look at every moment
// exactly as stretching every sprite on every draw does.
TEST(KeptPicture, StretchedCopiesLookAsStretchingEverySpriteAnewDoes) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zephlume_stretched_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* level : {"level15", "level17"}) {
        SCOPED_TRACE(level);
        rig::Level L;
        eng::Presentation* presentation = eng::installPresentation(L.rt, true);
        ASSERT_NE(presentation, nullptr);
        ASSERT_TRUE(L.rt.loadSceneNow(level));
        eng::ReplayPlayer player = winningReplay(level);
        for (double moment : {0.5, 2.0, 4.5}) {
            SCOPED_TRACE(::testing::Message() << moment << " s");
            while (L.rt.realTime() < moment) {
                player.apply(L.rt, L.rt.realTime());
                L.rt.frame(rig::kFrameSec);
            }
            const std::string copied = (dir / "copied.png").string(), stretched = (dir / "stretched.png").string();
            ASSERT_TRUE(presentation->screenshot(copied));
            EXPECT_GT(presentation->lastFrame().stretchedCopies, 0u);
            presentation->setStretchedCopies(false);
            presentation->setLayerCaching(false);
            ASSERT_TRUE(presentation->screenshot(stretched));
            EXPECT_EQ(presentation->lastFrame().stretchedCopies, 0u);
            presentation->setStretchedCopies(true);
            presentation->setLayerCaching(true);
            EXPECT_TRUE(fileBytes(copied) == fileBytes(stretched));
        }
    }
    fs::remove_all(dir);
}

// Upright copies of sprites are written into the frame by the game: levels with wrapped
// layers, tinted clouds, large blended layers and the win panel, at moments from the
// start to the panel at rest, look exactly as the renderer drawing every call does.
TEST(KeptPicture, CopiesWrittenByTheGameLookAsTheRenderersOwn) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zephlume_copies_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* level : {"level1", "level13", "level15", "level17"}) {
        SCOPED_TRACE(level);
        rig::Level L;
        eng::Presentation* presentation = eng::installPresentation(L.rt, true);
        ASSERT_NE(presentation, nullptr);
        ASSERT_TRUE(L.rt.loadSceneNow(level));
        eng::ReplayPlayer player = winningReplay(level);
        presentation->setDrawEveryFrame(false);
        // Early, mid-flight, and the panel at rest a few seconds after the win.
        double winAt = -1;
        for (double moment : {0.5, 3.0, 90.0}) {
            SCOPED_TRACE(::testing::Message() << moment << " s");
            while (L.rt.realTime() < moment && (winAt < 0 || L.rt.realTime() < winAt + 3)) {
                if (winAt < 0) player.apply(L.rt, L.rt.realTime());
                L.rt.frame(rig::kFrameSec);
                if (winAt < 0 && L.shown("GameUI/panelWin/panel")) winAt = L.rt.realTime();
            }
            const std::string here = (dir / "here.png").string(), byRenderer = (dir / "renderer.png").string();
            ASSERT_TRUE(presentation->screenshot(here));
            presentation->setCopiesHere(false);
            presentation->setLayerCaching(false);
            ASSERT_TRUE(presentation->screenshot(byRenderer));
            presentation->setCopiesHere(true);
            presentation->setLayerCaching(true);
            EXPECT_TRUE(fileBytes(here) == fileBytes(byRenderer));
        }
        EXPECT_TRUE(L.shown("GameUI/panelWin/panel"));
    }
    fs::remove_all(dir);
}

}  // namespace
