package com.norvelle.zephlume;

import android.app.AlertDialog;
import android.content.Intent;
import android.net.Uri;
import android.os.Bundle;
import android.util.Log;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL's activity, which starts the native game (libmain.so), and the
 * host the game calls by method name through JNI (engine/jni_host.cpp). This build has no
 * advert network: the advert calls are logged, a rewarded video is a dialog that grants the
 * reward when the player watches it ("Watch") and nothing when they close it, and the
 * compliance queries answer with the values below. A store build replaces these bodies with
 * its advert SDK's calls; the names and arguments stay.
 *
 * Answers go back through {@link ZephlumePlayer#sendMessage}, from any thread.
 */
public class ZephlumeActivity extends SDLActivity {
    private static final String TAG = "Zephlume";
    // The compliance queries' answers: "-1" hides the label or button, anything else shows it.
    private static final String EMAIL_NUMBER = "-1";
    private static final String MORE_GAMES = "-1";
    private static final String POLICY = "-1";
    private static final String MORE_GAMES_ADDRESS = "https://zephlume.example.org/games";
    private static final String POLICY_ADDRESS = "https://zephlume.example.org/policy";

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        ZephlumePlayer.currentActivity = this;
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onDestroy() {
        if (ZephlumePlayer.currentActivity == this) ZephlumePlayer.currentActivity = null;
        super.onDestroy();
    }

    // SDL2 is a shared library of its own; the other libraries are linked into libmain.so.
    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "main"};
    }

    // ---- adverts (no answer) ----
    private void advert(String which) { Log.i(TAG, "advert " + which); }

    public void ShowADOnPlay() { advert("ShowADOnPlay"); }
    public void ShowADOnAnyWhere() { advert("ShowADOnAnyWhere"); }
    public void ShowADOnStart() { advert("ShowADOnStart"); }
    public void ShowADOnSetting() { advert("ShowADOnSetting"); }
    public void ShowADOnFinish() { advert("ShowADOnFinish"); }
    public void ShowADOnPause() { advert("ShowADOnPause"); }
    public void ShowADOnBack() { advert("ShowADOnBack"); }
    public void ShowTestNative() { advert("ShowTestNative"); }
    public void ShowTestChaPing() { advert("ShowTestChaPing"); }
    public void ShowTestTable() { advert("ShowTestTable"); }
    public void ShowOPPO() { advert("ShowOPPO"); }
    public void ShowVIVO() { advert("ShowVIVO"); }
    public void ShowOV() { advert("ShowOV"); }
    public void Show233() { advert("Show233"); }
    public void ShowSanXing() { advert("ShowSanXing"); }

    public void OrvexExit() { runOnUiThread(this::finish); }

    // ---- the rewarded video: the reward only when watched to the end ----
    public void ShowVideo(final String objectName, final String method, final String value) {
        runOnUiThread(() -> new AlertDialog.Builder(this)
                .setMessage("Watch a short video for your reward?")
                .setPositiveButton("Watch", (d, w) -> ZephlumePlayer.sendMessage(objectName, method, value))
                .setNegativeButton("Close", null)
                .show());
    }

    // ---- compliance queries: each answers its object once ----
    public void SetEmail(String objectName, String method, String value) {
        ZephlumePlayer.sendMessage(objectName, method, EMAIL_NUMBER);
    }
    public void SetMoreGame(String objectName, String method, String value) {
        ZephlumePlayer.sendMessage(objectName, method, MORE_GAMES);
    }
    public void SetPolicy(String objectName, String method, String value) {
        ZephlumePlayer.sendMessage(objectName, method, POLICY);
    }

    public void MoreGame() { open(MORE_GAMES_ADDRESS); }
    public void Policy() { open(POLICY_ADDRESS); }

    // Nothing of the account is kept outside the game's own settings file.
    public void CleanPackageData() { Log.i(TAG, "CleanPackageData: no account data to delete"); }

    private void open(String address) {
        try {
            startActivity(new Intent(Intent.ACTION_VIEW, Uri.parse(address)));
        } catch (RuntimeException e) {
            Log.w(TAG, "cannot open " + address, e);
        }
    }
}
