#pragma once
// Placing point lists: `Terrain2D` and `Polyline` keep a list "nodes" of points ([[x, y], ...])
// that the level's author draws with; the game itself does nothing with them.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

class Terrain2D : public eng::Component {
public:
    std::vector<eng::Vec2> nodes;
};

class Polyline : public eng::Component {
public:
    std::vector<eng::Vec2> nodes{{-3, 0}, {3, 0}};
};
