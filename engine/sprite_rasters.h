#pragma once
// Sprite rasters: a sprite file's pixels drawn at a scale and described (fully opaque? one
// colour?), ready to be made a texture; a cache of them on disk, so that a later start reads
// the pixels instead of drawing the file again; and a worker that draws the first scene's
// sprites while the window and renderer open.
//
//   SpriteRasters rasters(cacheFolder);                // "" keeps no cache on disk
//   rasters.prefetch(spriteNamesOfScene(roots, file), scale);  // drawn on the worker
//   ... open the window and renderer ...
//   SpriteRaster r = rasters.take("sky", scale);      // waits for it, or draws it now
//   SDL_CreateTextureFromSurface(renderer, r.surface);
//
// A cache entry names the sprite file's content (a hash and its length), the pixel size and
// the pixel format, and carries a hash of its pixels: an entry that was cut short, damaged
// or made from another version of the file is refused with a log line and drawn again from
// the file, never shown. Entries are written whole (a temporary file, then a rename).
// Builds without threads (the browser's) do the worker's jobs at once, in sequence.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/math.h"

struct SDL_Surface;

namespace eng {

// One sprite's pixels (ARGB8888) and what the drawing needs to know of them. Owns the surface.
struct SpriteRaster {
    SDL_Surface* surface = nullptr;  // null: the sprite is missing or unreadable (logged)
    Vec2 size;                       // the image's declared size in pixels, whatever the scale
    bool opaque = false;             // every pixel hides what is behind it
    bool solid = false;              // every pixel is `colour`
    Color colour;

    SpriteRaster() = default;
    SpriteRaster(SpriteRaster&& other) noexcept;
    SpriteRaster& operator=(SpriteRaster&& other) noexcept;
    ~SpriteRaster();
    // Hands the surface to the caller (who frees it), leaving this one empty.
    SDL_Surface* release();
};

// A hash of bytes, for cache keys and for checking cached pixels.
std::uint64_t contentHash(const void* data, std::size_t size);

class RasterDiskCache {
public:
    explicit RasterDiskCache(std::string folder);  // "" or a folder that cannot be made: no cache
    bool enabled() const { return !folder_.empty(); }
    const std::string& folder() const { return folder_; }

    // The cached pixels of a file of these bytes drawn at w x h; null when there is no entry,
    // or it was refused (logged: damaged, cut short, or made from other bytes or at another size).
    SDL_Surface* load(const std::string& fileBytes, int w, int h) const;
    // Writes the entry for these bytes and pixels (ARGB8888, w x h); false (logged) when it
    // cannot be written. A reader sees the old entry or the whole new one, never a part.
    bool store(const std::string& fileBytes, const SDL_Surface* pixels) const;
    // Where the entry of these bytes at w x h is kept.
    std::string entryPath(const std::string& fileBytes, int w, int h) const;
    // Removes the oldest entries (by last use) until the folder holds at most `maxBytes`, and
    // temporary files left by a write that never finished.
    void trim(std::uintmax_t maxBytes) const;

private:
    std::string folder_;
};

// Draws the sprite file at `scale`, reading it from `cache` when an entry matches. `drawn`
// (when given) is set when the pixels were drawn from the file rather than read from the cache.
SpriteRaster rasteriseSprite(const std::string& name, const std::string& path, float scale,
                             const RasterDiskCache* cache, bool* drawn = nullptr);

// The sprite names a scene file holds, in the order they appear: every string of the scene
// and of the templates it names ("template": NAME, under assets/templates) that names a
// sprite file of the asset folders. Unreadable files give nothing (the scene load reports them).
std::vector<std::string> spriteNamesOfScene(const std::vector<std::string>& assetRoots, const std::string& sceneFile);

class SpriteRasters {
public:
    // `useWorker` false does every job at once on the calling thread (as builds without
    // threads always do).
    explicit SpriteRasters(std::string cacheFolder, bool useWorker = true);
    ~SpriteRasters();
    SpriteRasters(const SpriteRasters&) = delete;
    SpriteRasters& operator=(const SpriteRasters&) = delete;

    // Starts drawing these sprites at `scale` on the worker, in order. The asset folders are
    // taken now, so the worker never asks the runtime.
    void prefetch(std::vector<std::string> names, float scale, std::vector<std::string> assetRoots);
    // The same for the sprites a scene file names (found on the worker).
    void prefetchScene(const std::string& sceneFile, float scale, std::vector<std::string> assetRoots);
    // The sprite drawn at `scale`: the prefetched one (waiting for the worker if it is not
    // done yet), else drawn now through the disk cache (a new drawing is stored by the worker).
    SpriteRaster take(const std::string& name, float scale);
    // Runs `job` on the worker after what is queued (at once without one).
    void post(std::function<void()> job);
    // Waits until every queued job is done.
    void drain();
    // Prefetched sprites not taken yet are dropped.
    void dropUnclaimed();
    const RasterDiskCache& cache() const { return cache_; }
    std::size_t prefetchedTaken() const { return prefetchedTaken_; }

private:
    struct Pending {
        std::string path;
        float scale = 1;
        bool done = false;
        SpriteRaster raster;
    };
    void workerLoop();
    void drawPrefetched(const std::string& name, const std::string& path, float scale);
    void storeLater(const std::string& fileBytes, SDL_Surface* pixels);

    RasterDiskCache cache_;
    bool useWorker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;  // the worker is running a job
    bool stopping_ = false;
    std::map<std::string, Pending> pending_;  // prefetched sprites by name
    bool scanning_ = false;                   // the worker is finding a scene's sprite names
    std::size_t prefetchedTaken_ = 0;
    std::thread worker_;  // last: starts once everything above exists
};

}  // namespace eng
