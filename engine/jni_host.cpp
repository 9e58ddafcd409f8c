// Sections: the native answer; life of the bridge; calls; the configuration object;
// finding app classes.
#include "engine/jni_host.h"

#include <atomic>

#include "engine/log.h"

namespace eng {

namespace {

// The native method is static and receives no C++ object, so it finds the bridge here. Atomic
// because Java may answer on one thread while a bridge is created or destroyed on another; null
// while none is registered.
std::atomic<JniHost*> liveHost{nullptr};

// Java strings to UTF-8 (JNI's modified UTF-8 differs only for NUL and characters beyond
// the basic plane, which the host's names and numbers do not use).
std::string toString(JNIEnv* env, jstring s) {
    // A null Java string becomes an empty one, and so does a string whose characters the VM could
    // not provide.
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};
    std::string out(chars);
    // The characters are invalid after the release, so they are copied into out first.
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// ZephlumePlayer.sendMessage(objectName, methodName, value)
void JNICALL nativeSendMessage(JNIEnv* env, jclass, jstring objectName, jstring method, jstring value) {
    JniHost* host = liveHost.load();
    // An answer that arrives when no bridge is live is dropped.
    if (!host) return;
    host->post(toString(env, objectName), toString(env, method), toString(env, value));
}

// Indexed by the number of strings: two arguments pick "(Ljava/lang/String;Ljava/lang/String;)V".
// Four or more give null, which call treats as a failure.
const char* signatureFor(std::size_t argumentCount) {
    static const char* const kSignatures[] = {"()V", "(Ljava/lang/String;)V", "(Ljava/lang/String;Ljava/lang/String;)V",
                                              "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"};
    return argumentCount < 4 ? kSignatures[argumentCount] : nullptr;
}

// Few JNI functions may be called while a Java exception is pending. Lookups therefore test this
// before their result: in "clearedException(e) || !field" the exception is cleared even though the
// function then returns early.
bool clearedException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

}  // namespace

// ---------------- life of the bridge ----------------

JniHost::JniHost(JavaVM* vm, jclass playerClass) : vm_(vm) {
    JNIEnv* e = env();
    if (!e || !playerClass) {
        log::error("host bridge: no Java environment or player class; every host call fails");
        return;
    }
    // A local reference ends with the native call that received it; the global one stays valid
    // across threads and calls until the destructor deletes it.
    playerClass_ = static_cast<jclass>(e->NewGlobalRef(playerClass));
    static const JNINativeMethod kNatives[] = {
        {const_cast<char*>("sendMessage"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&nativeSendMessage)}};
    if (e->RegisterNatives(playerClass_, kNatives, 1) != JNI_OK || clearedException(e))
        log::error("host bridge: the player class declares no native sendMessage(String,String,String); the host cannot answer");
    liveHost.store(this);
}

JniHost::~JniHost() {
    // compare_exchange_strong writes the current value into its first argument when it fails,
    // hence the local copy of this. The pointer is cleared only if it still names this bridge, so
    // a newer one stays registered.
    JniHost* self = this;
    liveHost.compare_exchange_strong(self, nullptr);
    if (JNIEnv* e = env(); e && playerClass_) e->DeleteGlobalRef(playerClass_);
    if (JNIEnv* e = env(); e && configuration_) e->DeleteGlobalRef(configuration_);
}

// A JNIEnv belongs to one thread, so it is asked for on each use and not stored. A thread the VM
// does not know yet is attached here; null means that no JNI call can be made.
JNIEnv* JniHost::env() {
    if (!vm_) return nullptr;
    void* e = nullptr;
    jint status = vm_->GetEnv(&e, JNI_VERSION_1_6);
    if (status == JNI_EDETACHED) {
        if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) return nullptr;
    } else if (status != JNI_OK) {
        return nullptr;
    }
    return static_cast<JNIEnv*>(e);
}

void JniHost::post(std::string objectName, std::string method, std::string value) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back({std::move(objectName), std::move(method), std::move(value)});
}

void JniHost::deliverPending() {
    std::vector<Answer> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queue is taken under the lock but delivered without it. A handler whose call makes
        // the host answer at once would otherwise block in post on the same mutex; such an answer
        // now waits for the next delivery. Answers go out in the order they were posted.
        due.swap(pending_);
    }
    for (auto& a : due) sendHostMessage(a.objectName, a.method, a.value);
}

// ---------------- calls ----------------

bool JniHost::call(const std::string& method, const std::vector<std::string>& args) {
    JNIEnv* e = env();
    // The signature test also limits args to three, which callOn relies on for its values array
    // and for a non-null signature.
    if (!e || !playerClass_ || !signatureFor(args.size())) return false;
    // Every local reference of the call (the activity, its class, the strings) goes at once.
    if (e->PushLocalFrame(8) != JNI_OK) {
        clearedException(e);
        return false;
    }
    // callOn returns from many places, so the local frame is pushed and popped here, around it,
    // and no path can skip the pop.
    bool ok = callOn(e, method, args);
    e->PopLocalFrame(nullptr);
    return ok;
}

bool JniHost::callOn(JNIEnv* e, const std::string& method, const std::vector<std::string>& args) {
    jfieldID field = e->GetStaticFieldID(playerClass_, kActivityField, kActivitySignature);
    if (clearedException(e) || !field) return false;
    // Read on each call and not kept, so a replaced activity is picked up by the next call.
    jobject activity = e->GetStaticObjectField(playerClass_, field);
    if (!activity) return false;
    jclass activityClass = e->GetObjectClass(activity);
    // The argument count is part of the lookup: a Java method of the right name that takes another
    // number of strings is not found, and the call fails.
    jmethodID id = e->GetMethodID(activityClass, method.c_str(), signatureFor(args.size()));
    if (clearedException(e) || !id) return false;
    jvalue values[3] = {};
    for (std::size_t i = 0; i < args.size(); ++i) {
        values[i].l = e->NewStringUTF(args[i].c_str());
        if (clearedException(e) || !values[i].l) return false;
    }
    // The array form of the call is used because the number of arguments is known only at run
    // time.
    e->CallVoidMethodA(activity, id, values);
    if (e->ExceptionCheck()) {
        e->ExceptionDescribe();  // the Java stack trace, to the platform log
        e->ExceptionClear();
        return false;
    }
    return true;
}

// ---------------- the configuration object ----------------

jobject JniHost::fetchConfiguration(JNIEnv* e) {
    // Walks from the activity to its resources to their configuration, stopping with null at the
    // first step that fails. configurationInt then keeps nothing and tries again on its next call.
    jfieldID field = e->GetStaticFieldID(playerClass_, kActivityField, kActivitySignature);
    if (clearedException(e) || !field) return nullptr;
    jobject activity = e->GetStaticObjectField(playerClass_, field);
    if (!activity) return nullptr;
    jmethodID getResources =
        e->GetMethodID(e->GetObjectClass(activity), "getResources", "()Landroid/content/res/Resources;");
    if (clearedException(e) || !getResources) return nullptr;
    jobject resources = e->CallObjectMethod(activity, getResources);
    if (clearedException(e) || !resources) return nullptr;
    jmethodID getConfiguration =
        e->GetMethodID(e->GetObjectClass(resources), "getConfiguration", "()Landroid/content/res/Configuration;");
    if (clearedException(e) || !getConfiguration) return nullptr;
    jobject configuration = e->CallObjectMethod(resources, getConfiguration);
    if (clearedException(e) || !configuration) return nullptr;
    // The local reference dies when configurationInt pops its frame; the global one outlives it
    // and is deleted by the destructor.
    return e->NewGlobalRef(configuration);
}

// An empty result means the value could not be read, which keeps it apart from a field that holds
// 0.
std::optional<int> JniHost::configurationInt(const std::string& name) {
    JNIEnv* e = env();
    if (!e || !playerClass_) return std::nullopt;
    if (e->PushLocalFrame(8) != JNI_OK) {
        clearedException(e);
        return std::nullopt;
    }
    if (!configuration_) configuration_ = fetchConfiguration(e);
    std::optional<int> out;
    if (configuration_) {
        // "I" asks for an int field. A name that is missing or has another type raises a Java
        // exception, which is cleared below and leaves the result empty.
        jfieldID field = e->GetFieldID(e->GetObjectClass(configuration_), name.c_str(), "I");
        if (!clearedException(e) && field) out = static_cast<int>(e->GetIntField(configuration_, field));
    }
    e->PopLocalFrame(nullptr);
    return out;
}

// ---------------- finding app classes ----------------

jclass JniHost::findAppClass(JNIEnv* e, const std::string& name, jobject activity) {
    jclass found = nullptr;
    if (activity) {
        // loadClass takes dots where FindClass takes slashes: "a/b/C" becomes "a.b.C".
        std::string dotted = name;
        for (char& c : dotted)
            if (c == '/') c = '.';
        jclass activityClass = e->GetObjectClass(activity);
        jmethodID getLoader = e->GetMethodID(activityClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
        jobject loader = getLoader ? e->CallObjectMethod(activity, getLoader) : nullptr;
        jclass loaderClass = loader ? e->GetObjectClass(loader) : nullptr;
        jmethodID loadClass =
            loaderClass ? e->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;") : nullptr;
        if (loadClass && !e->ExceptionCheck()) {
            jstring jname = e->NewStringUTF(dotted.c_str());
            found = static_cast<jclass>(e->CallObjectMethod(loader, loadClass, jname));
            e->DeleteLocalRef(jname);
        }
        // DeleteLocalRef is allowed while an exception is pending, so this cleanup can run before
        // the check below.
        if (loaderClass) e->DeleteLocalRef(loaderClass);
        if (loader) e->DeleteLocalRef(loader);
        e->DeleteLocalRef(activityClass);
    } else {
        found = e->FindClass(name.c_str());
    }
    // One check serves both branches, since loadClass and FindClass each report a missing class by
    // throwing.
    if (clearedException(e) || !found) {
        log::error("host bridge: the player class " + name + " is missing; every host call fails");
        return nullptr;
    }
    return found;
}

}  // namespace eng
