// A preloaded library that counts the calls that change files and, at call number N, kills
// the process or fails the call. Crash tests raise N until the operation completes and check
// after each run that what is on disk is still whole.
//
//   ORVANE_FAULT_AT      the number of the call to fault (counting from 1); unset: only count
//   ORVANE_FAULT_ACTION  "kill" (SIGKILL, the default) or "fail"
//   ORVANE_FAULT_ERRNO   the errno of a failed call (default EIO)
//   ORVANE_FAULT_COUNT   how many calls in a row fail from call N on (default 1), so that a
//                        test can also fail what the program does to recover
//   ORVANE_FAULT_LOG     a file that gets one line per counted call, "<n> <call> <path>…",
//                        and "fault <n>" when the fault happens. A sync names the file of its
//                        descriptor, so the log shows whether a file was synced before its
//                        rename, which a kill cannot show.
//
// Calls are counted across threads. Only the file-changing calls are counted: an open that
// may write or create, writes, renames, removals, folder creation, syncs, truncation, links.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// The fortified forms that glibc's headers call when the flags are not known when compiling.
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int dir, const char* path, int flags);
int __openat64_2(int dir, const char* path, int flags);

static long counter;
static long fault_at = -1;
static long fault_count = 1;
static int fail_instead_of_kill;
static int fault_errno = EIO;
static int log_fd = -1;

__attribute__((constructor)) static void configure(void) {
    const char* at = getenv("ORVANE_FAULT_AT");
    if (at && *at) fault_at = strtol(at, NULL, 10);
    const char* action = getenv("ORVANE_FAULT_ACTION");
    fail_instead_of_kill = action && strcmp(action, "fail") == 0;
    const char* in_a_row = getenv("ORVANE_FAULT_COUNT");
    if (in_a_row && *in_a_row) fault_count = strtol(in_a_row, NULL, 10);
    const char* code = getenv("ORVANE_FAULT_ERRNO");
    if (code && *code) fault_errno = (int)strtol(code, NULL, 10);
    const char* log = getenv("ORVANE_FAULT_LOG");
    if (log && *log)
        log_fd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                              0600);
}

static void log_line(const char* text) {
    if (log_fd < 0) return;
    size_t length = strlen(text);
    while (length > 0) {
        const long written = syscall(SYS_write, log_fd, text, length);
        if (written <= 0) return;
        text += written;
        length -= (size_t)written;
    }
}

static void fd_path(int fd, char* out, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, out, size - 1);
    out[length > 0 ? length : 0] = '\0';
}

/// Counts one call; returns nonzero when this call is to fail (errno set), and never returns
/// when the process is to die.
static int count(const char* call, const char* first, const char* second) {
    const long number = __atomic_add_fetch(&counter, 1, __ATOMIC_SEQ_CST);
    char line[8192];
    snprintf(line, sizeof line, "%ld %s %s %s\n", number, call, first ? first : "-",
             second ? second : "-");
    log_line(line);
    if (number < fault_at || number >= fault_at + fault_count) return 0;
    snprintf(line, sizeof line, "fault %ld\n", number);
    log_line(line);
    if (!fail_instead_of_kill) kill(getpid(), SIGKILL);
    errno = fault_errno;
    return 1;
}

static int count_fd(const char* call, int fd) {
    char path[4096];
    fd_path(fd, path, sizeof path);
    return count(call, path, NULL);
}

static int changes_files(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static mode_t mode_argument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    if (changes_files(flags) && count("open", path, NULL)) return -1;
    return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    if (changes_files(flags) && count("open", path, NULL)) return -1;
    return REAL(open64)(path, flags, mode);
}

int __open_2(const char* path, int flags) {
    if (changes_files(flags) && count("open", path, NULL)) return -1;
    return REAL(__open_2)(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (changes_files(flags) && count("open", path, NULL)) return -1;
    return REAL(__open64_2)(path, flags);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    if (changes_files(flags) && count("openat", path, NULL)) return -1;
    return REAL(openat)(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    if (changes_files(flags) && count("openat", path, NULL)) return -1;
    return REAL(openat64)(dir, path, flags, mode);
}

int __openat_2(int dir, const char* path, int flags) {
    if (changes_files(flags) && count("openat", path, NULL)) return -1;
    return REAL(__openat_2)(dir, path, flags);
}

int __openat64_2(int dir, const char* path, int flags) {
    if (changes_files(flags) && count("openat", path, NULL)) return -1;
    return REAL(__openat64_2)(dir, path, flags);
}

int creat(const char* path, mode_t mode) {
    if (count("creat", path, NULL)) return -1;
    return REAL(creat)(path, mode);
}

int creat64(const char* path, mode_t mode) {
    if (count("creat", path, NULL)) return -1;
    return REAL(creat64)(path, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    if (count_fd("write", fd)) return -1;
    return REAL(write)(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    if (count_fd("pwrite", fd)) return -1;
    return REAL(pwrite)(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    if (count_fd("pwrite", fd)) return -1;
    return REAL(pwrite64)(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count_of_parts) {
    if (count_fd("writev", fd)) return -1;
    return REAL(writev)(fd, parts, count_of_parts);
}

int rename(const char* from, const char* to) {
    if (count("rename", from, to)) return -1;
    return REAL(rename)(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    if (count("rename", from, to)) return -1;
    return REAL(renameat)(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    if (count("rename", from, to)) return -1;
    return REAL(renameat2)(from_dir, from, to_dir, to, flags);
}

int unlink(const char* path) {
    if (count("unlink", path, NULL)) return -1;
    return REAL(unlink)(path);
}

int unlinkat(int dir, const char* path, int flags) {
    if (count("unlink", path, NULL)) return -1;
    return REAL(unlinkat)(dir, path, flags);
}

int rmdir(const char* path) {
    if (count("rmdir", path, NULL)) return -1;
    return REAL(rmdir)(path);
}

int mkdir(const char* path, mode_t mode) {
    if (count("mkdir", path, NULL)) return -1;
    return REAL(mkdir)(path, mode);
}

int mkdirat(int dir, const char* path, mode_t mode) {
    if (count("mkdir", path, NULL)) return -1;
    return REAL(mkdirat)(dir, path, mode);
}

int fsync(int fd) {
    if (count_fd("fsync", fd)) return -1;
    return REAL(fsync)(fd);
}

int fdatasync(int fd) {
    if (count_fd("fdatasync", fd)) return -1;
    return REAL(fdatasync)(fd);
}

int ftruncate(int fd, off_t length) {
    if (count_fd("ftruncate", fd)) return -1;
    return REAL(ftruncate)(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    if (count_fd("ftruncate", fd)) return -1;
    return REAL(ftruncate64)(fd, length);
}

int link(const char* from, const char* to) {
    if (count("link", from, to)) return -1;
    return REAL(link)(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    if (count("link", from, to)) return -1;
    return REAL(linkat)(from_dir, from, to_dir, to, flags);
}

int symlink(const char* target, const char* path) {
    if (count("symlink", target, path)) return -1;
    return REAL(symlink)(target, path);
}

int symlinkat(const char* target, int dir, const char* path) {
    if (count("symlink", target, path)) return -1;
    return REAL(symlinkat)(target, dir, path);
}
