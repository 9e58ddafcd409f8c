package android.app;

import android.content.res.Resources;

/** A stand-in for Android's activity class, so that the host bridge can be tested on a desktop JVM. */
public class Activity {
    private final Resources resources = new Resources();

    public ClassLoader getClassLoader() {
        return getClass().getClassLoader();
    }

    public Resources getResources() {
        return resources;
    }
}
