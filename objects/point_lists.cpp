/*
 * Registers both point lists, so level data can fill their `nodes`.
 */
#include "objects/point_lists.h"

#include "engine/types.h"

ENG_REGISTER_COMPONENT(Terrain2D, "Terrain2D") { t.field("nodes", &Terrain2D::nodes); }
ENG_REGISTER_COMPONENT(Polyline, "Polyline") { t.field("nodes", &Polyline::nodes); }
