#pragma once
// Where the saved game lives beyond the program. On the desktop a commit is on the disk
// when it returns and the settings store commits on a writer thread. In the browser the
// files are in memory: the store commits on the frame thread (the page has one thread) and
// each commit is then copied to the browser's storage (IndexedDB), which finishes later.
#include <cstdint>
#include <string>

namespace eng::storage {

// True where the settings store commits on the frame thread.
bool commitsOnFrameThread();

// Starts making everything written to the save folder so far durable, and returns the ticket
// of that sync; syncedTicket() reaches it once it is done.
std::uint64_t requestSync();
std::uint64_t syncedTicket();
// True when no sync is running or waiting.
bool syncIdle();

// The folder the game saves in, ending in a slash; empty (with a log line) when there is none.
std::string saveFolder();

}  // namespace eng::storage
