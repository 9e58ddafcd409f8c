/*
 * Reads files through SDL after asking the file system what the path is. Both read forms go
 * through one routine, which checks the path, opens it, reads in pieces and settles on bytes or a
 * Problem. A result that carries a problem has no bytes, so a caller tests ok() before using them.
 * A path the disk reports as missing is still offered to SDL, and only a failed open makes it
 * missing.
 */
#include "engine/files.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace eng::files {

namespace fs = std::filesystem;

namespace {

// What the disk says of `path` before it is opened. A name the disk does not know may still
// be a packed asset, which only SDL can open.
Problem diskProblem(const std::string& path) {
    // The error_code overload reports failure without throwing; a status that cannot be obtained
    // counts as Missing, so SDL still gets its try.
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return Problem::Missing;
    if (fs::is_directory(st)) return Problem::Folder;
    if (!fs::is_regular_file(st)) return Problem::NotRegular;
    return Problem::None;
}

ReadResult readUpTo(const std::string& path, std::size_t limit, bool headOnly) {
    ReadResult out;
    out.limit = limit;
    const Problem onDisk = diskProblem(path);
    if (onDisk == Problem::Folder || onDisk == Problem::NotRegular) {
        out.problem = onDisk;
        return out;
    }
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        out.problem = onDisk == Problem::Missing ? Problem::Missing : Problem::Unreadable;
        return out;
    }
    const Sint64 size = SDL_RWsize(rw);
    if (size >= 0) out.size = static_cast<std::size_t>(size);
    // A known size over the limit is refused before any byte is read. A head read skips this,
    // since it wants only the start of a large file.
    if (!headOnly && size >= 0 && static_cast<std::size_t>(size) > limit) {
        SDL_RWclose(rw);
        out.problem = Problem::TooLarge;
        return out;
    }
    // Read in pieces up to the limit, so that a stream whose size is not known stops too.
    char piece[64 * 1024];
    for (;;) {
        // A whole read may take one byte past the limit, as proof that the file is too large: with
        // limit 10 it asks for up to 11 bytes, while a head read stops at exactly 10.
        const std::size_t want = std::min(sizeof piece, limit + (headOnly ? 0 : 1) - out.bytes.size());
        if (want == 0) break;
        const std::size_t got = SDL_RWread(rw, piece, 1, want);
        if (got == 0) break;
        out.bytes.append(piece, got);
    }
    SDL_RWclose(rw);
    if (!headOnly && out.bytes.size() > limit) {
        out.bytes.clear();
        out.problem = Problem::TooLarge;
    } else if (size < 0) {
        out.size = out.bytes.size();
    } else if (out.bytes.size() < std::min(out.size, limit)) {
        // Fewer bytes arrived than the reported size promised. A head of 40 from a 100-byte file
        // needs 40 bytes, a whole read needs all 100; a partial result is dropped.
        out.bytes.clear();
        out.problem = Problem::Unreadable;
    }
    return out;
}

}  // namespace

std::string ReadResult::error() const {
    switch (problem) {
        case Problem::None: return "";
        case Problem::Missing: return "not found";
        case Problem::Folder: return "is a folder";
        case Problem::NotRegular: return "is not a regular file (a device, pipe or socket); refused";
        case Problem::TooLarge:
            if (limit >= 1024 * 1024) return "larger than " + std::to_string(limit / (1024 * 1024)) + " MB; refused";
            return "larger than " + std::to_string(limit) + " bytes; refused";
        case Problem::Unreadable: return "cannot be read";
    }
    return "cannot be read";
}

ReadResult read(const std::string& path, std::size_t maxBytes) { return readUpTo(path, maxBytes, false); }

ReadResult readHead(const std::string& path, std::size_t bytes) { return readUpTo(path, bytes, true); }

std::optional<std::string> readAll(const std::string& path) {
    ReadResult r = read(path);
    if (!r.ok()) return std::nullopt;
    // The move is needed because a member of a local is not moved implicitly on return; without it
    // the whole content would be copied.
    return std::move(r.bytes);
}

bool isFile(const std::string& path) {
    switch (diskProblem(path)) {
        case Problem::None: return true;
        case Problem::Missing: break;
        default: return false;
    }
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

bool isFolder(const std::string& path) { return diskProblem(path) == Problem::Folder; }

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace eng::files
