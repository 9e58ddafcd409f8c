/*
 * Registers how stored progress is merged; scores and stars use a prefix plus "*" because their
 * keys end in a level number, as in "levelStar_3".
 */
#include "state/stored_progress.h"

#include <string>

#include "engine/settings.h"
#include "state/stored_keys.h"

void setProgressMergeRules(eng::Settings& settings) {
    settings.setMergeRule(keys::kLevelPassed, eng::MergeRule::KeepHighest);
    settings.setMergeRule(std::string(keys::kLevelScorePrefix) + "*", eng::MergeRule::KeepHighest);
    settings.setMergeRule(std::string(keys::kLevelStarPrefix) + "*", eng::MergeRule::KeepHighest);
    settings.setMergeRule(keys::kCoin, eng::MergeRule::AddDifference);
}
