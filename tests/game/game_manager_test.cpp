// The game services: loading the stored state, music and tracked effects through the audio
// player on "music", the player's recycling and back key, coin packs, the leaderboard and
// rating entry points.
#include <gtest/gtest.h>

#include <set>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "engine/ui.h"
#include "level_rig.h"
#include "state/game_data.h"
#include "state/game_manager.h"
#include "state/leaderboard.h"
#include "state/levels.h"
#include "state/localization.h"
#include "state/music_script.h"
#include "state/sound_list.h"
#include "state/stored_keys.h"
#include "tests/game/counting_audio.h"

using namespace eng;

namespace {

constexpr double kFrameSec = 1.0 / 60;

using CountingBackend = testaudio::CountingAudio;

// Answers sign-in with a fixed verdict and records each request as text, so a test can compare the
// whole sequence in order. isSignedIn records nothing, which keeps mere state checks out of that
// sequence.
class ScriptedLeaderboard : public LeaderboardService {
public:
    explicit ScriptedLeaderboard(bool accepts) : accepts_(accepts) {}
    void authenticate(std::function<void(bool)> answer) override {
        calls.push_back("authenticate");
        // The state is set before the callback runs, because the answer arrives synchronously and
        // the callback may already ask isSignedIn.
        signedIn_ = accepts_;
        answer(accepts_);
    }
    bool isSignedIn() const override { return signedIn_; }
    void loadFriends() override { calls.push_back("friends"); }
    void loadAchievements() override { calls.push_back("achievements"); }
    void loadAchievementDescriptions() override { calls.push_back("descriptions"); }
    bool showLeaderboardScreen() override {
        calls.push_back("leaderboard screen");
        return true;
    }
    void showAchievementsScreen() override { calls.push_back("achievements screen"); }
    void reportProgress(const std::string& id, double progress) override {
        // The cast drops the decimals that to_string would print for a double: 100 is recorded as
        // "100", not "100.000000".
        calls.push_back("progress " + id + " " + std::to_string(static_cast<int>(progress)));
    }
    std::vector<std::string> calls;

private:
    bool accepts_;
    bool signedIn_ = false;
};

class RefreshCounter : public Component {
public:
    int refreshed = 0;
    void refreshView() { ++refreshed; }
};
// Registration ties the text "refreshView" to the method, so a message sent by name to the object
// reaches the counter.
ENG_REGISTER_COMPONENT(RefreshCounter, "RefreshCounter") { t.message("refreshView", &RefreshCounter::refreshView); }

// Lets a derived fixture build its options inside a constructor's initialiser list, where separate
// assignments are not possible.
RuntimeOptions optionsWithAssetRoot(std::string root) {
    RuntimeOptions options;
    options.assetRoot = std::move(root);
    return options;
}

// Fresh process-wide state around a headless runtime.
struct ServicesTest : ::testing::Test {
    // The body runs after log and rt are built, so the reset happens with a live runtime.
    explicit ServicesTest(RuntimeOptions options = {}) : rt(std::move(options)) {
        rig::resetGameState();
    }
    // The body runs before the members are destroyed, so the state is reset while rt and log still
    // exist. Passing null then drops any backend a test installed, and pointers from
    // useCountingBackend end there.
    ~ServicesTest() override {
        rig::resetGameState();
        setAudioBackend(nullptr);
    }
    // One clip serves as a probe for the built sounds. A fatal failure in SetUp skips the test
    // body, so a missing build step gives this hint instead of many unrelated failures.
    void SetUp() override { ASSERT_TRUE(loadAudioClip("sound\\click")) << "build the target zephlume_sounds first"; }

    // The persistent audio player on "music", started.
    musicScript* addPlayer() {
        auto* player = rt.createObject("music")->addComponent<musicScript>();
        // One frame lets the new component start before the test uses it.
        rt.frame(kFrameSec);
        return player;
    }
    // Needs an object named "music" in the scene, so addPlayer has to come first.
    std::vector<AudioSource*> musicSources() const { return rt.find("music")->getComponents<AudioSource>(); }
    // Ownership moves to the audio layer and the caller keeps only a borrowed pointer for reading
    // counts. Call it before playing anything, or earlier starts go uncounted.
    CountingBackend* useCountingBackend() {
        auto backend = std::make_unique<CountingBackend>();
        CountingBackend* raw = backend.get();
        setAudioBackend(std::move(backend));
        return raw;
    }
    GameData& gd() { return GameData::getInstance(); }

    LogCapture log;
    Runtime rt;
};

// ---------------- the stored state ----------------

TEST_F(ServicesTest, AFreshInstallOpensLevelOneOnlyWithNoStarsAndOneFreeTip) {
    // The clock must be fixed before the first getInstance, because that call already computes and
    // stores the stamp.
    GameData::setLocalClock([] { return CivilTime{2024, 3, 10, 12, 34, 56}; });
    addPlayer();
    GameManager& gm = GameManager::getInstance();  // the first use runs init

    EXPECT_EQ(gd().levelPassed, 0);
    // The vector is indexed by level number, hence one more element than there are levels; slot 0
    // belongs to no level.
    EXPECT_EQ(gd().lvStar, std::vector<int>(levels::count() + 1, 0));
    EXPECT_EQ(gd().bestScore, 0);
    // Zero means audible for both switches: the tests below mute by setting them to 1.
    EXPECT_EQ(gd().isSoundOn, 0);
    EXPECT_EQ(gd().isSfxOn, 0);
    EXPECT_EQ(gd().tipRemain, 1);
    EXPECT_EQ(gd().coin, 20);  // until a level start reads the stored balance
    EXPECT_TRUE(log.contains("current passed level = 0"));
    EXPECT_TRUE(log.contains("soundstate:0sfxstate:0"));
    // The one key a fresh install writes is the free-tip stamp: now minus 50 days.
    auto stored = rt.settings().all();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::get<std::string>(stored.at("tickStartTime")), "63841350896");

    // A later clock, a second init and a reset must neither move the stamp nor write another key.
    GameData::setLocalClock([] { return CivilTime{2024, 6, 1, 8, 0, 0}; });
    gm.init();
    gd().resetData();
    EXPECT_EQ(rt.settings().all().size(), 1u);
    EXPECT_EQ(rt.settings().getString("tickStartTime"), "63841350896");
    EXPECT_EQ(gd().tickStartTime, "63841350896");
}

TEST_F(ServicesTest, EveryInitReloadsStarsScoresProgressAndSwitches) {
    Settings& s = rt.settings();
    // Some keys are spelled out and others built through the keys helpers. The literals pin the
    // stored spelling, so a changed helper cannot silently orphan saved progress.
    s.setInt("levelStar_1", 3);
    s.setInt("levelStar_7", 2);
    const int last = levels::count();
    s.setInt(keys::levelStar(last), 1);
    s.setInt("levelScore_1", 590);
    s.setInt(keys::levelScore(last), 7);
    s.setInt(keys::levelScore(last + 1), 1000);  // not a level
    s.setInt("levelPassed", 8);
    GameManager& gm = GameManager::getInstance();
    s.setInt("levelStar_7", 3);  // a better win since
    s.setInt("sound", 1);
    s.setInt("sfx", 1);
    // With the first use above, init has now run three times. Totals must be rebuilt and not added
    // to: the score stays 590 + 7 = 597, and the 1000 stored past the last level is left out.
    // Level 7 was first read as 2 stars and must now show 3.
    gm.init();
    gm.init();

    std::vector<int> stars(last + 1, 0);
    stars[1] = 3;
    stars[7] = 3;
    stars[last] = 1;
    EXPECT_EQ(gd().lvStar, stars);
    EXPECT_EQ(gd().bestScore, 597);
    EXPECT_EQ(gd().levelPassed, 8);
    EXPECT_EQ(gd().isSoundOn, 1);
    EXPECT_EQ(gd().isSfxOn, 1);
    EXPECT_TRUE(log.contains("current passed level = 8"));
    EXPECT_TRUE(log.contains("soundstate:1sfxstate:1"));
}

TEST_F(ServicesTest, InitSelectsTheTextsOfTheDeviceLanguage) {
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "texts", "components": [
        {"type": "Localization", "languages": ["lang/en", "lang/cn"]}]}]})"));
    // Neighbouring cases expect different texts, so a selection left over from the step before
    // cannot pass. Unknown falls back to English.
    const std::pair<SystemLanguage, const char*> cases[] = {{SystemLanguage::ChineseSimplified, "cn"},
                                                            {SystemLanguage::English, "en"},
                                                            {SystemLanguage::ChineseTraditional, "cn"},
                                                            {SystemLanguage::Unknown, "en"}};
    for (auto [language, titlePic] : cases) {
        rt.platform().setSystemLanguage(language);
        GameManager::getInstance().init();
        EXPECT_EQ(Localization::Get("titlePic"), titlePic) << static_cast<int>(language);
    }
}

// ---------------- effects ----------------

TEST_F(ServicesTest, TwoStartsUnderOneKeyPlayBothButTrackOnlyTheFirst) {
    addPlayer();
    GameManager& gm = GameManager::getInstance();
    AudioSource* first = gm.playSfx("fan", "3", true);
    AudioSource* second = gm.playSfx("fan", "3", true);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->loop && second->loop && first->isPlaying() && second->isPlaying());
    // Both sources sound, but the key "fan3" was already marked as playing, so the second start is
    // not added to the list.
    ASSERT_EQ(gm.currentSFX.size(), 1u);
    EXPECT_EQ(gm.currentSFX[0].get(), first);
    EXPECT_TRUE(gm.isPlayingSfx("fan3"));

    // Stopping by reference silences the given source and clears the key, although the first
    // source still plays. isPlayingSfx therefore reports the key's mark, not whether anything is
    // audible.
    gm.stopSfx(Ref<AudioSource>(second), "fan3");
    EXPECT_FALSE(second->isPlaying());
    EXPECT_TRUE(first->isPlaying());
    EXPECT_FALSE(gm.isPlayingSfx("fan3"));

    // With the key cleared, a new start is tracked again. It is appended after the first source,
    // which is still in the list.
    AudioSource* third = gm.playSfx("fan", "3", true);
    ASSERT_EQ(gm.currentSFX.size(), 2u);
    EXPECT_EQ(gm.currentSFX[1].get(), third);
    EXPECT_TRUE(gm.isPlayingSfx("fan3"));
}

TEST_F(ServicesTest, StoppingOneFanByNameAndIdLeavesTheOtherFansRunning) {
    addPlayer();
    GameManager& gm = GameManager::getInstance();
    AudioSource* fan1 = gm.playSfx("fan", "1", true);
    // This effect shares its id with fan2 and starts between the two fans, so a stop that matched
    // only the id or only the name would hit the wrong source.
    AudioSource* air = gm.playSfx("air", "2", true);
    AudioSource* fan2 = gm.playSfx("fan", "2", true);

    // Name and id are joined into the key, here "fan2", and only that source stops.
    gm.stopSfx("fan", "2");
    EXPECT_FALSE(fan2->isPlaying());
    EXPECT_TRUE(fan1->isPlaying());
    EXPECT_TRUE(air->isPlaying());
    EXPECT_FALSE(gm.isPlayingSfx("fan2"));
    EXPECT_TRUE(gm.isPlayingSfx("fan1"));
    EXPECT_EQ(gm.currentSFX.size(), 3u);  // a stopped source stays listed

    gm.stopSfx("fan", "1");
    EXPECT_FALSE(fan1->isPlaying());
    EXPECT_TRUE(air->isPlaying());
}

TEST_F(ServicesTest, StopAllSfxStopsEveryTrackedEffectButNotTheMusic) {
    addPlayer();
    GameManager& gm = GameManager::getInstance();
    gm.playMusic("bgmusic", false);
    AudioSource* fan = gm.playSfx("fan", "1", true);
    AudioSource* flame = gm.playSfx("flame", "", true);
    gm.stopAllSFX();
    EXPECT_FALSE(fan->isPlaying());
    EXPECT_FALSE(flame->isPlaying());
    // The list and the key marks are emptied together; a mark left behind would keep the next
    // start under that key from being tracked. The music is held in bgMusic, outside both.
    EXPECT_TRUE(gm.currentSFX.empty());
    EXPECT_TRUE(gm.sfxdic.empty());
    ASSERT_TRUE(gm.bgMusic);
    EXPECT_TRUE(gm.bgMusic->isPlaying());
}

TEST_F(ServicesTest, NoEffectWithoutThePlayerWhenMutedOrForAMissingClip) {
    GameManager& early = GameManager::getInstance();  // before "music" exists
    EXPECT_EQ(early.playSfx("click", "", false), nullptr);

    addPlayer();
    GameManager& gm = GameManager::getInstance();
    // The manager was first used before the player existed, so init runs again with it present.
    // The nulls below are then due to the missing clip and the mute.
    gm.init();
    EXPECT_EQ(gm.playSfx("nosuchsound", "1", false), nullptr);
    gd().isSfxOn = 1;
    EXPECT_EQ(gm.playSfx("click", "1", false), nullptr);
    EXPECT_TRUE(gm.sfxdic.empty());
    EXPECT_TRUE(gm.currentSFX.empty());
    // A refused effect must not leave an idle source on the player either.
    EXPECT_TRUE(musicSources().empty());
}

TEST_F(ServicesTest, EveryListedSoundIsBuiltAndAnUnlistedOneIsNamedInTheLog) {
    // Without this check an empty list would let the loop below pass having tested nothing.
    ASSERT_FALSE(sounds::names().empty());
    for (const std::string& name : sounds::names()) EXPECT_TRUE(loadAudioClip("sound\\" + name)) << name;
    EXPECT_TRUE(sounds::listed("star"));

    addPlayer();
    GameManager& gm = GameManager::getInstance();
    gm.init();
    // The misspelled name is deliberate: a sound outside the list returns null, and the log must
    // name it so that a typo can be found.
    EXPECT_EQ(gm.playSfx("clik", "", false), nullptr);
    EXPECT_TRUE(log.contains("sound \"clik\" is not in the sound list"));
}

TEST_F(ServicesTest, ThirtyOneOneShotsLoseTheFifteenOldestWithinATenthOfASecond) {
    musicScript* player = addPlayer();
    GameManager& gm = GameManager::getInstance();
    AudioSource* fan = gm.playSfx("fan", "1", true);  // the oldest source of all, but it loops
    // References are kept instead of raw pointers because a Ref turns false once its source is
    // gone, which the final loop relies on.
    std::vector<Ref<AudioSource>> shots;
    for (int i = 0; i < 30; ++i) shots.emplace_back(gm.playSfx("click", "", false));
    // Long enough for the player's periodic check to run, so the thirty survive because of the
    // limit and not because nothing looked.
    rt.runFor(0.25);
    EXPECT_EQ(player->asgroups.size(), 30u);  // thirty are kept

    // The 31st shot passes the limit of 30. The 15 oldest go, shots 0 to 14, and 31 - 15 = 16
    // remain. The looping fan is not part of this count.
    shots.emplace_back(gm.playSfx("click", "", false));
    // A tenth of a second is the longest wait for the next check; the two extra frames absorb
    // rounding and deferred removal.
    rt.runFor(0.1 + 2 * kFrameSec);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(static_cast<bool>(shots[i]), i >= 15) << "shot " << i;
    EXPECT_EQ(player->asgroups.size(), 16u);
    ASSERT_TRUE(gm.currentSFX[0]);
    EXPECT_EQ(gm.currentSFX[0].get(), fan);
    EXPECT_TRUE(fan->isPlaying());
}

// ---------------- music ----------------

TEST_F(ServicesTest, PlayMusicKeepsOneSourceAndRestartsItOnlyWhenForced) {
    // The backend goes in before the player and the music, so the very first start is counted.
    CountingBackend* backend = useCountingBackend();
    addPlayer();
    GameManager& gm = GameManager::getInstance();
    gm.playMusic("bgmusic", false);
    AudioSource* music = gm.bgMusic.get();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->loop);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(gm.musicName, "bgmusic");

    // The same clip without force leaves the running music alone, so the count stays at 1. With
    // force it starts again on the same source, giving 2 starts but still one component.
    gm.playMusic("bgmusic", false);
    EXPECT_EQ(backend->starts["bgmusic"], 1);
    gm.playMusic("bgmusic", true);
    EXPECT_EQ(backend->starts["bgmusic"], 2);
    EXPECT_EQ(gm.bgMusic.get(), music);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(musicSources().size(), 1u);
    EXPECT_TRUE(log.contains("music clip \"bgmusic\""));
}

TEST_F(ServicesTest, MutedMusicNeitherStartsNorStopsAndUnmutingStartsIt) {
    // Stored before the manager's first use, whose init reads the switch; 1 means muted.
    rt.settings().setInt("sound", 1);
    addPlayer();
    GameManager& gm = GameManager::getInstance();
    gm.playMusic("bgmusic", false);
    EXPECT_TRUE(musicSources().empty());
    EXPECT_FALSE(gm.bgMusic);

    // The switch is changed directly on the record, and playMusic reads it anew on each call, so
    // no init is needed.
    gd().isSoundOn = 0;
    gm.playMusic("bgmusic", false);
    AudioSource* music = gm.bgMusic.get();
    ASSERT_NE(music, nullptr);
    gd().isSoundOn = 1;
    gm.playMusic("bgmusic", true);
    EXPECT_TRUE(music->isPlaying());  // muting does not stop what plays
    // Stopping also forgets the clip name but keeps the source. The next call is still muted and
    // stays silent; once the switch is back at 0, an unforced call starts that same source again.
    gm.stopBGMusic();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(gm.musicName, "");
    gm.playMusic("bgmusic", false);
    EXPECT_FALSE(music->isPlaying());

    gd().isSoundOn = 0;
    gm.playMusic("bgmusic", false);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(musicSources().size(), 1u);
}

TEST_F(ServicesTest, StopMusicStopsTheFirstSourceOfAClipOrTheFirstOfAll) {
    addPlayer();
    GameManager& gm = GameManager::getInstance();
    gm.playMusic("bgmusic", false);
    AudioSource* fan = gm.playSfx("fan", "", true);
    // The search goes by clip name, so an effect can be stopped this way too. Its mark drops to 0
    // but the entry stays, otherwise at() would throw.
    gm.stopMusic("fan");
    EXPECT_FALSE(fan->isPlaying());
    EXPECT_EQ(gm.sfxdic.at("fan"), 0);
    EXPECT_TRUE(gm.bgMusic->isPlaying());
    // With no clip named, the first source on the player is taken. That is the music, because it
    // was started before the fan.
    gm.stopMusic("");
    EXPECT_FALSE(gm.bgMusic->isPlaying());
}

// ---------------- coins ----------------

TEST_F(ServicesTest, CoinPacksCreditStoreAndShowTheNewBalance) {
    // The label is found by its object name, so it has to exist under "txtCoin" before a pack is
    // bought.
    Text* label = rt.createObject("txtCoin")->addComponent<Text>();
    GameManager& gm = GameManager::getInstance();
    gd().coin = 5;
    // The balances build on each other from 5: the packs add 120, 300, 500 and 20. Numbers outside
    // 0 to 3 add nothing, so 945 stays.
    const std::pair<int, int> cases[] = {{0, 125}, {1, 425}, {2, 925}, {3, 945}, {4, 945}, {-1, 945}};
    for (auto [pack, balance] : cases) {
        gm.buy(pack);
        EXPECT_EQ(gd().coin, balance) << "pack" << pack;
        // The fallback of -1 matches no expected balance, so a key that was never written cannot
        // pass.
        EXPECT_EQ(rt.settings().getInt("coin", -1), balance) << "pack" << pack;
        EXPECT_EQ(label->text, std::to_string(balance)) << "pack" << pack;
    }
    // With this flag off, buy credits nothing; otherwise pack 2 would give 945 + 500 = 1445.
    gm.test = false;
    gm.buy(2);
    EXPECT_EQ(gd().coin, 945);
}

TEST_F(ServicesTest, AVideoRewardAddsAThousandFlushesAndRefreshesTheTopBar) {
    // The reward sends its refresh by name to the object "PanelTopBar", so the counter must sit on
    // an object called exactly that.
    auto* topBar = rt.createObject("PanelTopBar")->addComponent<RefreshCounter>();
    GameManager& gm = GameManager::getInstance();
    gd().coin = 7;
    gm.makeReward();
    EXPECT_EQ(gd().coin, 1007);
    EXPECT_EQ(rt.settings().getInt("coin"), 1007);
    // The flush count exists only on the in-memory settings. The reference cast throws if the
    // runtime holds another kind, which fails the test.
    EXPECT_EQ(dynamic_cast<MemorySettings&>(rt.settings()).flushCount(), 1);
    EXPECT_EQ(topBar->refreshed, 1);
}

// ---------------- leaderboard and rating ----------------

TEST_F(ServicesTest, ARefusedSignInLeavesScoresAndScreensAlone) {
    auto service = std::make_unique<ScriptedLeaderboard>(false);
    ScriptedLeaderboard* lb = service.get();
    // The service must be in place before the manager's first use, because that use already signs
    // in. Ownership passes on here, and lb is only borrowed.
    setLeaderboardService(std::move(service));
    GameManager& gm = GameManager::getInstance();
    EXPECT_FALSE(gm.isAuthored);
    gm.submitGameCenter();
    gm.ShowLeaderboard();
    gm.ShowAchievements();
    gm.ReportProgress("firstFlight", 100);
    // The one entry comes from the manager's first use. The four calls above stop at the sign-in
    // check and never reach the service.
    EXPECT_EQ(lb->calls, std::vector<std::string>{"authenticate"});
    EXPECT_FALSE(log.contains("submitting score..."));
    // This line is logged even when sign-in was refused, so it does not prove that a screen
    // opened.
    EXPECT_TRUE(log.contains("showLeaderboard"));
}

TEST_F(ServicesTest, ASignedInPlayerHasTheScoreSubmittedAndGetsTheScreens) {
    auto service = std::make_unique<ScriptedLeaderboard>(true);
    ScriptedLeaderboard* lb = service.get();
    setLeaderboardService(std::move(service));
    GameManager& gm = GameManager::getInstance();
    EXPECT_TRUE(gm.isAuthored);
    // The accepted sign-in submits the score by itself; the test never calls submitGameCenter.
    EXPECT_TRUE(log.contains("submitting score..."));
    gm.ShowLeaderboard();
    gm.ShowAchievements();
    gm.ReportProgress("firstFlight", 100);
    // The order matters: the three loads follow the accepted sign-in at once, and the later
    // entries come from the explicit calls.
    const std::vector<std::string> expected = {"authenticate",       "friends",           "achievements",
                                               "descriptions",       "leaderboard screen", "achievements screen",
                                               "progress firstFlight 100"};
    EXPECT_EQ(lb->calls, expected);
}

TEST_F(ServicesTest, TheDesktopLeaderboardLogsWhatItWouldDo) {
    // No service is installed here, so the default one answers. It accepts the sign-in, as the
    // submission line shows, and only logs the rest.
    GameManager& gm = GameManager::getInstance();
    gm.ShowLeaderboard();
    gm.ReportProgress("firstFlight", 50);
    for (const char* line : {"leaderboard: would ask the local player to sign in", "submitting score...",
                             "leaderboard: would show the leaderboard screen",
                             "leaderboard: would report progress 50.000000 of achievement \"firstFlight\""})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(ServicesTest, RatingOpensTheStorePageOfTheGame) {
    GameManager::getInstance().rate();
    // Comparing the whole list also proves that the page is opened just once.
    EXPECT_EQ(dynamic_cast<TestPlatform&>(rt.platform()).openedURLs,
              std::vector<std::string>{"https://play.google.com/store/apps/details?id=com.norvelle.zephlume"});
}

// ---------------- the back key ----------------

// Small stand-ins for the menus and a level, under tests/game/scenes/back_key.
struct BackKeyTest : ServicesTest {
    // The macro is a string literal, so it joins with the text after it. The path climbs out of
    // the shipped assets into the test folder, where the small scenes live.
    BackKeyTest() : ServicesTest(optionsWithAssetRoot(ZEPHLUME_SOURCE_ASSETS "/../tests/game")) {
        // The scenes carry the names the back key decides by, while their files are the small
        // ones.
        rt.setBuildList({{"MainMenu", "back_key/MainMenu.json"},
                         {"LevelMenu", "back_key/LevelMenu.json"},
                         {"level3", "back_key/level3.json"}});
    }
    void pressBack() {
        // A queued key takes effect in the next frame, so one frame must follow. The scene change
        // is complete when that frame returns.
        rt.input().queueKey("escape");
        rt.frame(kFrameSec);
    }
};

TEST_F(BackKeyTest, StepsFromALevelToLevelSelectToTheMainMenuAndNoFurther) {
    ASSERT_TRUE(rt.loadSceneNow("level3"));
    // The player is created inside the loaded level, so the later check shows that it outlives the
    // scene it was born in.
    addPlayer();
    rt.setTimeScale(0);  // a panel had frozen play

    pressBack();
    EXPECT_EQ(rt.activeSceneName(), "LevelMenu");
    // Leaving the level sets the time scale back to 1; otherwise the menu would open frozen. The
    // key itself works at scale 0.
    EXPECT_EQ(rt.timeScale(), 1);
    EXPECT_TRUE(log.contains("back key in \"level3\""));
    EXPECT_NE(rt.find("music"), nullptr);  // the player survives the load

    pressBack();
    EXPECT_EQ(rt.activeSceneName(), "MainMenu");
    EXPECT_NE(rt.find("in_MainMenu"), nullptr);

    // Cleared so that the line count below covers only the third press.
    log.clear();
    pressBack();
    // An extra frame gives a wrongly requested load the time to show up.
    rt.frame(kFrameSec);
    EXPECT_EQ(rt.activeSceneName(), "MainMenu");
    EXPECT_NE(rt.find("in_MainMenu"), nullptr);
    EXPECT_TRUE(log.contains("back key in \"MainMenu\""));
    // The key's own line is the only one, so the press in the main menu set off nothing else that
    // logs.
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
