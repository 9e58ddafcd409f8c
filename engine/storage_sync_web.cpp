#include <emscripten.h>

#include "engine/log.h"
#include "engine/storage_sync.h"

// The browser's side lives in web/pre.js (Module.zephlumeStorage): it mounts the save folder
// on IndexedDB before the game starts and copies it back after each commit, one copy at a time.
// clang-format off
EM_JS(double, zephlume_request_sync, (), { return Module.zephlumeStorage.request(); });
EM_JS(double, zephlume_synced_ticket, (), { return Module.zephlumeStorage.synced; });
EM_JS(int, zephlume_sync_idle, (), { return Module.zephlumeStorage.idle() ? 1 : 0; });
EM_JS(char*, zephlume_storage_problem, (), {
    var p = Module.zephlumeStorage.problem;
    if (!p) return 0;
    var size = lengthBytesUTF8(p) + 1;
    var out = _malloc(size);
    stringToUTF8(p, out, size);
    return out;
});
// clang-format on

namespace eng::storage {

bool commitsOnFrameThread() { return true; }

std::uint64_t requestSync() { return static_cast<std::uint64_t>(zephlume_request_sync()); }
std::uint64_t syncedTicket() { return static_cast<std::uint64_t>(zephlume_synced_ticket()); }
bool syncIdle() { return zephlume_sync_idle() != 0; }

std::string saveFolder() {
    if (char* problem = zephlume_storage_problem()) {
        log::warn(std::string("the browser gives this page no storage (") + problem + ")");
        free(problem);
        return "";
    }
    return "/save/";
}

}  // namespace eng::storage
