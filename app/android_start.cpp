/*
 * Takes SDL's JNI environment and activity, finds the player class through the activity and builds
 * the host bridge from it; separately, it names the settings file. Both functions report failure
 * in the return value.
 */
#include "app/android_start.h"

#include <SDL.h>
#include <SDL_system.h>
#include <jni.h>

#include "engine/jni_host.h"
#include "engine/log.h"

std::unique_ptr<eng::HostBridge> makeAndroidHost() {
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    // A JNIEnv is valid only on its own thread, so the bridge gets the process-wide JavaVM.
    JavaVM* vm = nullptr;
    if (!env || !activity || env->GetJavaVM(&vm) != JNI_OK || !vm) {
        eng::log::error("android: no JNI environment or activity from SDL; the host cannot be called");
        if (env && activity) env->DeleteLocalRef(activity);
        return nullptr;
    }
    // SDL's thread was not started by Java: the app's classes are found through the
    // activity's class loader.
    jclass player = eng::JniHost::findAppClass(env, "com/norvelle/zephlume/ZephlumePlayer", activity);
    // SDL hands over the activity as a local reference that the caller must release.
    env->DeleteLocalRef(activity);
    if (!player) return nullptr;
    auto host = std::make_unique<eng::JniHost>(vm, player);
    env->DeleteLocalRef(player);
    return host;
}

std::string androidSettingsPath() {
    const char* folder = SDL_AndroidGetInternalStoragePath();
    if (!folder || !*folder) {
        eng::log::warn(std::string("android: no internal data folder (") + SDL_GetError() + ")");
        return "";
    }
    return std::string(folder) + "/settings.db";
}
