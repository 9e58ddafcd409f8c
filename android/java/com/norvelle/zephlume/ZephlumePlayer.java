package com.norvelle.zephlume;

import android.app.Activity;

/**
 * The game's player class on Android. The host activity stores itself in
 * {@link #currentActivity} when it is created; the game calls the activity's methods by
 * name through JNI (engine/jni_host.cpp), and the activity answers by calling
 * {@link #sendMessage}, which delivers the named message with one string to the game
 * object of that name on the game's next frame. sendMessage may be called from any thread.
 */
public final class ZephlumePlayer {
    public static Activity currentActivity;

    private ZephlumePlayer() {}

    public static native void sendMessage(String objectName, String methodName, String value);
}
