package com.norvelle.zephlume.test;

import android.app.Activity;
import com.norvelle.zephlume.ZephlumePlayer;

/** A host activity for the bridge test: answers the game by calling back into it. */
public class TestHostActivity extends Activity {
    public static int adverts;
    public static String lastEmailQuery = "";

    public static void install() {
        TestHostActivity activity = new TestHostActivity();
        activity.getResources().getConfiguration().navigationHidden = 2;  // a slid-in game pad
        ZephlumePlayer.currentActivity = activity;
    }

    public static void uninstall() {
        ZephlumePlayer.currentActivity = null;
    }

    public void ShowADOnPlay() {
        adverts++;
    }

    // The reward comes back at once, on the calling thread.
    public void ShowVideo(String objectName, String method, String value) {
        ZephlumePlayer.sendMessage(objectName, method, value);
    }

    // The answer comes from another thread, as a device's advert or web callbacks do.
    public void SetEmail(String objectName, String method, String value) throws InterruptedException {
        lastEmailQuery = objectName + "/" + method + "/" + value;
        Thread answer = new Thread(() -> ZephlumePlayer.sendMessage(objectName, method, "4001234567"));
        answer.start();
        answer.join();
    }

    public void Policy() {
        throw new IllegalStateException("no policy page in the test host");
    }
}
