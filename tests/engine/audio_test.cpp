// Sound without a device: clips found by name, and audio sources that keep time as if heard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/runtime.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A mono 16-bit WAV file of `seconds` of silence at 8000 Hz.
std::string wavBytes(double seconds) {
    // Appends the low byte first, as WAV files store numbers: 8000 in 4 bytes becomes 40 1F 00 00
    // in hex.
    auto le = [](std::string& s, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Each sample takes 2 bytes, so 0.5 s at 8000 Hz is 4000 samples and 8000 bytes of data.
    std::uint32_t rate = 8000, data = static_cast<std::uint32_t>(seconds * rate) * 2;
    std::string s = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header plus
    // the data.
    le(s, 36 + data, 4);
    s += "WAVEfmt ";
    le(s, 16, 4);
    le(s, 1, 2);  // PCM
    le(s, 1, 2);  // mono
    le(s, rate, 4);
    // Bytes per second: 8000 samples of 2 bytes make 16000. The next two fields are the bytes per
    // sample frame and the bits per sample.
    le(s, rate * 2, 4);
    le(s, 2, 2);
    le(s, 16, 2);
    s += "data";
    le(s, data, 4);
    s += std::string(data, '\0');
    return s;
}

// Runs against a temporary asset folder that holds one half-second clip. `root` must stay declared
// before `rt`, because options() writes the sound file there and passes the folder to the runtime.
// SetUp runs after both are built. The process id in the folder name keeps test runs at the same
// time apart.
struct AudioTest : ::testing::Test {
    static RuntimeOptions options(const fs::path& root) {
        fs::create_directories(root / "sound");
        std::ofstream(root / "sound" / "beep.wav", std::ios::binary) << wavBytes(0.5);
        RuntimeOptions o;
        o.assetRoot = root.string();
        return o;
    }
    void SetUp() override { setAudioBackend(nullptr); }  // a fresh silent back end and clip cache
    void TearDown() override { fs::remove_all(root); }
    AudioSource* source(bool loop = false) {
        auto* s = rt.createObject("speaker")->addComponent<AudioSource>();
        s->clip = loadAudioClip("sound\\beep");
        s->loop = loop;
        return s;
    }

    fs::path root = fs::temp_directory_path() / ("zephlume_audio_" + std::to_string(::getpid()));
    LogCapture log;
    Runtime rt{options(root)};
};

TEST(WavLength, IsReadFromTheHeaderAndTruncatedFilesPlayWhatTheyHold) {
    std::string half = wavBytes(0.5);
    EXPECT_NEAR(*wavDurationSec(half), 0.5, 1e-9);
    // The header still promises 8000 bytes, but only 4000 are left; that is 2000 samples, or 0.25
    // s.
    EXPECT_NEAR(*wavDurationSec(half.substr(0, half.size() - 4000)), 0.25, 1e-9);
    EXPECT_FALSE(wavDurationSec("OggS not a wave file"));
    // The format fields occupy bytes 20 to 35, so a cut at 30 falls inside them.
    EXPECT_FALSE(wavDurationSec(half.substr(0, 30)));  // the format chunk is cut off
}

TEST_F(AudioTest, ClipsAreFoundByEitherSlashAndMissingOnesAreLogged) {
    auto clip = loadAudioClip("sound\\beep");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "beep");
    EXPECT_NEAR(clip->lengthSec(), 0.5, 1e-9);
    // Compares pointers: the other slash must give the same clip object, not a second copy.
    EXPECT_EQ(loadAudioClip("sound/beep"), clip);
    EXPECT_EQ(loadAudioClip("sound/nothing"), nullptr);
    EXPECT_TRUE(log.contains("sound/nothing"));
    // A path that climbs with ".." must be refused with an error, not just reported as missing.
    EXPECT_EQ(loadAudioClip("sound/../../etc/passwd"), nullptr);
    EXPECT_TRUE(log.containsError("refused"));
}

TEST_F(AudioTest, OneShotPlaysForItsLengthOfRealTimeEvenWhileTheGameIsPaused) {
    AudioSource* s = source();
    // With game time stopped, the 0.5 s clip must still be playing at 0.4 s and be over at 0.6 s.
    rt.setTimeScale(0);
    s->play();
    rt.runFor(0.4);
    EXPECT_TRUE(s->isPlaying());
    rt.runFor(0.2);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PauseKeepsThePlaceAndLoopingNeverEnds) {
    AudioSource* s = source();
    s->play();
    rt.runFor(0.2);
    s->pause();
    EXPECT_FALSE(s->isPlaying());
    // This second must not count; otherwise the 0.5 s clip would be over before it resumes.
    rt.runFor(1.0);
    s->unPause();
    rt.runFor(0.2);
    EXPECT_TRUE(s->isPlaying());  // 0.4 s of the 0.5 s heard
    rt.runFor(0.2);
    EXPECT_FALSE(s->isPlaying());

    AudioSource* music = source(true);
    music->play();
    // Four times the length of the clip, so a source that ignored `loop` would have stopped.
    rt.runFor(2.0);
    EXPECT_TRUE(music->isPlaying());
    music->stop();
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(AudioTest, SceneSourcePlaysOnAwakeAndStopsWhenItsObjectIsDeactivated) {
    ASSERT_TRUE(rt.loadSceneFromText(R"({"objects": [{"name": "music", "components": [
      {"type": "AudioSource", "clip": "sound/beep", "loop": true, "playOnAwake": true, "volume": 0.5}]}]})"));
    auto* s = rt.find("music")->getComponent<AudioSource>();
    rt.frame(1.0 / 60);
    EXPECT_TRUE(s->isPlaying());
    rt.find("music")->setActive(false);
    EXPECT_FALSE(s->isPlaying());
    AudioSource silent;
    silent.play();  // no clip: nothing happens
    EXPECT_FALSE(silent.isPlaying());
}

// The SDL_mixer back end on the dummy audio driver (the library loaded as the game loads
// it, when the device opens): handles follow their own sound.
TEST_F(AudioTest, MixerBackEndPlaysPausesAndStopsOnADummyDevice) {
    // Set before the device opens, since SDL picks its driver when audio starts. The 1 replaces a
    // value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        // A capture of its own, so that only messages from opening the device are searched. A
        // sound library that fails to load fails the test, while a missing device only skips it.
        LogCapture opening;
        const bool opened = openAudioDevice();
        ASSERT_FALSE(opening.contains("cannot load the sound library")) << opening.lines().front().text;
        if (!opened) GTEST_SKIP() << "no audio device, not even the dummy one";
    }
    AudioSource* s = source(true);
    ASSERT_NE(s->clip, nullptr);
    EXPECT_NEAR(s->clip->lengthSec(), 0.5, 0.01);
    s->play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(audioBackend().channelPlaying(s->channel));
    s->pause();
    EXPECT_FALSE(audioBackend().channelPlaying(s->channel));
    s->unPause();
    EXPECT_TRUE(audioBackend().channelPlaying(s->channel));
    int first = s->channel;
    s->play();  // a restart is a new sound: the old handle is over
    EXPECT_FALSE(audioBackend().channelPlaying(first));
    EXPECT_TRUE(audioBackend().channelPlaying(s->channel));
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    // The test closes the device itself, because TearDown only removes the folder.
    closeAudioDevice();
}

}  // namespace
