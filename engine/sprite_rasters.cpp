// Sprite rasters: drawing and describing a sprite's pixels, the cache of them on disk, the
// scene's sprite names, and the worker that draws them ahead.
// Sections: rasters; hashing; the disk cache; drawing a sprite; a scene's sprites; the worker.
#include "engine/sprite_rasters.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/sprite_image.h"
#include "engine/workers.h"

namespace eng {

namespace fs = std::filesystem;

// ---------------- rasters ----------------

SpriteRaster::SpriteRaster(SpriteRaster&& other) noexcept
    : surface(other.release()), size(other.size), opaque(other.opaque), solid(other.solid), colour(other.colour) {}

// Frees the surface held so far before taking over the other's, so that exactly one raster owns
// each surface. release() leaves the source with a null surface, which its destructor skips. The
// self-assignment test matters: without it the surface would be freed and then kept.
SpriteRaster& SpriteRaster::operator=(SpriteRaster&& other) noexcept {
    if (this != &other) {
        if (surface) SDL_FreeSurface(surface);
        size = other.size;
        opaque = other.opaque;
        solid = other.solid;
        colour = other.colour;
        surface = other.release();
    }
    return *this;
}

SpriteRaster::~SpriteRaster() {
    if (surface) SDL_FreeSurface(surface);
}

// Hands the surface over without freeing it; from here on the caller must free it.
SDL_Surface* SpriteRaster::release() {
    SDL_Surface* s = surface;
    surface = nullptr;
    return s;
}

namespace {

// Looks at every pixel once: whether all are fully opaque and whether all are one colour.
void describePixels(const SDL_Surface* s, SpriteRaster& out) {
    // An empty surface has no first pixel to read, so `out` keeps the values it came with.
    if (s->w <= 0 || s->h <= 0) return;
    bool opaque = true, solid = true;
    const Uint32 first = static_cast<const Uint32*>(s->pixels)[0];
    // Stops after the first row by which both answers have turned false. Rows are stepped by
    // pitch, which counts bytes, not pixels.
    for (int y = 0; y < s->h && (opaque || solid); ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            opaque = opaque && (row[x] >> 24) == 0xFF;
            solid = solid && row[x] == first;
        }
    }
    out.opaque = opaque;
    out.solid = solid;
    // Pixels are ARGB8888, with alpha in the top byte: 0xFF800000 gives alpha 1, red 128 / 255
    // (about 0.5), and green and blue 0. The colour is the first pixel's, so it stands for the
    // whole image only when `solid` is true.
    auto channel = [&](int shift) { return static_cast<float>((first >> shift) & 0xFF) / 255.0f; };
    out.colour = {channel(16), channel(8), channel(0), channel(24)};
}

// The surface in ARGB8888 with rows packed tight (as the cache keeps them); frees the given one.
SDL_Surface* toArgb(SDL_Surface* s) {
    if (!s) return nullptr;
    // A surface that already fits is returned as it is, so the result may be the same pointer. In
    // the other cases the given surface is freed even when the conversion fails, and the caller
    // must use only the result.
    if (s->format->format == SDL_PIXELFORMAT_ARGB8888 && s->pitch == s->w * 4) return s;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (converted && converted->pitch != converted->w * 4) {
        SDL_FreeSurface(converted);
        return nullptr;
    }
    return converted;
}

}  // namespace

// ---------------- hashing ----------------

namespace {
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;
// `r` must lie between 1 and 63: at 0 the right shift would be by 64 bits, which is undefined.
std::uint64_t rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
std::uint64_t mixIn(std::uint64_t h, std::uint64_t word) { return rotl(h + word * kPrime2, 31) * kPrime1; }
}  // namespace

// Four lanes of 64-bit words, so that megabytes of pixels hash in about a millisecond.
std::uint64_t contentHash(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32)
        for (int k = 0; k < 4; ++k) {
            std::uint64_t word;
            // Copied because the data need not be aligned for 64-bit reads. The word takes the
            // machine's byte order, so the hash can differ between machines of different order.
            std::memcpy(&word, p + i + 8 * k, 8);
            lanes[k] = mixIn(lanes[k], word);
        }
    // The length is mixed in as well as the content. The shifts and multiplications at the end
    // spread every input bit over the whole result.
    std::uint64_t h = rotl(lanes[0], 1) + rotl(lanes[1], 7) + rotl(lanes[2], 12) + rotl(lanes[3], 18) + size;
    for (; i < size; ++i) h = mixIn(h, p[i]);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// ---------------- the disk cache ----------------

namespace {

constexpr char kMagic[8] = {'Z', 'R', 'A', 'S', 'T', 'E', 'R', '1'};
constexpr std::uint32_t kEntryVersion = 1;

// Written to disk as raw memory, directly followed by the pixels. The order of the fields leaves
// no gaps at the usual alignments (48 bytes), so a field added, moved or resized changes the
// format and calls for a new kEntryVersion.
struct EntryHeader {
    char magic[8];
    std::uint32_t version;
    std::uint32_t format;  // SDL_PIXELFORMAT_ARGB8888
    std::uint64_t contentHash;
    std::uint64_t contentSize;
    std::uint32_t width, height;
    std::uint64_t pixelHash;
};

// Describes the entry expected for these file bytes at this size. pixelHash stays zero: store()
// fills it in, and load() checks it apart from the other fields once the pixels are read.
EntryHeader headerFor(const std::string& fileBytes, int w, int h) {
    EntryHeader e{};
    std::memcpy(e.magic, kMagic, sizeof kMagic);
    e.version = kEntryVersion;
    e.format = SDL_PIXELFORMAT_ARGB8888;
    e.contentHash = contentHash(fileBytes.data(), fileBytes.size());
    e.contentSize = fileBytes.size();
    e.width = static_cast<std::uint32_t>(w);
    e.height = static_cast<std::uint32_t>(h);
    return e;
}

std::string hex(std::uint64_t v) {
    // Sixteen digits and the closing null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Why the entry does not hold what was asked for; empty when it does.
std::string mismatch(const EntryHeader& got, const EntryHeader& want) {
    // Magic and version come first, because the other fields mean what they say only if the layout
    // is this one.
    if (std::memcmp(got.magic, want.magic, sizeof got.magic) != 0 || got.version != want.version)
        return "not a sprite cache entry of this version";
    if (got.format != want.format) return "in another pixel format";
    if (got.contentHash != want.contentHash || got.contentSize != want.contentSize)
        return "made from another version of the sprite file";
    if (got.width != want.width || got.height != want.height) return "of another size";
    return "";
}

std::atomic<unsigned> gTemporaryCount{0};

}  // namespace

RasterDiskCache::RasterDiskCache(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec || !fs::is_directory(folder_, ec)) {
        log::warn("sprite cache: cannot make the folder " + folder_ + " (" + ec.message() + "); sprites are drawn every start");
        // Clearing the name leaves the cache just as if it had been made with an empty folder
        // name, so a folder that cannot be made costs speed but no sprites.
        folder_.clear();
    }
}

// The key is the file's content and the drawn size, not the sprite's name: an edited file gets a
// new entry, and two sprites with the same bytes share one. A 128 x 64 drawing ends in
// "-128x64.raster".
std::string RasterDiskCache::entryPath(const std::string& fileBytes, int w, int h) const {
    return files::join(folder_, hex(contentHash(fileBytes.data(), fileBytes.size())) + "-" + std::to_string(w) + "x" +
                                    std::to_string(h) + ".raster");
}

SDL_Surface* RasterDiskCache::load(const std::string& fileBytes, int w, int h) const {
    if (!enabled() || w <= 0 || h <= 0) return nullptr;
    const std::string path = entryPath(fileBytes, w, h);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;  // not cached yet
    // The one way out for a bad entry: it closes the file and frees the surface, if there is one.
    // The entry stays on disk, and a later store() for the same content and size replaces it.
    auto refuse = [&](const std::string& why, SDL_Surface* s) -> SDL_Surface* {
        log::warn("sprite cache: " + path + " is " + why + "; the sprite is drawn from its file again");
        if (s) SDL_FreeSurface(s);
        std::fclose(f);
        return nullptr;
    };
    EntryHeader want = headerFor(fileBytes, w, h), got{};
    if (std::fread(&got, sizeof got, 1, f) != 1) return refuse("cut short", nullptr);
    if (std::string why = mismatch(got, want); !why.empty()) return refuse(why, nullptr);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    // The pixels are read in a single block, which is right only when the rows have no padding.
    if (!s || s->pitch != w * 4) return refuse("not readable here (no memory for it)", s);
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    if (std::fread(s->pixels, 1, bytes, f) != bytes) return refuse("cut short", s);
    // One more byte after the pixels means the entry is not what store() wrote, even if everything
    // before it matches.
    if (std::fgetc(f) != EOF) return refuse("longer than its pixels", s);
    if (contentHash(s->pixels, bytes) != got.pixelHash) return refuse("damaged (its pixels do not match their hash)", s);
    std::fclose(f);
    std::error_code ec;
    // An error here is ignored: the entry merely looks older than it is and may be trimmed sooner.
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);  // last used, for trim()
    return s;
}

bool RasterDiskCache::store(const std::string& fileBytes, const SDL_Surface* pixels) const {
    // Only tightly packed ARGB8888 is accepted, the layout load() reads back and toArgb()
    // produces. The surface is only read here and remains the caller's.
    if (!enabled() || !pixels || pixels->format->format != SDL_PIXELFORMAT_ARGB8888 || pixels->pitch != pixels->w * 4)
        return false;
    const std::string path = entryPath(fileBytes, pixels->w, pixels->h);
    const std::size_t bytes = static_cast<std::size_t>(pixels->w) * static_cast<std::size_t>(pixels->h) * 4;
    EntryHeader header = headerFor(fileBytes, pixels->w, pixels->h);
    header.pixelHash = contentHash(pixels->pixels, bytes);
    // A name no other writer (thread or copy of the game) uses; renamed over the entry when whole.
    const std::string temporary = path + ".tmp-" + hex(contentHash(&header, sizeof header) ^
                                                        static_cast<std::uint64_t>(SDL_GetPerformanceCounter())) +
                                  "-" + std::to_string(gTemporaryCount++);
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    bool ok = f && std::fwrite(&header, sizeof header, 1, f) == 1 && std::fwrite(pixels->pixels, 1, bytes, f) == bytes;
    // Closing flushes the buffered bytes, so a full disk may show up only here; renaming without
    // this check could publish a cut-off entry.
    if (f && std::fclose(f) != 0) ok = false;
    std::error_code ec;
    if (ok) fs::rename(temporary, path, ec);
    if (!ok || ec) {
        log::warn("sprite cache: cannot write " + path + (ec ? " (" + ec.message() + ")" : std::string()));
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

// Brings the folder down to maxBytes by deleting the entries unused for longest, going by the file
// times that load() refreshes. Three entries of 40 MB under a limit of 100 MB lose the oldest one,
// leaving 80 MB. Files that are neither entries nor temporaries are not counted or touched.
void RasterDiskCache::trim(std::uintmax_t maxBytes) const {
    if (!enabled()) return;
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        std::uintmax_t size;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!it->is_regular_file(e)) continue;
        const std::string name = it->path().filename().string();
        auto used = it->last_write_time(e);
        // Temporary names contain the full entry name, so they are sorted out before the test of
        // the ending.
        if (name.find(".tmp-") != std::string::npos) {
            // A write still going on is seconds old at most; older ones were cut off.
            if (!e && now - used > std::chrono::minutes(10)) fs::remove(it->path(), e);
            continue;
        }
        if (name.size() < 7 || name.compare(name.size() - 7, 7, ".raster") != 0) continue;
        std::uintmax_t size = it->file_size(e);
        if (e) continue;
        entries.push_back({it->path(), used, size});
        total += size;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& e : entries) {
        if (total <= maxBytes) break;
        std::error_code removed;
        // An entry that cannot be removed still counts towards the total, and the loop goes on to
        // the next oldest.
        if (fs::remove(e.path, removed)) total -= e.size;
    }
}

// ---------------- drawing a sprite ----------------

namespace {
struct Drawing {
    SpriteRaster raster;
    std::string fileBytes;
    bool drawn = false;  // drawn from the file, not read from the cache
};

// Reads the file, then takes the pixels from the cache or decodes them. The drawn size is worked
// out first by the same function the decoder uses, so the cache is asked for exactly the size a
// fresh drawing would have. Nothing is stored here: the caller gets the file's bytes and `drawn`
// to decide that. When decoding fails, the raster has its declared size but no surface.
Drawing drawSprite(const std::string& name, const std::string& path, float scale, const RasterDiskCache* cache) {
    Drawing out;
    files::ReadResult file = files::read(path);
    if (!file.ok()) {
        log::error("sprite \"" + name + "\": " + path + " " + file.error());
        return out;
    }
    out.fileBytes = std::move(file.bytes);
    auto size = spriteImageSizeOf(name, path, out.fileBytes);
    if (!size) return out;
    const RasterSize px = spriteRasterSize(path, *size, scale);
    SDL_Surface* pixels = cache ? cache->load(out.fileBytes, px.w, px.h) : nullptr;
    if (!pixels) {
        SpriteImage image = loadSpriteImageBytes(name, path, out.fileBytes, scale);
        pixels = toArgb(image.surface);
        out.drawn = pixels != nullptr;
    }
    out.raster.size = *size;
    out.raster.surface = pixels;
    if (pixels) describePixels(pixels, out.raster);
    return out;
}
}  // namespace

// Draws on the calling thread. `cache` may be null to skip the lookup, and `drawn` may be null
// when the caller does not need to know whether the file was decoded.
SpriteRaster rasteriseSprite(const std::string& name, const std::string& path, float scale,
                             const RasterDiskCache* cache, bool* drawn) {
    Drawing d = drawSprite(name, path, scale, cache);
    if (drawn) *drawn = d.drawn;
    return std::move(d.raster);
}

// ---------------- a scene's sprites ----------------

namespace {

// Keys stay in the file's order, so that names come in the order the scene shows them.
std::optional<nlohmann::ordered_json> readJson(const std::string& path) {
    files::ReadResult text = files::read(path);
    if (!text.ok()) return std::nullopt;
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value. An
    // unreadable file gives the same empty result.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text.bytes, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

// Collects the string values of a scene and of the templates it names; object keys are not
// collected. `roots` is a reference, so the list must outlive the scan.
struct SceneStrings {
    const std::vector<std::string>& roots;
    std::vector<std::string> strings;  // in order, each once
    std::set<std::string> seen, templates;

    void walk(const nlohmann::ordered_json& j) {
        if (j.is_string()) {
            const std::string& s = j.get_ref<const std::string&>();
            if (seen.insert(s).second) strings.push_back(s);
        } else if (j.is_object()) {
            // The template is walked before the object's own values, so its strings come first in
            // the list.
            if (auto t = j.find("template"); t != j.end() && t->is_string()) walkTemplate(t->get<std::string>());
            for (auto& [key, value] : j.items()) walk(value);
        } else if (j.is_array()) {
            for (auto& value : j) walk(value);
        }
    }
    void walkTemplate(const std::string& name) {
        // Recorded before the file is read, so templates that name each other end the recursion
        // instead of repeating it.
        if (!templates.insert(name).second) return;
        auto n = resources::normalizeName("templates/" + name);
        if (!n) return;
        if (auto path = resources::findIn(roots, *n, {".json"}))
            if (auto doc = readJson(*path)) walk(*doc);
    }
};

// Sprite names are short words; a sentence or a path of the scene is not looked for.
bool mayNameSprite(const std::string& s) {
    return !s.empty() && s.size() <= 64 &&
           std::none_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' ' || c == '@' || c == '.'; });
}

// The cheap test on the text comes first, since it saves a file lookup for many of a scene's
// strings. A name without a file is no error here, because the string may be meant for something
// else.
std::optional<std::string> spriteFileIn(const std::vector<std::string>& roots, const std::string& name) {
    if (!mayNameSprite(name)) return std::nullopt;
    auto n = resources::normalizeName("sprites/" + name);
    return n ? resources::findIn(roots, *n, {".svg", ".png"}) : std::nullopt;
}

}  // namespace

// Any string value that matches a sprite file counts, whatever field it stands in, so the result
// can hold names the scene never draws. The cost of that is an unused raster; a scene that cannot
// be read gives an empty list.
std::vector<std::string> spriteNamesOfScene(const std::vector<std::string>& assetRoots, const std::string& sceneFile) {
    auto doc = readJson(sceneFile);
    if (!doc) return {};
    SceneStrings scan{assetRoots, {}, {}, {}};
    scan.walk(*doc);
    std::vector<std::string> names;
    for (auto& s : scan.strings)
        if (spriteFileIn(assetRoots, s)) names.push_back(s);
    return names;
}

// ---------------- the worker ----------------

SpriteRasters::SpriteRasters(std::string cacheFolder, bool useWorker)
    : cache_(std::move(cacheFolder)), useWorker_(useWorker && kWorkerThreads) {
    if (useWorker_) worker_ = startWorker([this] { workerLoop(); });
}

SpriteRasters::~SpriteRasters() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;  // the worker finishes what is queued (the writes of the cache), then ends
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// Runs jobs in the order they were queued. The mutex is released around each job, because the jobs
// lock it themselves.
void SpriteRasters::workerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        // The wait ends with an empty queue only when stopping, so jobs still queued at that
        // point, and those they post in turn, are run first.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the removal from the queue, so drain() cannot see an empty
        // queue and an idle worker while a job is about to run.
        busy_ = true;
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

// Without a worker the job runs right here, before post() returns. Callers must not hold mutex_ in
// either case: the job or the queueing below locks it, and it cannot be locked twice by one
// thread.
void SpriteRasters::post(std::function<void()> job) {
    if (!useWorker_) {
        job();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    // The worker, take() and drain() all wait on this one condition, so waking a single waiter
    // could pick one that has nothing to do and leave the worker asleep.
    changed_.notify_all();
}

// Waits until the queue is empty and the last job has ended. It must not be called from a job,
// which would wait for its own end.
void SpriteRasters::drain() {
    if (!useWorker_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

// Takes ownership of `pixels` and frees them on every path, also when the cache is off. The file's
// bytes are copied into the job, so the caller's string may go away.
void SpriteRasters::storeLater(const std::string& fileBytes, SDL_Surface* pixels) {
    if (!cache_.enabled() || !pixels) {
        if (pixels) SDL_FreeSurface(pixels);
        return;
    }
    post([this, fileBytes, pixels] {
        cache_.store(fileBytes, pixels);
        SDL_FreeSurface(pixels);
    });
}

void SpriteRasters::drawPrefetched(const std::string& name, const std::string& path, float scale) {
    Drawing d = drawSprite(name, path, scale, &cache_);
    // The raster passes to pending_, and take() may hand it out and see it freed before the write
    // has run, so the write gets its own copy. A raster that came from the cache needs no write.
    SDL_Surface* copy = d.drawn && cache_.enabled() ? SDL_DuplicateSurface(d.raster.surface) : nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Pending& p = pending_[name];
        p.raster = std::move(d.raster);
        // Set for a failed drawing too. Otherwise take() would wait for a sprite that never
        // arrives.
        p.done = true;
    }
    changed_.notify_all();
    storeLater(d.fileBytes, copy);  // after the sprites still to draw
}

void SpriteRasters::prefetch(std::vector<std::string> names, float scale, std::vector<std::string> assetRoots) {
    std::vector<std::pair<std::string, std::string>> files;
    for (auto& name : names)
        if (auto path = spriteFileIn(assetRoots, name)) files.emplace_back(name, *path);
    {
        // The names are entered before any drawing is posted, so a take() in the meantime finds
        // its sprite and waits for it. The lock is let go before the posting below, which needs
        // it.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [name, path] : files) {
            if (pending_.count(name)) continue;
            pending_[name].path = path;
            pending_[name].scale = scale;
        }
    }
    for (auto& [name, path] : files)
        post([this, name = name, path = path, scale] { drawPrefetched(name, path, scale); });
}

void SpriteRasters::prefetchScene(const std::string& sceneFile, float scale, std::vector<std::string> assetRoots) {
    if (useWorker_) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Raised on the caller's thread before the job is queued, so a take() right after this
        // call waits for the scan instead of missing the list. The job lowers it only once
        // prefetch() has entered the names, even when there are none.
        scanning_ = true;
    }
    post([this, sceneFile, scale, roots = std::move(assetRoots)] {
        std::vector<std::string> names = spriteNamesOfScene(roots, sceneFile);
        prefetch(std::move(names), scale, roots);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            scanning_ = false;
        }
        changed_.notify_all();
    });
}

// Hands over the prefetched raster when there is one at this scale, waiting for it if need be, and
// otherwise draws on the calling thread. An entry is given out once; a second take() of the name
// draws again or reads the disk cache. It must not be called from a job, since only the worker can
// end these waits.
SpriteRaster SpriteRasters::take(const std::string& name, float scale) {
    std::optional<std::string> path;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !scanning_ || stopping_; });
        if (auto it = pending_.find(name); it != pending_.end()) {
            changed_.wait(lock, [&] { return it->second.done || stopping_; });
            Pending p = std::move(it->second);
            pending_.erase(it);
            // The scale must match exactly: a sprite prefetched at 2 and asked for at 1.5 is drawn
            // anew, reusing the path already found. `done` can be false here only when the wait
            // ended because of stopping.
            if (p.done && p.scale == scale) {
                ++prefetchedTaken_;
                return std::move(p.raster);
            }
            path = p.path;
        }
    }
    SpriteRaster out;
    if (!path) path = resources::find("sprites/" + name, {".svg", ".png"});
    if (!path) {
        log::error("sprite \"" + name + "\" not found (looked for assets/sprites/" + name + ".svg and .png)");
        return out;
    }
    Drawing d = drawSprite(name, *path, scale, &cache_);
    // The caller gets the raster itself, so the write needs a duplicate with a lifetime of its
    // own.
    if (d.drawn && cache_.enabled()) storeLater(d.fileBytes, SDL_DuplicateSurface(d.raster.surface));
    return std::move(d.raster);
}

void SpriteRasters::dropUnclaimed() {
    // Declared before the lock, so it is destroyed after the lock is released. Entries still being
    // drawn are kept, because their job has yet to deliver into them.
    std::vector<SpriteRaster> dropped;  // freed outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.done) {
            dropped.push_back(std::move(it->second.raster));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng
