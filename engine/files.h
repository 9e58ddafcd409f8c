#pragma once
// The one file layer every asset and input file is read through. It reads with SDL_RWops,
// so a relative name finds a file packed in an Android package as well as one on disk.
// Only regular files are read: a folder, a device, a pipe or a socket is refused by name
// before anything is opened, so that no read can block or run without end.
#include <cstddef>
#include <optional>
#include <string>

namespace eng::files {

enum class Problem {
    None,
    Missing,     // no such file
    Folder,      // a folder, not a file
    NotRegular,  // a device, pipe or socket
    TooLarge,    // larger than the limit the reader gave
    Unreadable,  // it exists but cannot be opened or read
};

// The default limit of a whole read: no asset of the game comes near it.
constexpr std::size_t kDefaultMaxBytes = std::size_t{256} * 1024 * 1024;

struct ReadResult {
    std::string bytes;       // the whole file, or its head for readHead
    std::size_t size = 0;    // the size of the whole file
    Problem problem = Problem::None;
    std::size_t limit = 0;   // the limit that was passed, for the TooLarge text
    bool ok() const { return problem == Problem::None; }
    // "not found", "is a folder", "is not a regular file (a device, pipe or socket); refused",
    // "larger than 8 MB; refused", "cannot be read"; empty when read.
    std::string error() const;
};

// Reads the whole file at `path`, refusing more than `maxBytes`.
ReadResult read(const std::string& path, std::size_t maxBytes = kDefaultMaxBytes);
// Reads at most the first `bytes` bytes; `size` still tells the whole file's size.
ReadResult readHead(const std::string& path, std::size_t bytes);
// The whole file, or nothing (the caller names the file in its own line).
std::optional<std::string> readAll(const std::string& path);

// A regular file that can be opened (on disk, or packed in the application's package).
bool isFile(const std::string& path);
// A folder on disk.
bool isFolder(const std::string& path);

// "a/b" + "c" -> "a/b/c"; an empty folder leaves the name as it is (packed assets).
std::string join(const std::string& folder, const std::string& name);

}  // namespace eng::files
