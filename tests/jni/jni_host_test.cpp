// The host bridge over JNI against a real Java VM, started here through the invocation
// interface with the game's player class and a small host activity that answers by calling
// back into the game.
#include <gtest/gtest.h>
#include <jni.h>

#include <memory>

#include "engine/jni_host.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/types.h"
#include "publisher/zr_ad_manager.h"
#include "publisher/zr_host.h"

using namespace eng;

namespace {

constexpr double kFrameSec = 1.0 / 60;
// JNI's FindClass takes class names with slashes, not dots.
constexpr const char* kPlayerClass = "com/norvelle/zephlume/ZephlumePlayer";
constexpr const char* kTestActivity = "com/norvelle/zephlume/test/TestHostActivity";

// Receiver for answers sent back by the host activity. It keeps them in order of arrival, so a
// test can check both their content and the frame in which they came.
class AnswerRecorder : public Component {
public:
    std::vector<std::string> answers;
    void setEmail(std::string v) { answers.push_back(v); }
};
// The scene text creates the component by this type name, and binding "setEmail" lets a message
// reach the method by its name.
ENG_REGISTER_COMPONENT(AnswerRecorder, "AnswerRecorder") { t.message("setEmail", &AnswerRecorder::setEmail); }

// One VM per process (a VM cannot be started twice); ctest runs each test in its own.
JavaVM* javaVM() {
    // The static local runs the lambda once, on first use. A failed start is kept as null and not
    // tried again. The thread that gets here first is attached to the VM, which envOf relies on.
    static JavaVM* vm = [] {
        static std::string classPath = std::string("-Djava.class.path=") + ZEPHLUME_JAVA_CLASSES;
        // The option holds a bare pointer into classPath, so that string must outlive the VM's
        // creation. The casts are needed because JNI declares optionString as a non-const char
        // pointer. -Xrs reduces the VM's own use of process signals.
        JavaVMOption options[2] = {{const_cast<char*>(classPath.c_str()), nullptr}, {const_cast<char*>("-Xrs"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 2;
        args.options = options;
        JavaVM* created = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) return static_cast<JavaVM*>(nullptr);
        return created;
    }();
    return vm;
}

// A JNIEnv belongs to one thread. GetEnv gives null on a thread that is not attached, so call this
// from the thread that started the VM.
JNIEnv* envOf(JavaVM* vm) {
    void* env = nullptr;
    vm->GetEnv(&env, JNI_VERSION_1_6);
    return static_cast<JNIEnv*>(env);
}

// Works only for static methods without arguments or result, as "()V" says. The local reference is
// deleted by hand because this native code does not return to Java, which would otherwise free it.
void callStatic(JNIEnv* env, const char* cls, const char* method) {
    jclass c = env->FindClass(cls);
    ASSERT_NE(c, nullptr) << cls;
    env->CallStaticVoidMethod(c, env->GetStaticMethodID(c, method, "()V"));
    ASSERT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(c);
}

int staticInt(JNIEnv* env, const char* cls, const char* field) {
    jclass c = env->FindClass(cls);
    int v = env->GetStaticIntField(c, env->GetStaticFieldID(c, field, "I"));
    env->DeleteLocalRef(c);
    return v;
}

// The runtime takes ownership of the host, so the raw pointer for the caller is saved before the
// move. The local player reference is deleted right after construction, so JniHost has to hold its
// own reference by then.
RuntimeOptions withJniHost(JniHost*& host) {
    RuntimeOptions options;
    JNIEnv* env = envOf(javaVM());
    jclass player = JniHost::findAppClass(env, kPlayerClass);
    auto h = std::make_unique<JniHost>(javaVM(), player);
    env->DeleteLocalRef(player);
    host = h.get();
    options.host = std::move(h);
    return options;
}

// Each test gets a new runtime but shares the VM and its static Java state, hence the install in
// the constructor and the uninstall in the destructor.
class JniHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(javaVM(), nullptr) << "the Java VM could not be started"; }
    JniHostTest() : rt(withJniHost(host)) {
        env = envOf(javaVM());
        callStatic(env, kTestActivity, "install");
        rt.loadSceneFromText(R"({"objects": [{"name": "ZR_EmailManager", "components": [{"type": "AnswerRecorder"}]}]})",
                             "level1");
        rt.frame(kFrameSec);
    }
    ~JniHostTest() override { callStatic(env, kTestActivity, "uninstall"); }

    LogCapture log;
    // Must stay declared before rt: withJniHost fills it while rt is being initialised, and a
    // later declaration would reset it to null afterwards.
    JniHost* host = nullptr;
    Runtime rt;
    JNIEnv* env = nullptr;
};

TEST_F(JniHostTest, AMethodIsCalledByNameOnTheHostActivity) {
    // The counter is static in the VM and may carry over from an earlier test in the same process,
    // so only its change is checked.
    const int before = staticInt(env, kTestActivity, "adverts");
    ZRADManager::ShowADOnPlay();
    EXPECT_EQ(staticInt(env, kTestActivity, "adverts"), before + 1);
    EXPECT_FALSE(log.contains("没有实现"));
}

TEST_F(JniHostTest, TheHostsRewardReachesTheReceiverAsAMessageOnTheNextFrame) {
    int rewarded = 0;
    EXPECT_TRUE(ZRADManager::ShowVideo([&] { ++rewarded; }));
    EXPECT_EQ(rewarded, 0);  // queued: answers arrive with the next frame
    rt.frame(kFrameSec);
    EXPECT_EQ(rewarded, 1);
    // A second frame shows that the reward callback is not run again.
    rt.frame(kFrameSec);
    EXPECT_EQ(rewarded, 1);
}

TEST_F(JniHostTest, AnAnswerFromAnotherJavaThreadIsDeliveredOnTheGameThread) {
    // Nothing here waits for the Java thread, so its answer must be queued by the time ShowAD
    // returns. The empty list checked next shows it was not delivered directly.
    EXPECT_TRUE(ZRADManager::ShowAD("SetEmail", "ZR_EmailManager", "setEmail", "1234567890"));
    auto* recorder = rt.find("ZR_EmailManager")->getComponent<AnswerRecorder>();
    EXPECT_TRUE(recorder->answers.empty());
    rt.frame(kFrameSec);
    EXPECT_EQ(recorder->answers, std::vector<std::string>{"4001234567"});
}

TEST_F(JniHostTest, AMethodTheActivityLacksTakesTheFailurePathWithItsLine) {
    ZRADManager::ShowOPPO();
    // The activity has ShowADOnPlay without arguments but not with three strings, so lookup must
    // match the signature as well as the name.
    ZRADManager::ShowAD("ShowADOnPlay", "wrong", "argument", "count");
    EXPECT_TRUE(log.contains("接口：ShowOPPO()没有实现"));
    EXPECT_TRUE(log.contains("接口：ShowADOnPlay(String GameObjectName,String Method,String CallbackValue)没有实现"));
    // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed until it
    // is cleared.
    EXPECT_FALSE(env->ExceptionCheck());
    ZRADManager::ShowADOnPlay();  // the bridge still works after a failure
    EXPECT_FALSE(log.contains("接口：ShowADOnPlay()没有实现"));
}

TEST_F(JniHostTest, AThrowingMethodOrAMissingActivityFailsTheCall) {
    EXPECT_FALSE(zr::callHost("Policy"));
    EXPECT_FALSE(env->ExceptionCheck());
    // The destructor uninstalls once more, so uninstall must tolerate having no activity.
    callStatic(env, kTestActivity, "uninstall");
    EXPECT_FALSE(zr::callHost("ShowADOnPlay"));
}

TEST_F(JniHostTest, TheActivitysConfigurationFieldsAreReadByName) {
    EXPECT_EQ(host->configurationInt("navigationHidden"), 2);
    // An unknown field gives nullopt rather than zero, which could be a real value.
    EXPECT_EQ(host->configurationInt("noSuchField"), std::nullopt);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(host->configurationInt("navigationHidden"), 2);  // the kept object still answers
}

TEST(JniHostClasses, WithoutAnActivityThereIsNoConfiguration) {
    ASSERT_NE(javaVM(), nullptr);
    JNIEnv* env = envOf(javaVM());
    // An earlier test in the same process may have left an activity installed.
    callStatic(env, kTestActivity, "uninstall");
    jclass player = JniHost::findAppClass(env, kPlayerClass);
    JniHost host(javaVM(), player);
    EXPECT_EQ(host.configurationInt("navigationHidden"), std::nullopt);
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST(JniHostClasses, AMissingPlayerClassIsLoggedAndEveryCallFails) {
    ASSERT_NE(javaVM(), nullptr);
    LogCapture log;
    JNIEnv* env = envOf(javaVM());
    EXPECT_EQ(JniHost::findAppClass(env, "com/norvelle/zephlume/NoSuchPlayer"), nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    // A null class, as the failed lookup returns, must be accepted; calls then report failure.
    JniHost host(javaVM(), nullptr);
    EXPECT_FALSE(host.call("ShowADOnPlay", {}));
    EXPECT_TRUE(log.containsError("NoSuchPlayer is missing"));
}

TEST(JniHostClasses, TheActivitysClassLoaderFindsTheAppsClasses) {
    ASSERT_NE(javaVM(), nullptr);
    JNIEnv* env = envOf(javaVM());
    jclass activityClass = env->FindClass(kTestActivity);
    // AllocObject creates the object without running a constructor, which is enough here because
    // only its class loader is needed. On Android, FindClass on a natively attached thread does
    // not see the app's classes, so the lookup has to go through the activity.
    jobject activity = env->AllocObject(activityClass);
    jclass player = JniHost::findAppClass(env, kPlayerClass, activity);
    EXPECT_NE(player, nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
}

}  // namespace
