#pragma once
// What objects built from scene data name is checked as they load, so that a slip in a
// scene shows in the log at once rather than at the press that needs it:
// - every button, toggle and slider: each receiver has a component with the handler it is
//   wired to, and the handler names pair up with the receivers (errors); a control wired
//   to two handlers on one receiver, or to a handler that two components answer, is
//   reported too (a warning: both act on each press);
// - every sprite that sprites, images and controls name exists (an error).
// - no field that names an object to copy names the component's own object or one above
//   it (each copy would copy itself again without end): an error, and the field is cleared.
// Each line starts with the label of what was loaded (scene "level1", template "GameUI").
#include <string>
#include <vector>

namespace eng {

class GameObject;

void checkLoadedObjects(const std::vector<GameObject*>& roots, const std::string& label);

}  // namespace eng
