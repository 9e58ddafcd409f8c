// Settings files from the fuzzer: the bytes become the settings file (and, when the first
// byte is odd, the bytes after the split the second and third bytes give become its
// write-ahead log), which the game's store opens, reads and writes to as a session would.
// Damaged files are set aside and salvaged on the way, as on a player's device. The store
// commits on the calling thread (as in the browser build): what is read, salvaged and written
// is the same, without a writer thread started and joined for every input.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/settings.h"
#include "fuzz/fuzz_common.h"
#include "state/stored_keys.h"
#include "state/stored_progress.h"

namespace {

void writeBytes(const std::filesystem::path& p, const std::uint8_t* data, std::size_t size) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const bool withLog = data[0] & 1;
    std::size_t split = static_cast<std::size_t>(data[1]) << 8 | data[2];
    data += 3;
    size -= 3;
    if (!withLog || split > size) split = size;
    const std::string path = (fuzzing::scratchFolder() / "settings.db").string();
    writeBytes(path, data, split);
    if (withLog) writeBytes(path + "-wal", data + split, size - split);

    auto settings = eng::openSqliteSettings(path, eng::SettingsCommit::FrameThread);
    setProgressMergeRules(*settings);
    for (auto& [key, value] : settings->all()) settings->hasKey(key);
    settings->setInt(keys::kLevelPassed, settings->getInt(keys::kLevelPassed) + 1);
    settings->setInt(keys::kCoin, settings->getInt(keys::kCoin) + 20);
    settings->setInt(keys::levelStar(1), 3);
    settings->setString(keys::kTickStartTime, "0");
    settings->deleteKey(keys::kSound);
    settings->flushAndWait(std::chrono::milliseconds(200));
    return 0;
}
