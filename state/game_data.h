#pragma once
// The game's one state record: progress, coins, free tips, the sound switches, the current
// level and the flags of the level being played. A plain process-wide object, created on
// first use and kept for the life of the process, so it survives scene loads.
//
// Also here: the par time of a level, the input lock, the Chinese-language test and the
// free-tip clock (local time minus 50 days, in whole seconds since 0001-01-01).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/tween.h"

class MainScript;
class GameMain;

namespace eng {
class GameObject;
}

// A local calendar date and time of day.
struct CivilTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// Whole seconds from 0001-01-01 00:00 to `t` (proleptic Gregorian calendar).
long long secondsSinceYearOne(const CivilTime& t);

class GameData {
public:
    static GameData& getInstance();
    // Drops the record (and restores the real clock and the static fields) so that the
    // next getInstance starts afresh. Only for tests.
    static void resetForTests();

    int levelPassed = 0;
    int cLevel = 0;
    int bestScore = 0;
    std::int64_t cScore = 0;
    int isSoundOn = 0;  // 0: music plays; anything else mutes it
    int isSfxOn = 0;    // 0: effects play; anything else mutes them
    static inline std::string lastWindow;
    static inline bool isInGame = false;
    int tipRemain = 0;
    int coin = 20;
    eng::Ref<MainScript> main;
    eng::Ref<GameMain> maing;
    int controlType = 1;
    bool startgame = false;
    bool isDead = false;
    bool isWin = false;
    bool isFail = false;
    std::string tickStartTime = "0";
    std::vector<int> lvStar;  // indexed by level number; entry 0 is never a level
    bool cLvShowedTip = false;
    std::vector<std::string> colliderList;
    std::vector<eng::Ref<eng::GameObject>> collectItemList;
    std::map<std::string, bool> rightPosItemsDic;
    bool canMove = true;
    eng::TweenRef heroMove;

    // Clears the per-level flags and reloads the free-tip state from the stored settings;
    // stamps "tickStartTime" on the first run.
    void resetData();
    // The par time in whole seconds of the level scene now loaded.
    int getLevelBestScore() const;
    // Locks or unlocks level input; with `stopTime` also freezes (0) or releases (1) time.
    void lockGame(bool _lock, bool stopTime);
    bool isLock() const { return islock; }
    // True when the device's system language is Chinese.
    static bool GetSystemLaguage();

    // The free-tip clock: local date and time minus 50 days, whole seconds since year one.
    // The stored stamp and the free-tip timer both use it, so the shift cancels out.
    static long long tipClockSeconds();
    // Replaces the local clock (tests); an empty function restores the system clock.
    static void setLocalClock(std::function<CivilTime()> clock);

private:
    GameData();
    bool islock = false;
    static inline std::unique_ptr<GameData> instance;
};
