#pragma once
// The game's services: loads the stored progress and switches into GameData, plays music
// and named sound effects through the audio player on the object "music" and keeps track of
// the effects it started, credits coin packs, and offers the leaderboard, rating and advert
// entry points. A plain process-wide object, created (and initialised) on first use.
//
// A sound name ("click", "bgmusic", "fan", ...) is the clip "sound\" + name.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/gameobject.h"
#include "engine/object.h"

class musicScript;

class GameManager {
public:
    static GameManager& getInstance();
    // Drops the services object so that the next getInstance starts afresh. Only for tests.
    static void resetForTests();

    eng::Ref<eng::GameObject> music;
    std::vector<eng::Ref<eng::AudioSource>> currentSFX;
    std::map<std::string, int> sfxdic;  // effect name + id -> 1 while registered
    eng::Ref<eng::AudioSource> cWalk;
    eng::Ref<eng::AudioSource> bgMusic;
    std::string musicName;
    bool noToggleSound = false;
    bool isAuthored = false;
    bool isfirst = true;
    bool test = true;  // while true a coin pack is credited at once

    // Reloads progress, stars, best score and the sound switches; selects the text language.
    void init();

    void playMusic(const std::string& str, bool isforce);
    eng::AudioSource* playSfx(const std::string& str, const std::string& idNumber, bool isloop);
    void stopBGMusic();
    void stopAllSFX();
    // Stops the effect registered under sfxName + id (else the first tracked one of that
    // clip still sounding) and frees the key.
    void stopSfx(const std::string& sfxName, const std::string& id);
    // Stops `csfx` and frees the registry key `sfxName` (the caller passes name + id).
    void stopSfx(const eng::Ref<eng::AudioSource>& csfx, const std::string& sfxName);
    bool isPlayingSfx(const std::string& str) const;
    void stopMusic(const std::string& musicName);

    void initGameCenter();
    void submitGameCenter();
    void ReportScore(const std::string& leaderboardId, std::int64_t score);
    // True when a leaderboard screen came up (false on a device without one).
    bool ShowLeaderboard();
    void ShowAchievements();
    void ReportProgress(const std::string& achievementId, double progress);
    // Opens the game's store page (the configured "storePagePrefix" + Const::AppId).
    // False when the store page could not be opened.
    bool rate();

    void showBanner();
    void hideBanner(bool isHidden);
    void ShowInterestitial();
    void ShowRewardedAd();

    void makeReward();
    void buy(int index);
    void purchansedCallback(const std::string& id);

private:
    GameManager() = default;
    void HandleAuthenticated(bool success);
    musicScript* player() const;
    static void selectTextLanguage();
    std::map<std::string, eng::Ref<eng::AudioSource>> trackedByKey_;  // the source behind each sfxdic key
    static inline std::unique_ptr<GameManager> instance;
};
