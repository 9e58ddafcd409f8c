package android.content.res;

/** A stand-in for Android's configuration: the fields the game reads. */
public class Configuration {
    public int navigationHidden;
}
