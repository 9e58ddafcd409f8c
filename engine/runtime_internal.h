#pragma once
// What the runtime's source files share.
#include <vector>

#include "engine/gameobject.h"

namespace eng::runtime_detail {

// The object and everything under it, parents before children.
inline void collectTree(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (auto& c : g.children()) collectTree(*c, out);
}

}  // namespace eng::runtime_detail
