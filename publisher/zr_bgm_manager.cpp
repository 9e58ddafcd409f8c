// Sections: the music keeper; the settings panel.
#include "publisher/zr_bgm_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "publisher/zr_click.h"
#include "publisher/zr_text.h"

// Keeps one music player alive across scenes and lets a settings panel control it. Switching runs
// through events: the toggle raises BGM_ON or BGM_OFF, the keeper's handler stores the choice, and
// follow brings the player into line with that choice and the current scene. Volume goes straight
// from the slider to the keeper's player. awake has to settle which keeper lives before start and
// update run, as both compare themselves with instance_.
ENG_REGISTER_COMPONENT(ZR_BgmManager, "ZR_BgmManager") {
    t.field("_aud", &ZR_BgmManager::_aud);
    t.field("_backGroundMusic", &ZR_BgmManager::_backGroundMusic);
    t.field("playInScenes", &ZR_BgmManager::playInScenes);
    t.message("BGM_Play", &ZR_BgmManager::BGM_Play);
    t.message("BGM_Stop", &ZR_BgmManager::BGM_Stop);
}

ENG_REGISTER_COMPONENT(ZR_MusicSetting, "ZR_MusicSetting") {
    t.field("_BGMController", &ZR_MusicSetting::_BGMController);
    t.field("_volumeValue", &ZR_MusicSetting::_volumeValue);
    t.field("_volumeSlider", &ZR_MusicSetting::_volumeSlider);
    t.message("BGM_Volume_Setting", &ZR_MusicSetting::BGM_Volume_Setting);
}

// ---------------- the music keeper ----------------

void ZR_BgmManager::Reset() {
    eng::Transform& t = transform();
    t.setLocalPosition({0, 0});
    t.setLocalScale({1, 1});
    t.setLocalRotation(0);
    gameObject()->setName(kObjectName);
    // Added only when missing, so repeating the set-up keeps an existing source.
    if (!getComponent<eng::AudioSource>()) gameObject()->addComponent<eng::AudioSource>();
    getComponent<eng::AudioSource>()->loop = true;
}

void ZR_BgmManager::awake() {
    if (instance_ && instance_.get() != this) {
        // A keeper of a later scene: the first one goes on playing.
        eng::destroy(gameObject());
        // Leaving before the subscriptions keeps both tokens at 0, so this copy's onDestroy has
        // nothing to unsubscribe.
        return;
    }
    if (!_aud) _aud = getComponent<eng::AudioSource>();
    if (!_aud) {
        eng::log::warn(std::string(kObjectName) + ": no audio source on the object; one is added");
        _aud = gameObject()->addComponent<eng::AudioSource>();
    }
    _aud->loop = true;
    // The handlers hold a reference that they check before use, not a bare pointer to the keeper.
    eng::Ref<ZR_BgmManager> self(this);
    onToken_ = BGM_ON.subscribe([self] { if (self) self->BGM_Play(); });
    offToken_ = BGM_OFF.subscribe([self] { if (self) self->BGM_Stop(); });
    instance_ = this;
    eng::runtime().dontDestroyOnLoad(gameObject());
}

void ZR_BgmManager::start() {
    if (instance_.get() != this) return;
    scene_ = eng::runtime().activeSceneName();
    if (!_backGroundMusic.empty() && _aud) {
        if (auto clip = eng::loadAudioClip(_backGroundMusic)) _aud->clip = clip;
        else eng::log::error(std::string(kObjectName) + ": no track \"" + _backGroundMusic + "\"; the music stays silent");
    }
    // Raised as an event so that other subscribers learn the starting state too; the keeper's own
    // handler stores the choice again and starts or rests the music. A stored value other than 1
    // counts as off.
    if (eng::prefs().getInt(BGM_TYPE, 1) == 1) BGM_ON.raise();
    else BGM_OFF.raise();
}

void ZR_BgmManager::update() {
    // A scene change is noticed by name. Reloading a scene of the same name goes unnoticed, which
    // is harmless to playsHere since it looks only at the name.
    if (instance_.get() != this || scene_ == eng::runtime().activeSceneName()) return;
    scene_ = eng::runtime().activeSceneName();
    follow();
}

void ZR_BgmManager::onDestroy() {
    if (onToken_) BGM_ON.unsubscribe(onToken_);
    if (offToken_) BGM_OFF.unsubscribe(offToken_);
    // Only the reigning keeper clears the slot; a destroyed duplicate must leave it alone.
    if (instance_.get() == this) instance_.reset();
}

void ZR_BgmManager::BGM_Play() {
    eng::log::info("BGM 开启");
    // Stored before follow, which reads the choice back from the preferences.
    eng::prefs().setInt(BGM_TYPE, 1);
    follow();
}

void ZR_BgmManager::BGM_Stop() {
    eng::log::info("BGM 关闭");
    eng::prefs().setInt(BGM_TYPE, 0);
    follow();
}

bool ZR_BgmManager::playsHere() const {
    if (playInScenes.empty()) return true;
    const std::string& scene = eng::runtime().activeSceneName();
    return std::find(playInScenes.begin(), playInScenes.end(), scene) != playInScenes.end();
}

// Plays (resuming where it paused) while music is on and this scene has the track; pauses
// otherwise.
void ZR_BgmManager::follow() {
    eng::AudioSource* aud = _aud.get();
    if (!aud) return;
    // Both conditions are needed: music switched on in an unlisted scene stays silent, and starts
    // once update sees a listed one.
    const bool on = eng::prefs().getInt(BGM_TYPE, 1) == 1 && playsHere();
    if (on && aud->isPaused()) aud->unPause();
    else if (on && !aud->isPlaying()) aud->play();
    else if (!on && aud->isPlaying()) aud->pause();
}

// ---------------- the settings panel ----------------

void ZR_MusicSetting::start() {
    if (!ZR_BgmManager::instance()) return;
    eng::Settings& prefs = eng::prefs();
    eng::Toggle* toggle = _BGMController.get();
    eng::Slider* slider = _volumeSlider.get();
    // Shown as stored before anything listens, so that showing raises nothing.
    if (toggle) toggle->setIsOnWithoutNotify(prefs.getInt(ZR_BgmManager::BGM_TYPE, 1) == 1);
    if (slider) {
        // Set before the value, so that a stored 6 is not measured against a lower earlier
        // maximum.
        slider->maxValue = 10;
        slider->setValueWithoutNotify(static_cast<float>(prefs.getInt(ZR_BgmManager::BGM_VOLUME_TYPE, 6)));
    }
    eng::Ref<ZR_MusicSetting> self(this);
    // The value handed over is ignored; BGM_Volume_Setting reads the slider itself.
    if (slider) slider->onValueChanged.push_back([self](float) { if (self) self->BGM_Volume_Setting(); });
    if (toggle)
        toggle->onValueChanged.push_back([](bool on) {
            // The keeper can be gone by the time the toggle is pressed; then there is neither a
            // click nor an event.
            if (!ZR_BgmManager::instance()) return;
            zr::playClick();
            if (on) ZR_BgmManager::BGM_ON.raise();
            else ZR_BgmManager::BGM_OFF.raise();
        });
    // Run once by hand, because the silent set-up above triggered no listener: this fills the
    // label and gives the player its volume.
    BGM_Volume_Setting();
}

void ZR_MusicSetting::BGM_Volume_Setting() {
    ZR_BgmManager* keeper = ZR_BgmManager::instance();
    eng::Slider* slider = _volumeSlider.get();
    if (!keeper || !slider) return;
    const float v = slider->value;
    // Truncated, not rounded: 6.7 is stored as 6.
    const int stored = static_cast<int>(v);
    eng::prefs().setInt(ZR_BgmManager::BGM_VOLUME_TYPE, stored);
    if (eng::Text* label = _volumeValue.get()) label->text = zr::trFormat("zrVolume", "音量：", std::to_string(stored));
    // Maps the slider's 0 to 10 onto the source's 0 to 1, so 6 becomes 0.6.
    if (eng::AudioSource* aud = keeper->_aud.get()) aud->volume = v / 10.0f;
}
