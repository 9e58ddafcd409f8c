package android.content.res;

/** A stand-in for Android's resources: one configuration object. */
public class Resources {
    private final Configuration configuration = new Configuration();

    public Configuration getConfiguration() {
        return configuration;
    }
}
