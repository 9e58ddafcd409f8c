/*
 * Holds the one social service in use and implements the desktop version, which logs each request
 * and keeps nothing but a signed-in flag. The holder is filled on first use and a null replacement
 * becomes a new desktop service, so leaderboardService can return a reference without a null
 * check.
 */
#include "state/leaderboard.h"

#include "engine/log.h"

namespace {
std::unique_ptr<LeaderboardService>& current() {
    static std::unique_ptr<LeaderboardService> service = std::make_unique<DesktopLeaderboard>();
    return service;
}
}  // namespace

void DesktopLeaderboard::authenticate(std::function<void(bool success)> answer) {
    eng::log::info("leaderboard: would ask the local player to sign in; the desktop signs in a local player");
    // Set before the answer runs, because the handler is called within authenticate and may ask
    // isSignedIn.
    signedIn_ = true;
    if (answer) answer(true);
}

void DesktopLeaderboard::loadFriends() { eng::log::info("leaderboard: would load the friends list"); }

void DesktopLeaderboard::loadAchievements() { eng::log::info("leaderboard: would load the achievements"); }

void DesktopLeaderboard::loadAchievementDescriptions() {
    eng::log::info("leaderboard: would load the achievement descriptions");
}

bool DesktopLeaderboard::showLeaderboardScreen() {
    eng::log::info("leaderboard: would show the leaderboard screen");
    return false;  // the desktop has no leaderboard screen
}

void DesktopLeaderboard::showAchievementsScreen() { eng::log::info("leaderboard: would show the achievements screen"); }

void DesktopLeaderboard::reportProgress(const std::string& achievementId, double progress) {
    eng::log::info("leaderboard: would report progress " + std::to_string(progress) + " of achievement \"" +
                   achievementId + "\"");
}

LeaderboardService& leaderboardService() { return *current(); }

void setLeaderboardService(std::unique_ptr<LeaderboardService> service) {
    // The assignment destroys the previous service, so a reference obtained earlier must not be
    // used after this call.
    current() = service ? std::move(service) : std::make_unique<DesktopLeaderboard>();
}
