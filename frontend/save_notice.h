#pragma once
// The "progress cannot be saved" notice in the player's language: the text of the key
// "cannotSave" in the language file of the system language (assets/lang), read once per
// language; the runtime's English line where the file has none.
void installSaveNoticeText();
