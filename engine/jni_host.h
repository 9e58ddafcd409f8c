#pragma once
// The host bridge on Android: the host activity's methods are called through JNI, and its
// answers come back through a native method of the player class.
//
// The player class (the game's Java class, android/java/.../ZephlumePlayer.java) holds the
// host activity in its static field "currentActivity" and declares
//   public static native void sendMessage(String objectName, String methodName, String value);
// Each call reads "currentActivity", looks the method up by name on the activity's class
// with the signature of its argument count ("()V" up to three strings) and calls it. A
// missing activity or method, or an exception thrown by the method, fails the call (the
// Java exception is cleared). Answers may come from any thread: they are queued and
// delivered on the game's thread at the start of the next frame.
//
// Built only where the JNI headers are found (the Android NDK, or a desktop JDK for the
// tests); the rest of the runtime does not depend on it.
#include <jni.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/platform.h"

namespace eng {

class JniHost : public HostBridge {
public:
    // `playerClass` is resolved by the caller (see findAppClass); a global reference is
    // kept. The native method sendMessage is registered on it. Only one JniHost lives at
    // a time: the native method posts to the live one.
    JniHost(JavaVM* vm, jclass playerClass);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    bool call(const std::string& method, const std::vector<std::string>& args) override;
    void deliverPending() override;
    // Reads the field of currentActivity.getResources().getConfiguration(); the object is
    // fetched on first use and kept.
    std::optional<int> configurationInt(const std::string& field) override;

    // Queues one answer of the host for the next frame; from any thread.
    void post(std::string objectName, std::string method, std::string value);

    // A class of the app by its JNI name ("com/norvelle/zephlume/ZephlumePlayer"), as a local
    // reference, or null (logged). With `activity`, through the activity's class loader
    // (needed on threads the app's Java code did not start); otherwise through FindClass.
    static jclass findAppClass(JNIEnv* env, const std::string& name, jobject activity = nullptr);

    static constexpr const char* kActivityField = "currentActivity";
    static constexpr const char* kActivitySignature = "Landroid/app/Activity;";

private:
    struct Answer {
        std::string objectName, method, value;
    };
    JNIEnv* env();
    jobject fetchConfiguration(JNIEnv* env);
    bool callOn(JNIEnv* env, const std::string& method, const std::vector<std::string>& args);

    JavaVM* vm_;
    jclass playerClass_ = nullptr;  // global reference
    jobject configuration_ = nullptr;  // global reference, once fetched
    std::mutex mutex_;
    std::vector<Answer> pending_;
};

}  // namespace eng
