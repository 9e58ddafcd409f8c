#pragma once
// Small transform helper of the publisher's components.
#include "engine/gameobject.h"

class ZR_KuoZhan {
public:
    // World position (0, 0), no rotation, local scale 1; returns the same transform.
    static eng::Transform& Zero(eng::Transform& t_transform);
};
