/*
 * Loads stored progress into the shared GameData record, plays sounds through the component on the
 * "music" object, and passes leaderboard, rating and coin requests on to their modules. The first
 * getInstance runs init, which has to load the scores before it starts the sign-in. Effects are
 * registered under name + id in sfxdic and trackedByKey_, with their sources in currentSFX; the
 * stop methods find them there. Pack purchases and video rewards both end in coins::credit.
 */
#include "state/game_manager.h"

#include "engine/log.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "state/coins.h"
#include "state/const.h"
#include "state/game_config.h"
#include "state/game_data.h"
#include "state/leaderboard.h"
#include "state/levels.h"
#include "state/localization.h"
#include "state/music_script.h"
#include "state/prices.h"
#include "state/sound_list.h"
#include "state/stored_keys.h"

namespace {

std::shared_ptr<eng::AudioClip> clipFor(const std::string& soundName) {
    // Both players fetch the clip before they look at their mute switch, so an unlisted name is
    // logged even while the sound is off.
    if (!sounds::listed(soundName)) {
        eng::log::error("sound \"" + soundName + "\" is not in the sound list (assets/data/sounds.json)");
        return nullptr;
    }
    return eng::loadAudioClip("sound\\" + soundName);
}

bool clipNamed(const eng::AudioSource& source, const std::string& name) {
    return source.clip && source.clip->name() == name;
}

}  // namespace

GameManager& GameManager::getInstance() {
    if (!instance) {
        // The pointer is set before init runs, because a service may answer the sign-in at once
        // and that answer reaches the manager through `instance`.
        instance.reset(new GameManager());
        instance->init();
    }
    return *instance;
}

void GameManager::resetForTests() {
    instance.reset();
    setLeaderboardService(nullptr);
}

// ---------------- loading the stored state ----------------

void GameManager::init() {
    GameData& gd = GameData::getInstance();
    // Comes first: it clears the level flags and reloads the tips before the rest of the record is
    // filled.
    gd.resetData();
    if (isfirst) isfirst = false;
    showBanner();
    selectTextLanguage();
    music = eng::find("music");

    eng::Settings& prefs = eng::prefs();
    long long scoreSum = 0;
    // The best score is the sum over all levels: stored scores of 120 and 80, with the rest unset,
    // give 200 if an unset score reads as 0.
    for (int level = 1; level <= levels::count(); ++level)
        scoreSum += prefs.getInt(keys::levelScore(level));
    gd.levelPassed = prefs.getInt(keys::kLevelPassed);
    eng::log::info("current passed level = " + std::to_string(gd.levelPassed));
    // init can run again, and without the clear a second run would append to the old stars. The
    // loop starts at 0 so that lvStar[level] needs no offset; three levels make four entries.
    gd.lvStar.clear();
    for (int level = 0; level <= levels::count(); ++level)
        gd.lvStar.push_back(prefs.getInt(keys::levelStar(level)));
    gd.bestScore = static_cast<int>(scoreSum);
    gd.isSoundOn = prefs.getInt(keys::kSound);
    gd.isSfxOn = prefs.getInt(keys::kSfx);
    eng::log::info("soundstate:" + std::to_string(gd.isSoundOn) + "sfxstate:" + std::to_string(gd.isSfxOn));
    // Stays last: the desktop service answers within this call, and the answer submits bestScore,
    // which must be loaded by then.
    initGameCenter();
}

void GameManager::selectTextLanguage() {
    if (Localization* loc = Localization::Instance()) loc->SetLanguage(GameData::GetSystemLaguage() ? 1 : 0);
}

// ---------------- music and effects ----------------

musicScript* GameManager::player() const { return music ? music->getComponent<musicScript>() : nullptr; }

void GameManager::playMusic(const std::string& str, bool isforce) {
    // Asking again for the track already chosen does not restart it, unless `isforce` is set.
    if (!isforce && bgMusic && musicName == str) return;
    if (!music) return;
    auto clip = clipFor(str);
    eng::log::info(clip ? "music clip \"" + clip->name() + "\"" : "music clip for \"" + str + "\": none");
    // A muted request leaves before the current track is stopped, so bgMusic and musicName stay as
    // they were.
    if (GameData::getInstance().isSoundOn != 0) return;
    if (bgMusic) bgMusic->stop();
    musicScript* pool = player();
    eng::AudioSource* source = pool ? pool->PlayAudioClip(clip, true) : nullptr;
    // Only a name that begins with "bg", such as "bgmusic", is remembered as the track for
    // stopBGMusic and the repeat check above.
    if (str.rfind("bg", 0) == 0) {
        bgMusic = source;
        musicName = str;
    }
}

eng::AudioSource* GameManager::playSfx(const std::string& str, const std::string& idNumber, bool isloop) {
    // Callers must expect null: it is the answer without a music object, with effects muted, or
    // when the player gives no source.
    if (!music) return nullptr;
    auto clip = clipFor(str);
    if (GameData::getInstance().isSfxOn != 0) return nullptr;
    musicScript* pool = player();
    eng::AudioSource* source = pool ? pool->PlayAudioClip(clip, false) : nullptr;
    if (!source) return nullptr;
    source->loop = isloop;
    // A looping effect (a running fan) must not be recycled with the finished one-shots.
    if (isloop) std::erase(pool->asgroups, eng::Ref<eng::AudioSource>(source));
    // The id keeps equal sounds apart: "fan" with id "3" is registered as "fan3".
    const std::string key = str + idNumber;
    // A key that is absent, or set to 0 by stopMusic, is free and gets registered. While it holds
    // 1, a further start plays but trackedByKey_ keeps the earlier source.
    if (auto it = sfxdic.find(key); it == sfxdic.end() || it->second != 1) {
        currentSFX.emplace_back(source);
        sfxdic[key] = 1;
        trackedByKey_[key] = source;
    }
    return source;
}

void GameManager::stopBGMusic() {
    if (!bgMusic) return;
    bgMusic->stop();
    // With the name cleared, playMusic can start the same track again without `isforce`.
    musicName.clear();
}

void GameManager::stopAllSFX() {
    for (auto& source : currentSFX)
        if (source) source->stop();
    // The three registries are emptied together, so no key stays taken for a source that was
    // stopped.
    currentSFX.clear();
    sfxdic.clear();
    trackedByKey_.clear();
}

void GameManager::stopSfx(const std::string& sfxName, const std::string& id) {
    const std::string key = sfxName + id;
    // The source registered under the key, so that stopping one fan never silences another;
    // without one, the first tracked source of that clip that still sounds.
    eng::AudioSource* target = nullptr;
    if (auto it = trackedByKey_.find(key); it != trackedByKey_.end()) target = it->second.get();
    // Runs only when the key gave no source, and ends at the first match because `target` is then
    // set.
    for (auto it = currentSFX.begin(); !target && it != currentSFX.end(); ++it)
        if (*it && clipNamed(**it, sfxName) && (*it)->isPlaying()) target = it->get();
    if (!target) return;
    target->stop();
    sfxdic.erase(key);
    trackedByKey_.erase(key);
}

void GameManager::stopSfx(const eng::Ref<eng::AudioSource>& csfx, const std::string& sfxName) {
    // A null source returns before the erase, so its key stays registered.
    if (!csfx) return;
    csfx->stop();
    sfxdic.erase(sfxName);
    trackedByKey_.erase(sfxName);
}

bool GameManager::isPlayingSfx(const std::string& str) const {
    // The answer comes from the registry, not from the audio source, and `str` has to be the full
    // key, such as "fan3".
    auto it = sfxdic.find(str);
    return it != sfxdic.end() && it->second == 1;
}

void GameManager::stopMusic(const std::string& name) {
    if (!music) return;
    for (eng::AudioSource* source : music->getComponentsInChildren<eng::AudioSource>()) {
        // At most one source is stopped: the first one found for an empty name, otherwise the
        // first whose clip has that name.
        if (!name.empty() && !clipNamed(*source, name)) continue;
        source->stop();
        if (name.empty()) return;
        // The entry is set to 0 rather than erased; playSfx and isPlayingSfx treat both alike.
        if (auto it = sfxdic.find(name); it != sfxdic.end()) it->second = 0;
        if (name == "walk" && cWalk) {
            cWalk->stop();
            cWalk.reset();
        }
        return;
    }
}

// ---------------- leaderboard and rating ----------------

void GameManager::initGameCenter() {
    leaderboardService().authenticate([](bool success) {
        // The answer may arrive after resetForTests dropped the manager, so the lambda captures
        // nothing and checks `instance` when it runs.
        if (instance) instance->HandleAuthenticated(success);
    });
}

void GameManager::HandleAuthenticated(bool success) {
    if (!success) return;
    LeaderboardService& service = leaderboardService();
    service.loadFriends();
    service.loadAchievements();
    service.loadAchievementDescriptions();
    // Must be set before the submit, which returns at once while it is false.
    isAuthored = true;
    submitGameCenter();
}

void GameManager::submitGameCenter() {
    if (!isAuthored) return;
    eng::log::info("submitting score...");
    ReportScore(Const::LEADER_BOARD_ID, GameData::getInstance().bestScore);
}

// Scores are not sent anywhere yet.
void GameManager::ReportScore(const std::string& /*leaderboardId*/, std::int64_t /*score*/) {}

bool GameManager::ShowLeaderboard() {
    eng::log::info("showLeaderboard");
    // The screen is requested only for a signed-in player; otherwise the result is false without
    // asking.
    return leaderboardService().isSignedIn() && leaderboardService().showLeaderboardScreen();
}

void GameManager::ShowAchievements() {
    if (leaderboardService().isSignedIn()) leaderboardService().showAchievementsScreen();
}

void GameManager::ReportProgress(const std::string& achievementId, double progress) {
    if (leaderboardService().isSignedIn()) leaderboardService().reportProgress(achievementId, progress);
}

bool GameManager::rate() {
    const std::string address = config::get("storePagePrefix") + Const::AppId;
    if (eng::runtime().platform().openURL(address)) return true;
    eng::log::warn("rate: could not open " + address);
    return false;
}

// ---------------- adverts: no adverts in this build ----------------

void GameManager::showBanner() {}
void GameManager::hideBanner(bool /*isHidden*/) {}
void GameManager::ShowInterestitial() {}
void GameManager::ShowRewardedAd() {}

// ---------------- coins ----------------

void GameManager::buy(int index) {
    if (test) purchansedCallback(prices::packId(index));
}

void GameManager::purchansedCallback(const std::string& id) {
    coins::credit(prices::coinsOfPack(id));
}

void GameManager::makeReward() {
    // The credit comes before the message, so the top bar is told to refresh after the coins were
    // added. A scene without that bar skips the step.
    coins::credit(prices::kVideoRewardCoins);
    if (eng::GameObject* topBar = eng::find("PanelTopBar")) topBar->sendMessage("refreshView");
    eng::prefs().flush();
}
