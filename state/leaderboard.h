#pragma once
// The platform's social service as the game uses it: sign-in of the local player, the
// leaderboard and achievement screens, achievement progress. Answers come back on the main
// thread. The desktop has no such service; its stand-in signs in a local player and logs
// what it would do.
#include <functional>
#include <memory>
#include <string>

class LeaderboardService {
public:
    virtual ~LeaderboardService() = default;
    virtual void authenticate(std::function<void(bool success)> answer) = 0;
    virtual bool isSignedIn() const = 0;
    virtual void loadFriends() = 0;
    virtual void loadAchievements() = 0;
    virtual void loadAchievementDescriptions() = 0;
    // True when a leaderboard screen is shown.
    virtual bool showLeaderboardScreen() = 0;
    virtual void showAchievementsScreen() = 0;
    virtual void reportProgress(const std::string& achievementId, double progress) = 0;
};

class DesktopLeaderboard : public LeaderboardService {
public:
    void authenticate(std::function<void(bool success)> answer) override;
    bool isSignedIn() const override { return signedIn_; }
    void loadFriends() override;
    void loadAchievements() override;
    void loadAchievementDescriptions() override;
    bool showLeaderboardScreen() override;
    void showAchievementsScreen() override;
    void reportProgress(const std::string& achievementId, double progress) override;

private:
    bool signedIn_ = false;
};

// The service in use (the desktop stand-in unless replaced).
LeaderboardService& leaderboardService();
// Replaces the service; null restores the desktop stand-in.
void setLeaderboardService(std::unique_ptr<LeaderboardService> service);
