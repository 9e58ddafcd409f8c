/*
 * Hands out counted tickets that are reached the moment they are given, so nobody waits for a sync
 * here, and asks SDL for the save folder.
 */
#include <SDL.h>

#include "engine/log.h"
#include "engine/storage_sync.h"

namespace eng::storage {

namespace {
std::uint64_t lastTicket = 0;
}

bool commitsOnFrameThread() { return false; }

// A committed file is already on the disk.
std::uint64_t requestSync() { return ++lastTicket; }
std::uint64_t syncedTicket() { return lastTicket; }
bool syncIdle() { return true; }

std::string saveFolder() {
    char* folder = SDL_GetPrefPath("Zephlume", "Zephlume");
    if (!folder) {
        log::warn(std::string("no user data folder (") + SDL_GetError() + ")");
        return "";
    }
    // Copied first, because SDL's string belongs to the caller and is freed next.
    std::string path = folder;
    SDL_free(folder);
    return path;
}

}  // namespace eng::storage
