#pragma once
// The Android start-up (built under __ANDROID__): the host bridge to the game's activity over
// JNI, and the settings file in SDL's data folder for the app.
#include <memory>
#include <string>

#include "engine/platform.h"

// The JNI host bridge on SDL's activity (com.norvelle.zephlume.ZephlumeActivity, which stores
// itself in ZephlumePlayer.currentActivity) and SDL's JNI environment; null, logged, when
// the player class cannot be found (every host call then fails as on the desktop).
std::unique_ptr<eng::HostBridge> makeAndroidHost();

// settings.db in the app's internal data folder (SDL_AndroidGetInternalStoragePath), which
// survives updates and goes with the app's data; empty when SDL cannot say.
std::string androidSettingsPath();
