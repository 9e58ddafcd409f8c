/*
 * Resets a transform in place, so the returned reference allows chaining.
 */
#include "publisher/zr_kuozhan.h"

eng::Transform& ZR_KuoZhan::Zero(eng::Transform& t_transform) {
    t_transform.setPosition({0, 0});
    t_transform.setRotation(0);
    t_transform.setLocalScale({1, 1});
    return t_transform;
}
