#pragma once
// The game's sound clips by name: the list assets/data/sounds.json ("data/sounds"), which
// the synthesizer build and the sound check read too. A name the list lacks is a slip in
// the code or the data; it is logged instead of looked for on disk.
#include <string>
#include <vector>

namespace sounds {

// The listed names, in the list's order (empty, logged, when the list is unreadable).
const std::vector<std::string>& names();
// Whether `name` is on the list.
bool listed(const std::string& name);

}  // namespace sounds
