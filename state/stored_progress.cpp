#include "state/stored_progress.h"

#include "engine/settings.h"

void setProgressMergeRules(eng::Settings& settings) {
    settings.setMergeRule("levelPassed", eng::MergeRule::KeepHighest);
    settings.setMergeRule("levelScore_*", eng::MergeRule::KeepHighest);
    settings.setMergeRule("levelStar_*", eng::MergeRule::KeepHighest);
    settings.setMergeRule("coin", eng::MergeRule::AddDifference);
}
