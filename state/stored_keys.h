#pragma once
// The names of the stored settings the game reads and writes, each written once here.
#include <string>

namespace keys {

inline constexpr const char* kCoin = "coin";                // the coin balance
inline constexpr const char* kLevelPassed = "levelPassed";  // the highest level open to play
inline constexpr const char* kTipRemain = "tipRemain";      // free hints left (1 or 0)
inline constexpr const char* kTickStartTime = "tickStartTime";  // the free-hint clock's stamp
inline constexpr const char* kSound = "sound";              // the music muted (1) or not (0)
inline constexpr const char* kSfx = "sfx";                  // the effects muted (1) or not (0)
inline constexpr const char* kBgmType = "BGM_TYPE";         // the home music on (1) or off (0)
inline constexpr const char* kBgmVolumeType = "BGM_VOLUME_TYPE";  // the home music's volume step
inline constexpr const char* kGameFinished = "gameFinished";  // the last level has been won (1)
inline constexpr const char* kEndingShown = "endingShown";    // the ending has been shown (1)

// Assist options, each on (1) or off (0): a slower game, clear hazards, a calm screen,
// larger touch areas.
inline constexpr const char* kAssistSpeed = "assistSpeed";
inline constexpr const char* kAssistContrast = "assistContrast";
inline constexpr const char* kAssistCalm = "assistCalm";
inline constexpr const char* kAssistTouch = "assistTouch";
// The best score and the stars of level `level`.
inline constexpr const char* kLevelScorePrefix = "levelScore_";
inline constexpr const char* kLevelStarPrefix = "levelStar_";
inline std::string levelScore(int level) { return kLevelScorePrefix + std::to_string(level); }
inline std::string levelStar(int level) { return kLevelStarPrefix + std::to_string(level); }
// Whether a control of kind `kind` ("fan", "dragbar"...) was used once.
inline std::string guideUsed(const std::string& kind) { return "guideUsed_" + kind; }

}  // namespace keys
