#pragma once
// Fixed configuration of the build: device names, the store and leaderboard identifiers and
// a gravity constant. Used: AppId (GameManager::rate), LEADER_BOARD_ID (the score sent to
// the leaderboard) and MORE_GAMES_PAGE (the main menu's "More Games"); deviceType is
// cleared by the test rigs. The rest are names of the build that nothing reads. A
// component so that scenes may carry it; it has no behaviour.
#include <string>

#include "engine/component.h"

class Const : public eng::Component {
public:
    static inline std::string deviceType;
    static inline const std::string IPAD = "ipad";
    static inline const std::string IPHONE = "iphone";
    static inline const std::string IPHONE5 = "iphone5";
    static inline const std::string LEADER_BOARD_ID = "com.norvelle.zephlume";
    // The store lists the game under its package name; there is no separate numeric id.
    static inline const int appid = 0;
    // The rating address is the configured store page prefix (state/game_config.h)
    // followed by AppId.
    static inline const std::string AppId = "com.norvelle.zephlume";
    // The store's list of the maker's other games, opened by the main menu's "More Games".
    static inline const std::string MORE_GAMES_PAGE = "https://play.google.com/store/search?q=pub:Norvelle&c=apps";
    static inline const std::string AndroidBuddleId = "com.norvelle.zephlume";
    static inline const bool IS_PC = false;
    static inline const int Gravity = 10;
};
