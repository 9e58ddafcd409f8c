#pragma once
// The levels: how many there are and the par time of each, from the data file "data/levels"
// (assets/data/levels.json, which the level check reads too); the scene of each level; and
// opening a level for play for good.
#include <string>

namespace levels {

// The number of levels: scenes "level1" to "levelN".
int count();
// The par time in whole seconds of the scene `sceneName` (the default for one not named).
int parSeconds(const std::string& sceneName);

// The scene of level `level` ("level7").
std::string sceneName(int level);
// The level number of a scene name: the integer after its first five characters
// ("level7" gives 7); 0 for a name that carries none.
int numberOf(const std::string& sceneName);
// The level number of the scene now loaded.
int current();

// Opens `level` for play for good (a win, a paid skip, a rewarded unlock): the highest
// level open rises to it, stored with the free hints left and flushed. A level already
// open, or none past the last, changes nothing (false).
bool openLevel(int level);
// Whether openLevel(level) would open it.
bool canOpen(int level);

}  // namespace levels
