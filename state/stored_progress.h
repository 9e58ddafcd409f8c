#pragma once
// How stored progress meets a value that another copy of the game (or an older session)
// stored meanwhile: the level reached, best scores and stars only go up; the coin
// balance takes what this session changed, so coins won or spent in both count. The
// balance stays a whole value in the file.
namespace eng {
class Settings;
}

void setProgressMergeRules(eng::Settings& settings);
