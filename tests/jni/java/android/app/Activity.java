package android.app;

/** A stand-in for Android's activity class, so that the host bridge can be tested on a desktop JVM. */
public class Activity {
    public ClassLoader getClassLoader() {
        return getClass().getClassLoader();
    }
}
