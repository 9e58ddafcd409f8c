#pragma once
// What the runtime's source files share.
#include <cstddef>
#include <vector>

#include "engine/gameobject.h"

namespace eng::runtime_detail {

// The object and everything under it, parents before children.
inline void collectTree(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (auto& c : g.children()) collectTree(*c, out);
}

// How many objects the tree holds.
inline std::size_t treeSize(const GameObject& g) {
    std::size_t n = 1;
    for (auto& c : g.children()) n += treeSize(*c);
    return n;
}

}  // namespace eng::runtime_detail
