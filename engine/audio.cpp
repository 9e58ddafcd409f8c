// Sound clips, audio sources and the silent back end that keeps time.
// Sections: WAV reading; the silent back end; back-end slot and clip cache; audio source.
#include "engine/audio.h"

#include <cstdint>
#include <map>

#include "engine/files.h"
#include "engine/gameobject.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/types.h"

namespace eng {

// ---------------- WAV reading ----------------

namespace {
// Sound passes through three layers here: a clip cache keyed by normalized name, one replaceable
// back end, and AudioSource components that hold a handle to the sound they started.
// loadAudioClip() asks the current back end to load on a cache miss, play() gets a handle from it,
// and update() polls that handle to notice the end or a changed volume. The default back end makes
// no sound but measures clip lengths from WAV headers and compares them with the runtime's real
// time, so sources finish on schedule.
std::uint32_t readLE(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    // Starts at the highest byte, so 44 AC 00 00 in hex gives 0xAC44, or 44100. The unsigned cast
    // stops bytes above 127 from spreading their sign bit.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}
}  // namespace

std::optional<double> wavDurationSec(const std::string& b) { return wavDurationSec(b, b.size()); }

// Walks the chunks after the 12-byte header until the samples turn up, remembering the byte rate
// on the way. `b` may be just the head of the file, as long as it reaches the start of the data
// chunk.
std::optional<double> wavDurationSec(const std::string& b, std::size_t fileSize) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return std::nullopt;
    std::uint32_t byteRate = 0;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string id = b.substr(at, 4);
        std::uint32_t size = readLE(b, at + 4, 4);
        std::size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) return std::nullopt;
            byteRate = readLE(b, body + 8, 4);
        } else if (id == "data") {
            // Zero means no format chunk came first, or it gave no rate; either way there is
            // nothing to divide by.
            if (byteRate == 0) return std::nullopt;
            // A truncated file plays what it holds.
            std::size_t available = std::min<std::size_t>(size, fileSize > body ? fileSize - body : 0);
            // For example, 88200 bytes of samples at 44100 bytes a second last 2 s.
            return static_cast<double>(available) / byteRate;
        }
        // Chunks are padded to an even length: a body of 5 bytes at offset 20 puts the next chunk
        // at 26.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// ---------------- the silent back end ----------------

namespace {
class SilentClip : public AudioClip {
public:
    SilentClip(std::string name, double lengthSec) {
        name_ = std::move(name);
        lengthSec_ = lengthSec;
    }
};

double realNow() {
    Runtime* rt = Runtime::current();
    // Without a runtime the clock stands at 0.
    return rt ? rt->realTime() : 0.0;
}

// Plays nothing, but a sound "plays" for its clip's length of real time.
class SilentBackend : public AudioBackend {
public:
    // Only the head of the file is read: the length follows from the format and the size.
    std::shared_ptr<AudioClip> load(const std::string& name, const std::string& path) override {
        constexpr std::size_t kHeadBytes = 4096;
        files::ReadResult head = files::readHead(path, kHeadBytes);
        if (!head.ok()) {
            log::error("sound \"" + name + "\": " + path + " " + head.error());
            return nullptr;
        }
        // Only a path ending in .wav is measured; other files keep length 0, so a one-shot of them
        // counts as ended at once.
        double length = 0;
        if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".wav") == 0) {
            auto d = wavDurationSec(head.bytes, head.size);
            if (!d && head.bytes.size() == kHeadBytes)  // long chunks before the samples: read it all
                if (auto whole = files::readAll(path)) d = wavDurationSec(*whole);
            if (!d) {
                log::error("sound \"" + name + "\": " + path + " is not a WAV file");
                return nullptr;
            }
            length = *d;
        }
        return std::make_shared<SilentClip>(name, length);
    }
    int play(AudioClip& clip, bool loop, float) override {
        double now = realNow();
        // Ended voices are swept out at each start, so the map doesn't grow with every one-shot
        // played.
        for (auto it = voices_.begin(); it != voices_.end();) it = ended(it->second, now) ? voices_.erase(it) : ++it;
        // Handles count up and are not reused, so an old handle can't reach a newer sound.
        int handle = next_++;
        voices_[handle] = {now, clip.lengthSec(), loop, false, 0};
        return handle;
    }
    void stop(int handle) override { voices_.erase(handle); }
    void pause(int handle) override {
        if (auto* v = find(handle); v && !v->paused) v->paused = true, v->pausedAt = realNow();
    }
    void resume(int handle) override {
        // Moves the start forward by the length of the pause: started at 10, paused at 12 and
        // resumed at 15, it becomes 13, leaving 2 s counted as played.
        if (auto* v = find(handle); v && v->paused) v->paused = false, v->startedAt += realNow() - v->pausedAt;
    }
    void setVolume(int, float) override {}
    bool channelPlaying(int handle) const override {
        auto it = voices_.find(handle);
        return it != voices_.end() && !it->second.paused && !ended(it->second, realNow());
    }

private:
    struct Voice {
        double startedAt, lengthSec;
        bool loop, paused;
        double pausedAt;
    };
    static bool ended(const Voice& v, double now) {
        // Looping and paused voices never end by time; the small tolerance absorbs rounding in the
        // clock's sums.
        return !v.loop && !v.paused && now - v.startedAt >= v.lengthSec - 1e-9;
    }
    Voice* find(int handle) {
        auto it = voices_.find(handle);
        return it == voices_.end() ? nullptr : &it->second;
    }
    std::map<int, Voice> voices_;
    int next_ = 1;
};

// ---------------- back-end slot and clip cache ----------------

struct AudioSlot {
    std::unique_ptr<AudioBackend> backend = std::make_unique<SilentBackend>();
    std::map<std::string, std::shared_ptr<AudioClip>> clips;  // null: known to be missing
};

AudioSlot& slot() {
    static AudioSlot s;
    return s;
}
}  // namespace

void setAudioBackend(std::unique_ptr<AudioBackend> backend) {
    AudioSlot& s = slot();
    // Cached clips came from the old back end, so each name has to be loaded again by the new one.
    // Remembered misses are forgotten as well.
    s.clips.clear();
    s.backend = backend ? std::move(backend) : std::make_unique<SilentBackend>();
}

// The reference holds only until the next setAudioBackend(), which destroys the object behind it.
AudioBackend& audioBackend() { return *slot().backend; }

std::shared_ptr<AudioClip> loadAudioClip(const std::string& resourceName) {
    auto name = resources::normalizeName(resourceName);
    if (!name) {
        log::error("sound name refused: \"" + resourceName + "\"");
        return nullptr;
    }
    AudioSlot& s = slot();
    // A cached null is returned too, so a missing sound isn't searched for again.
    if (auto it = s.clips.find(*name); it != s.clips.end()) return it->second;
    std::shared_ptr<AudioClip> clip;
    auto path = resources::find(*name, {".wav", ".ogg"});
    if (!path) log::error("sound \"" + resourceName + "\" not found (looked for " + *name + ".wav and .ogg)");
    else clip = s.backend->load(name->substr(name->rfind('/') + 1), *path);
    s.clips[*name] = clip;
    return clip;
}

// `dest` is called only for a known word, so a wrong value leaves the setting as it was.
void Codec<RolloffMode>::load(std::function<RolloffMode*()> dest, const Json& j, FieldLoader& loader) {
    if (j == "Logarithmic") *dest() = RolloffMode::Logarithmic;
    else if (j == "Linear") *dest() = RolloffMode::Linear;
    else loader.error("expects \"Logarithmic\" or \"Linear\"");
}

// ---------------- audio source ----------------

ENG_REGISTER_COMPONENT(AudioSource, "AudioSource") {
    // The scene's "clip" fills the name, not the clip pointer; awake() turns one into the other.
    t.field("clip", &AudioSource::clipName);
    t.field("loop", &AudioSource::loop);
    t.field("volume", &AudioSource::volume);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("minDistance", &AudioSource::minDistance);
    t.field("maxDistance", &AudioSource::maxDistance);
    t.field("rolloffMode", &AudioSource::rolloffMode);
    t.message("play", &AudioSource::play);
    t.message("stop", &AudioSource::stop);
}

void AudioSource::awake() {
    // A clip already assigned from code takes precedence over the name.
    if (!clip && !clipName.empty()) clip = loadAudioClip(clipName);
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::play() {
    if (!clip) return;
    AudioBackend& b = audioBackend();
    // A source has one voice: playing again cuts off its earlier sound, whose handle would
    // otherwise be lost.
    if (channel >= 0) b.stop(channel);
    appliedVolume_ = clamp01(volume);
    channel = b.play(*clip, loop, appliedVolume_);
    // Set even when the back end returned -1: update() then tries a loop again on the next frame
    // and lets a one-shot end.
    playing_ = true;
    paused_ = false;
}

void AudioSource::stop() {
    if (channel >= 0) audioBackend().stop(channel);
    channel = -1;
    playing_ = paused_ = false;
}

void AudioSource::pause() {
    if (!playing_ || paused_) return;
    if (channel >= 0) audioBackend().pause(channel);
    paused_ = true;
}

void AudioSource::unPause() {
    if (!paused_) return;
    if (channel >= 0) audioBackend().resume(channel);
    paused_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || paused_) return false;
    // A loop counts as playing without asking the back end, even while it has no channel.
    return loop || (channel >= 0 && audioBackend().channelPlaying(channel));
}

void AudioSource::update() {
    // The paused test must come first, because a paused channel reports not playing and would be
    // taken for a finished sound.
    if (!playing_ || paused_) return;
    AudioBackend& b = audioBackend();
    bool sounding = channel >= 0 && b.channelPlaying(channel);
    if (!sounding) {
        if (loop && clip) {
            channel = b.play(*clip, true, clamp01(volume));  // looping switched on after the start
            appliedVolume_ = clamp01(volume);
        } else {
            playing_ = false;
            channel = -1;
        }
        return;
    }
    // Compares clamped values, so the back end is called only on an audible change: going from 1.0
    // to 1.5 sends nothing.
    if (clamp01(volume) != appliedVolume_) {
        appliedVolume_ = clamp01(volume);
        b.setVolume(channel, appliedVolume_);
    }
}

}  // namespace eng
