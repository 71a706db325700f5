import java.io.File;
import java.io.FileWriter;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import java.util.TreeMap;

/**
 * A stand-in for the game: reports its arguments, folder, environment and open descriptors,
 * prints plain lines and XML log events, writes a Quick Play log, then exits, hangs or crashes.
 *
 * What it does comes from the argument "--standin" (or the variable STANDIN_MODE): "exit"
 * (default), "hang", "crash" (exit code 3) or "abort" (ends by a signal).
 * "--quickPlayPath PATH" together with "--quickPlaySingleplayer WORLD" or
 * "--quickPlayMultiplayer ADDRESS" writes a Quick Play log entry at PATH.
 * "--lines N" prints N lines of game chatter after "ready", as a busy game does.
 * "--play-world NAME" then opens the world NAME as the player would: it makes the world's
 * folder and, given "--quickPlayPath PATH", writes its Quick Play log entry.
 * A hanging game quits as the player would (exit code 0) once a file named "standin-quit"
 * appears in its working folder.
 */
public final class StandInGame {
    public static void main(String[] args) throws Exception {
        String mode = System.getenv().getOrDefault("STANDIN_MODE", "exit");
        String quickPlayPath = null;
        String world = null;
        String server = null;
        long lines = 0;
        String played = null;
        for (int i = 0; i < args.length; i++) {
            System.out.println("arg[" + i + "]=" + args[i]);
            if (i + 1 < args.length) {
                switch (args[i]) {
                    case "--standin" -> mode = args[i + 1];
                    case "--quickPlayPath" -> quickPlayPath = args[i + 1];
                    case "--quickPlaySingleplayer" -> world = args[i + 1];
                    case "--quickPlayMultiplayer" -> server = args[i + 1];
                    case "--lines" -> lines = Long.parseLong(args[i + 1]);
                    case "--play-world" -> played = args[i + 1];
                    default -> { }
                }
            }
        }
        System.out.println("cwd=" + new File("").getAbsolutePath());
        Map<String, String> environment = new TreeMap<>(System.getenv());
        environment.forEach((key, value) -> System.out.println("env:" + key + "=" + value));
        File[] fds = new File("/proc/self/fd").listFiles();
        System.out.println("fds=" + (fds == null ? -1 : fds.length));
        for (File fd : fds == null ? new File[0] : fds) {
            try {
                System.out.println("fd:" + fd.getName() + "=" + Files.readSymbolicLink(fd.toPath()));
            } catch (IOException gone) {
                // the listing's own descriptor is closed by now
            }
        }
        System.err.println("plain error line");
        long now = System.currentTimeMillis();
        System.out.println("<log4j:Event logger=\"net.minecraft.client.Minecraft\" timestamp=\""
                + now + "\" level=\"INFO\" thread=\"Render thread\">");
        System.out.println("  <log4j:Message><![CDATA[Setting user: Steve]]></log4j:Message>");
        System.out.println("</log4j:Event>");
        if (quickPlayPath != null && (world != null || server != null)) {
            writeQuickPlay(quickPlayPath, world, server);
        }
        System.out.println("ready");
        printChatter(lines);
        if (played != null) playWorld(played, quickPlayPath);
        System.out.flush();
        switch (mode) {
            case "hang" -> {
                while (!Files.exists(Path.of("standin-quit"))) Thread.sleep(100);
                System.out.println("Stopping!");
                System.exit(0);
            }
            case "crash" -> System.exit(3);
            case "abort" -> Runtime.getRuntime().halt(134);
            default -> System.exit(0);
        }
    }

    private static void printChatter(long lines) {
        java.io.PrintStream out = new java.io.PrintStream(
                new java.io.BufferedOutputStream(new java.io.FileOutputStream(java.io.FileDescriptor.out), 1 << 16),
                false);
        for (long i = 0; i < lines; i++) {
            out.println("[12:00:01] [Render thread/INFO]: Loaded chunk " + i
                    + " of the world in 3 ms, 17 entities ticking, memory 812/2048 MB");
        }
        out.flush();
    }

    private static void playWorld(String world, String quickPlayPath) throws IOException {
        Path level = Path.of("saves", world, "level.dat");
        Files.createDirectories(level.getParent());
        Files.writeString(level, "level");
        System.out.println("Opened world " + world);
        if (quickPlayPath != null) writeQuickPlay(quickPlayPath, world, null);
    }

    private static void writeQuickPlay(String path, String world, String server)
            throws IOException {
        Path file = Path.of(path);
        if (file.getParent() != null) Files.createDirectories(file.getParent());
        String type = world != null ? "singleplayer" : "multiplayer";
        String id = world != null ? world : server;
        try (FileWriter out = new FileWriter(file.toFile())) {
            out.write("[{\"id\":\"" + id + "\",\"name\":\"Played " + id + "\",\"type\":\"" + type
                    + "\",\"gamemode\":\"survival\",\"lastPlayedTime\":\"2024-05-01T12:00:00Z\"}]");
        }
    }
}
