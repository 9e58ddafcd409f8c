#pragma once
// The publisher's panels show their own texts ("好的", "继续游戏", "进入游戏", the reminder):
// the text itself is the key of the scene's text table, so a Chinese device sees it as it
// stands and an English one reads the table's translation. Without a text table in the
// scene the text shows as it stands.
#include <string>

namespace zr {

// `text` in the player's language.
std::string tr(const std::string& text);
// The table's text of `key` with "{0}" replaced by `value`; without a table (or a text for
// the key) `fallback` followed by `value`.
std::string trFormat(const std::string& key, const std::string& fallback, const std::string& value);

}  // namespace zr
