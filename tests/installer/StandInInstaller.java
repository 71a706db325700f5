// A stand-in for an official mod loader installer, run by the real JVM as
// "java -jar installer.jar --installClient <game folder>". It leaves in the game folder the files
// its own jar lists in "standin/outputs.txt", one "<entry> <path>" per line, as a real installer
// leaves a version profile and generated libraries. A line "hang" makes it wait forever and a
// line "fail" makes it exit with status 3. Every run is counted in "installers/standin-runs.txt".

import java.io.BufferedReader;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.jar.JarFile;

public final class StandInInstaller {
    public static void main(String[] args) throws Exception {
        if (args.length != 2 || !args[0].equals("--installClient")) {
            System.err.println("usage: --installClient <game folder>");
            System.exit(2);
        }
        final Path root = Paths.get(args[1]);
        final Path runs = root.resolve("installers/standin-runs.txt");
        Files.createDirectories(runs.getParent());
        Files.writeString(runs, "run\n", StandardCharsets.UTF_8, StandardOpenOption.CREATE,
                StandardOpenOption.APPEND);
        final Path self = Paths.get(
                StandInInstaller.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        try (JarFile jar = new JarFile(self.toFile())) {
            final var plan = jar.getJarEntry("standin/outputs.txt");
            try (BufferedReader lines = new BufferedReader(
                    new InputStreamReader(jar.getInputStream(plan), StandardCharsets.UTF_8))) {
                for (String line = lines.readLine(); line != null; line = lines.readLine()) {
                    if (line.equals("hang")) {
                        Thread.sleep(Long.MAX_VALUE);
                    } else if (line.equals("fail")) {
                        System.err.println("failing as asked");
                        System.exit(3);
                    } else if (!line.isEmpty()) {
                        final String[] parts = line.split(" ", 2);
                        final Path target = root.resolve(parts[1]);
                        Files.createDirectories(target.getParent());
                        try (InputStream in = jar.getInputStream(jar.getJarEntry(parts[0]))) {
                            Files.copy(in, target, StandardCopyOption.REPLACE_EXISTING);
                        }
                        System.out.println("wrote " + parts[1]);
                    }
                }
            }
        }
    }
}
