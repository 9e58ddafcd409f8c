/*
 * Keeps the single play-state record and converts local calendar time into the seconds count
 * behind the free-tip clock. The time comes through a replaceable function, so resetData and
 * tipClockSeconds both follow what setLocalClock installed. Progress and stars are not loaded
 * here; resetData restores only the per-level flags and the tip state.
 */
#include "state/game_data.h"

#include <ctime>

#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "state/levels.h"
#include "state/stored_keys.h"

namespace {

constexpr long long kSecondsPerDay = 86400;
// Days from 0001-01-01 to 1970-01-01.
constexpr long long kDaysYearOneToUnixEpoch = 719162;
constexpr long long kTipClockShiftDays = 50;

// Days from 1970-01-01 to the given date (H. Hinnant's days-from-civil).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years. Subtracting 399 from a negative year makes the division round down, so
    // yoe stays within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: March 1 gives (153 * 0 + 2) / 5 + 1 - 1 = 0, January 1 gives
    // (153 * 10 + 2) / 5 + 1 - 1 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

CivilTime systemLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::function<CivilTime()>& localClock() {
    static std::function<CivilTime()> clock = systemLocalTime;
    return clock;
}

}  // namespace

long long secondsSinceYearOne(const CivilTime& t) {
    // 1970-01-02 is day 1 + 719162 = 719163, and 0001-01-01 is day 0.
    long long days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) +
                     kDaysYearOneToUnixEpoch;
    return days * kSecondsPerDay + t.hour * 3600LL + t.minute * 60LL + t.second;
}

GameData::GameData() { lvStar.reserve(260); }

GameData& GameData::getInstance() {
    if (!instance) instance.reset(new GameData());
    return *instance;
}

void GameData::resetForTests() {
    instance.reset();
    lastWindow.clear();
    isInGame = false;
    setLocalClock({});
}

void GameData::resetData() {
    islock = false;
    isWin = false;
    isFail = false;
    eng::Settings& prefs = eng::prefs();
    tipRemain = prefs.getInt(keys::kTipRemain, 1);
    tickStartTime = prefs.getString(keys::kTickStartTime, "0");
    // "0" means no stamp is stored yet. Later calls keep the stored one, so the time since it goes
    // on counting across restarts.
    if (tickStartTime == "0") {
        tickStartTime = std::to_string(tipClockSeconds());
        prefs.setString(keys::kTickStartTime, tickStartTime);
    }
    cLvShowedTip = false;
    startgame = false;
    isDead = false;
    canMove = true;
}

int GameData::getLevelBestScore() const { return levels::parSeconds(eng::runtime().activeSceneName()); }

void GameData::lockGame(bool _lock, bool stopTime) {
    islock = _lock;
    // Without `stopTime` the time scale is left alone, so a lock that froze time needs an unlock
    // that also passes true.
    if (stopTime) eng::Time::setTimeScale(_lock ? 0 : 1);
}

bool GameData::GetSystemLaguage() {
    switch (static_cast<int>(eng::runtime().platform().systemLanguage())) {
        case 6:
        case 40:
        case 41: return true;
        default: return false;
    }
}

long long GameData::tipClockSeconds() {
    return secondsSinceYearOne(localClock()()) - kTipClockShiftDays * kSecondsPerDay;
}

void GameData::setLocalClock(std::function<CivilTime()> clock) {
    // Calling an empty std::function throws, so the system clock takes its place.
    localClock() = clock ? std::move(clock) : std::function<CivilTime()>(systemLocalTime);
}
