// A preloaded library that counts the calls that change files and, at call number N, kills
// the process, fails the call or cuts the power. Crash tests raise N until the operation
// completes and check after each run that what is on disk is still whole.
//
//   ORVANE_FAULT_AT      the number of the call to fault (counting from 1); unset: only count
//   ORVANE_FAULT_ACTION  "kill" (SIGKILL, the default), "fail", "power", or "fail-then-power":
//                        fail the call, and cut the power when the program ends, so that a
//                        test sees whether what it did after the failure was made to last
//   ORVANE_FAULT_POWER_AT  for "fail-then-power": cut the power at this call instead
//   ORVANE_FAULT_ROOT    for a power cut: the folder that holds everything the program changes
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
//
// A power cut is a kill that also loses what the program had not made durable, as a disk may
// after the power goes: every change of a folder's entries (a new file, folder or link, a
// removal, a rename into it) that no later fsync of that folder covered is undone, newest
// first, and every file whose data was written after its last fdatasync or fsync loses its
// content (it is left empty, under every name it has). To undo removals, the library keeps a
// hard link of each file it sees removed or replaced in ".fault-grave" inside the root. With
// "power" the counted calls run one at a time, so the cut sees no call half done.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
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
static int power_cut;
static int power_cut_at_exit;
static long power_at = -1;
static const char* power_root;
static int fault_errno = EIO;
static int log_fd = -1;

__attribute__((constructor)) static void configure(void) {
    const char* at = getenv("ORVANE_FAULT_AT");
    if (at && *at) fault_at = strtol(at, NULL, 10);
    const char* action = getenv("ORVANE_FAULT_ACTION");
    power_cut_at_exit = action && strcmp(action, "fail-then-power") == 0;
    fail_instead_of_kill = power_cut_at_exit || (action && strcmp(action, "fail") == 0);
    power_cut = power_cut_at_exit || (action && strcmp(action, "power") == 0);
    power_root = getenv("ORVANE_FAULT_ROOT");
    if (power_cut && (!power_root || !*power_root)) power_cut = 0;
    power_cut_at_exit = power_cut_at_exit && power_cut;
    const char* cut = getenv("ORVANE_FAULT_POWER_AT");
    if (power_cut_at_exit && cut && *cut) power_at = strtol(cut, NULL, 10);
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

// ---- The power-cut model ----

enum change_kind { added_file, added_folder, removed_file, removed_folder, renamed };

struct change {
    long number;
    enum change_kind kind;
    char* path;   // the entry added or removed; for a rename, where it went
    char* from;   // for a rename, where it was
    char* grave;  // the kept link of a removed or replaced file, or NULL
    char* folder; // the folder whose entries changed (for a rename, the one it went into)
    int gone;     // the entry it added or moved was removed or replaced later
    dev_t device; // the entry it added or moved in, as it was then
    ino_t inode;
};

struct folder_sync {
    long number;
    char* folder;
};

struct inode {
    dev_t device;
    ino_t number;
};

static pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
static struct change* changes;
static size_t change_count, change_room;
static struct folder_sync* syncs;
static size_t sync_count, sync_room;
static struct inode* dirty;
static size_t dirty_count, dirty_room;
static long graves;

#define APPEND(array, count, room, value)                                                          \
    do {                                                                                           \
        if (count == room) {                                                                       \
            room = room ? room * 2 : 64;                                                           \
            array = realloc(array, room * sizeof *array);                                          \
        }                                                                                          \
        array[count++] = value;                                                                    \
    } while (0)

static void enter(void) {
    if (power_cut) pthread_mutex_lock(&gate);
}

static void leave(void) {
    if (power_cut) pthread_mutex_unlock(&gate);
}

/// The absolute form of `path` as seen from the folder `dir`.
static void absolute(int dir, const char* path, char* out, size_t size) {
    if (path[0] == '/') {
        snprintf(out, size, "%s", path);
        return;
    }
    char base[PATH_MAX];
    if (dir == AT_FDCWD) {
        if (!getcwd(base, sizeof base)) base[0] = '\0';
    } else {
        fd_path(dir, base, sizeof base);
    }
    snprintf(out, size, "%s/%s", base, path);
}

/// The canonical path of the folder that holds `path`; empty when it does not exist.
static void folder_of(const char* path, char* out) {
    char parent[PATH_MAX];
    snprintf(parent, sizeof parent, "%s", path);
    char* slash = strrchr(parent, '/');
    if (!slash) {
        out[0] = '\0';
        return;
    }
    if (slash == parent)
        slash[1] = '\0';
    else
        *slash = '\0';
    if (!realpath(parent, out)) out[0] = '\0';
}

static int entry_type(const char* path) {
    struct stat status;
    if (lstat(path, &status) != 0) return 0;
    return S_ISDIR(status.st_mode) ? 'd' : 'f';
}

/// Keeps a hard link of the file at `path` that is about to be removed or replaced. The name
/// holds the process id: a run that was not cut leaves its graves behind, and the next run on
/// the same root must not take them for its own.
static char* bury(const char* path) {
    char grave[PATH_MAX];
    snprintf(grave, sizeof grave, "%s/.fault-grave", power_root);
    syscall(SYS_mkdirat, AT_FDCWD, grave, 0700);
    snprintf(grave, sizeof grave, "%s/.fault-grave/%d-%ld", power_root, (int)getpid(), ++graves);
    if (syscall(SYS_linkat, AT_FDCWD, path, AT_FDCWD, grave, 0) != 0) return NULL;
    return strdup(grave);
}

static void unbury(char* grave) {
    if (grave) syscall(SYS_unlinkat, AT_FDCWD, grave, 0);
    free(grave);
}

static void record(enum change_kind kind, const char* path, const char* from, char* grave) {
    char folder[PATH_MAX];
    folder_of(path, folder);
    struct stat status = {0};
    lstat(path, &status);
    const struct change item = {.number = counter,
                                .kind = kind,
                                .path = strdup(path),
                                .from = from ? strdup(from) : NULL,
                                .grave = grave,
                                .folder = strdup(folder),
                                .device = status.st_dev,
                                .inode = status.st_ino};
    APPEND(changes, change_count, change_room, item);
}

/// Whether the entry at the change's path is still the one it added: a later change may have
/// put another there after it was removed or replaced.
static int still_there(const struct change* item) {
    struct stat status;
    return lstat(item->path, &status) == 0 && status.st_dev == item->device &&
           status.st_ino == item->inode;
}

/// The path below the folder `from`, or the entry `from` itself when `exact`, moved to `to`.
static char* moved(char* path, const char* from, const char* to, int exact) {
    const size_t length = strlen(from);
    if (!path || strncmp(path, from, length) != 0) return path;
    if (path[length] != '/' && !(exact && path[length] == '\0')) return path;
    char* result = malloc(strlen(to) + strlen(path + length) + 1);
    strcpy(result, to);
    strcat(result, path + length);
    free(path);
    return result;
}

static int adds_entry(const struct change* item) {
    return item->kind == added_file || item->kind == added_folder || item->kind == renamed;
}

/// Rewrites the first `upto` changes, and every sync, for the move of the entry at `from` to
/// `to`: what lies below it moved with it, and so did the entry a change put at `from`. A
/// folder that moves takes its entries along: the changes made in it, and the syncs of it, now
/// name it at `to`, so that only a sync under its new name covers them and a folder made later
/// at `from` covers none.
static void repath(const char* from, const char* to, size_t upto, int with_syncs) {
    for (size_t i = 0; i < upto; ++i) {
        struct change* item = &changes[i];
        item->path = moved(item->path, from, to, adds_entry(item) && !item->gone);
        item->from = moved(item->from, from, to, 0);
        item->folder = moved(item->folder, from, to, 1);
    }
    for (size_t i = 0; with_syncs && i < sync_count; ++i)
        syncs[i].folder = moved(syncs[i].folder, from, to, 1);
}

/// The entry at `path` is removed or replaced: no earlier change put what is there now.
static void bury_records(const char* path) {
    for (size_t i = 0; i < change_count; ++i) {
        if (adds_entry(&changes[i]) && strcmp(changes[i].path, path) == 0) changes[i].gone = 1;
    }
}

static int same_inode(const struct inode* item, const struct stat* status) {
    return item->device == status->st_dev && item->number == status->st_ino;
}

/// Notes that the data of the file open as `fd` changed.
static void written(int fd) {
    struct stat status;
    if (!power_cut || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
    for (size_t i = 0; i < dirty_count; ++i)
        if (same_inode(&dirty[i], &status)) return;
    const struct inode item = {status.st_dev, status.st_ino};
    APPEND(dirty, dirty_count, dirty_room, item);
}

/// Notes a completed fsync or fdatasync: a file's data, or a folder's entries, are durable.
static void synced(int fd) {
    struct stat status;
    if (!power_cut || fstat(fd, &status) != 0) return;
    if (S_ISDIR(status.st_mode)) {
        char folder[PATH_MAX];
        fd_path(fd, folder, sizeof folder);
        const struct folder_sync item = {.number = counter, .folder = strdup(folder)};
        APPEND(syncs, sync_count, sync_room, item);
        return;
    }
    for (size_t i = 0; i < dirty_count; ++i) {
        if (same_inode(&dirty[i], &status)) dirty[i] = dirty[--dirty_count];
    }
}

static int durable(const struct change* item) {
    for (size_t i = 0; i < sync_count; ++i) {
        if (syncs[i].number > item->number && strcmp(syncs[i].folder, item->folder) == 0) return 1;
    }
    return 0;
}

static int remove_one(const char* path, const struct stat* status, int type, struct FTW* where) {
    (void)status;
    (void)where;
    syscall(SYS_unlinkat, AT_FDCWD, path, type == FTW_DP ? AT_REMOVEDIR : 0);
    return 0;
}

static void remove_tree(const char* path) {
    if (entry_type(path) == 'd')
        nftw(path, remove_one, 16, FTW_DEPTH | FTW_PHYS);
    else
        syscall(SYS_unlinkat, AT_FDCWD, path, 0);
}

static int has_folder(const char* path) {
    char folder[PATH_MAX];
    folder_of(path, folder);
    return folder[0] != '\0';
}

static void undo(struct change* item) {
    switch (item->kind) {
    case added_file:
    case added_folder:
        if (still_there(item)) remove_tree(item->path);
        break;
    case removed_file:
        if (item->grave && has_folder(item->path))
            syscall(SYS_renameat2, AT_FDCWD, item->grave, AT_FDCWD, item->path, RENAME_NOREPLACE);
        break;
    case removed_folder:
        if (has_folder(item->path)) syscall(SYS_mkdirat, AT_FDCWD, item->path, 0755);
        break;
    case renamed:
        // A later move that lasted may have taken the entry back to where it came from.
        if (strcmp(item->path, item->from) != 0 && entry_type(item->path)) {
            if (has_folder(item->from) && !entry_type(item->from))
                syscall(SYS_renameat2, AT_FDCWD, item->path, AT_FDCWD, item->from, 0);
            else
                remove_tree(item->path);
        }
        repath(item->path, item->from, (size_t)(item - changes), 0);
        if (item->grave)
            syscall(SYS_renameat2, AT_FDCWD, item->grave, AT_FDCWD, item->path, RENAME_NOREPLACE);
        break;
    }
}

static int empty_if_dirty(const char* path, const struct stat* status, int type,
                          struct FTW* where) {
    (void)where;
    if (type != FTW_F || !S_ISREG(status->st_mode)) return 0;
    for (size_t i = 0; i < dirty_count; ++i) {
        if (same_inode(&dirty[i], status)) {
            syscall(SYS_truncate, path, 0);
            break;
        }
    }
    return 0;
}

/// Leaves on disk what a power cut at this moment would: see the header.
static void cut_power(void) {
    char* lost = calloc(change_count + 1, 1);
    for (size_t i = 0; i < change_count; ++i) lost[i] = !durable(&changes[i]);
    for (size_t i = change_count; i-- > 0;) {
        if (lost[i]) undo(&changes[i]);
    }
    free(lost);
    nftw(power_root, empty_if_dirty, 16, FTW_PHYS);
    char grave[PATH_MAX];
    snprintf(grave, sizeof grave, "%s/.fault-grave", power_root);
    remove_tree(grave);
}

/// With "fail-then-power", the power goes as the program ends: the gate stays shut, so that no
/// thread changes a file after the cut.
__attribute__((destructor)) static void cut_power_at_exit(void) {
    if (!power_cut_at_exit) return;
    pthread_mutex_lock(&gate);
    log_line("power\n");
    cut_power();
}

/// Counts one call; returns nonzero when this call is to fail (errno set), and never returns
/// when the process is to die.
static int count(const char* call, const char* first, const char* second) {
    const long number = __atomic_add_fetch(&counter, 1, __ATOMIC_SEQ_CST);
    char line[8192];
    snprintf(line, sizeof line, "%ld %s %s %s\n", number, call, first ? first : "-",
             second ? second : "-");
    log_line(line);
    if (number == power_at) {
        log_line("power\n");
        cut_power();
        kill(getpid(), SIGKILL);
    }
    if (number < fault_at || number >= fault_at + fault_count) return 0;
    snprintf(line, sizeof line, "fault %ld\n", number);
    log_line(line);
    if (power_cut && !power_cut_at_exit) cut_power();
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

// Each wrapper counts its call, and with "power" notes what it changed.

/// What an open is about to do to the entry at `path`.
struct opening {
    char path[PATH_MAX];
    int existed;
};

static struct opening before_open(int dir, const char* path) {
    struct opening state = {.existed = 1};
    if (!power_cut) return state;
    absolute(dir, path, state.path, sizeof state.path);
    state.existed = entry_type(state.path) != 0;
    return state;
}

static int after_open(const struct opening* state, int flags, int fd) {
    if (fd < 0 || !power_cut) return fd;
    if (!state->existed && (flags & O_CREAT))
        record(added_file, state->path, NULL, NULL);
    else if (flags & O_TRUNC)
        written(fd);
    return fd;
}

#define OPEN_BODY(call, dir, real_call)                                                            \
    if (!changes_files(flags)) return real_call;                                                   \
    enter();                                                                                       \
    if (count(call, path, NULL)) {                                                                 \
        leave();                                                                                   \
        return -1;                                                                                 \
    }                                                                                              \
    const struct opening state = before_open(dir, path);                                           \
    const int fd = after_open(&state, flags, real_call);                                           \
    leave();                                                                                       \
    return fd;

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    OPEN_BODY("open", AT_FDCWD, REAL(open)(path, flags, mode))
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    OPEN_BODY("open", AT_FDCWD, REAL(open64)(path, flags, mode))
}

int __open_2(const char* path, int flags) {
    OPEN_BODY("open", AT_FDCWD, REAL(__open_2)(path, flags))
}

int __open64_2(const char* path, int flags) {
    OPEN_BODY("open", AT_FDCWD, REAL(__open64_2)(path, flags))
}

int openat(int dir, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    OPEN_BODY("openat", dir, REAL(openat)(dir, path, flags, mode))
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    OPEN_BODY("openat", dir, REAL(openat64)(dir, path, flags, mode))
}

int __openat_2(int dir, const char* path, int flags) {
    OPEN_BODY("openat", dir, REAL(__openat_2)(dir, path, flags))
}

int __openat64_2(int dir, const char* path, int flags) {
    OPEN_BODY("openat", dir, REAL(__openat64_2)(dir, path, flags))
}

int creat(const char* path, mode_t mode) {
    const int flags = O_CREAT | O_WRONLY | O_TRUNC;
    OPEN_BODY("creat", AT_FDCWD, REAL(creat)(path, mode))
}

int creat64(const char* path, mode_t mode) {
    const int flags = O_CREAT | O_WRONLY | O_TRUNC;
    OPEN_BODY("creat", AT_FDCWD, REAL(creat64)(path, mode))
}

/// A call on the file open as `fd`, counted as a file change; `after(fd)` records what a call
/// that succeeded (`result` passing `succeeded`) did.
#define FD_BODY(call, fd, type, real_call, succeeded, after)                                       \
    enter();                                                                                       \
    if (count_fd(call, fd)) {                                                                      \
        leave();                                                                                   \
        return -1;                                                                                 \
    }                                                                                              \
    const type result = real_call;                                                                 \
    if (succeeded) after(fd);                                                                      \
    leave();                                                                                       \
    return result;

/// A call that changes the data of the file open as `fd`.
#define WRITE_BODY(call, fd, type, real_call)                                                      \
    FD_BODY(call, fd, type, real_call, result >= 0, written)

ssize_t write(int fd, const void* data,
              size_t size){WRITE_BODY("write", fd, ssize_t, REAL(write)(fd, data, size))}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset){
    WRITE_BODY("pwrite", fd, ssize_t, REAL(pwrite)(fd, data, size, offset))}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset){
    WRITE_BODY("pwrite", fd, ssize_t, REAL(pwrite64)(fd, data, size, offset))}

ssize_t writev(int fd, const struct iovec* parts, int count_of_parts){
    WRITE_BODY("writev", fd, ssize_t, REAL(writev)(fd, parts, count_of_parts))}

ssize_t sendfile(int out, int in, off_t* offset, size_t size){
    WRITE_BODY("sendfile", out, ssize_t, REAL(sendfile)(out, in, offset, size))}

ssize_t sendfile64(int out, int in, off64_t* offset, size_t size){
    WRITE_BODY("sendfile", out, ssize_t, REAL(sendfile64)(out, in, offset, size))}

ssize_t copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset, size_t size,
                        unsigned int flags) {
    WRITE_BODY("copy_file_range", out, ssize_t,
               REAL(copy_file_range)(in, in_offset, out, out_offset, size, flags))
}

int ftruncate(int fd, off_t length) {
    WRITE_BODY("ftruncate", fd, int, REAL(ftruncate)(fd, length))
}

int ftruncate64(int fd, off64_t length) {
    WRITE_BODY("ftruncate", fd, int, REAL(ftruncate64)(fd, length))
}

#define SYNC_BODY(call, fd, real_call) FD_BODY(call, fd, int, real_call, result == 0, synced)

int fsync(int fd) {
    SYNC_BODY("fsync", fd, REAL(fsync)(fd))
}

int fdatasync(int fd) {
    SYNC_BODY("fdatasync", fd, REAL(fdatasync)(fd))
}

/// A removal of the entry `path` (seen from `dir`) that the real call makes.
#define REMOVE_BODY(call, dir, path, real_call)                                                    \
    enter();                                                                                       \
    if (count(call, path, NULL)) {                                                                 \
        leave();                                                                                   \
        return -1;                                                                                 \
    }                                                                                              \
    char full[PATH_MAX] = "";                                                                      \
    int type = 0;                                                                                  \
    char* grave = NULL;                                                                            \
    if (power_cut) {                                                                               \
        absolute(dir, path, full, sizeof full);                                                    \
        type = entry_type(full);                                                                   \
        if (type == 'f') grave = bury(full);                                                       \
    }                                                                                              \
    const int result = real_call;                                                                  \
    if (result == 0 && type) bury_records(full);                                                   \
    if (result == 0 && type)                                                                       \
        record(type == 'd' ? removed_folder : removed_file, full, NULL, grave);                    \
    else                                                                                           \
        unbury(grave);                                                                             \
    leave();                                                                                       \
    return result;

int unlink(const char* path) {
    REMOVE_BODY("unlink", AT_FDCWD, path, REAL(unlink)(path))
}

int unlinkat(int dir, const char* path, int flags) {
    REMOVE_BODY("unlink", dir, path, REAL(unlinkat)(dir, path, flags))
}

int rmdir(const char* path) {
    REMOVE_BODY("rmdir", AT_FDCWD, path, REAL(rmdir)(path))
}

// glibc's remove calls unlink and rmdir inside the library, where no wrapper sees them.
int remove(const char* path) {
    REMOVE_BODY("unlink", AT_FDCWD, path, REAL(remove)(path))
}

/// A call that adds the entry `path` (seen from `dir`) of the given kind.
#define ADD_BODY(call, first, second, dir, path, kind, real_call)                                  \
    enter();                                                                                       \
    if (count(call, first, second)) {                                                              \
        leave();                                                                                   \
        return -1;                                                                                 \
    }                                                                                              \
    const int result = real_call;                                                                  \
    if (result == 0 && power_cut) {                                                                \
        char full[PATH_MAX];                                                                       \
        absolute(dir, path, full, sizeof full);                                                    \
        record(kind, full, NULL, NULL);                                                            \
    }                                                                                              \
    leave();                                                                                       \
    return result;

int mkdir(const char* path, mode_t mode) {
    ADD_BODY("mkdir", path, NULL, AT_FDCWD, path, added_folder, REAL(mkdir)(path, mode))
}

int mkdirat(int dir, const char* path, mode_t mode) {
    ADD_BODY("mkdir", path, NULL, dir, path, added_folder, REAL(mkdirat)(dir, path, mode))
}

int link(const char* from, const char* to) {
    ADD_BODY("link", from, to, AT_FDCWD, to, added_file, REAL(link)(from, to))
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    ADD_BODY("link", from, to, to_dir, to, added_file,
             REAL(linkat)(from_dir, from, to_dir, to, flags))
}

int symlink(const char* target, const char* path) {
    ADD_BODY("symlink", target, path, AT_FDCWD, path, added_file, REAL(symlink)(target, path))
}

int symlinkat(const char* target, int dir, const char* path) {
    ADD_BODY("symlink", target, path, dir, path, added_file, REAL(symlinkat)(target, dir, path))
}

#define RENAME_BODY(from_dir, from, to_dir, to, real_call)                                         \
    enter();                                                                                       \
    if (count("rename", from, to)) {                                                               \
        leave();                                                                                   \
        return -1;                                                                                 \
    }                                                                                              \
    char source[PATH_MAX] = "", target[PATH_MAX] = "";                                             \
    char* grave = NULL;                                                                            \
    if (power_cut) {                                                                               \
        absolute(from_dir, from, source, sizeof source);                                           \
        absolute(to_dir, to, target, sizeof target);                                               \
        if (entry_type(target) == 'f') grave = bury(target);                                       \
    }                                                                                              \
    const int result = real_call;                                                                  \
    if (result == 0 && power_cut) {                                                                \
        bury_records(target);                                                                      \
        repath(source, target, change_count, 1);                                                   \
        record(renamed, target, source, grave);                                                    \
    } else {                                                                                       \
        unbury(grave);                                                                             \
    }                                                                                              \
    leave();                                                                                       \
    return result;

int rename(const char* from, const char* to) {
    RENAME_BODY(AT_FDCWD, from, AT_FDCWD, to, REAL(rename)(from, to))
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    RENAME_BODY(from_dir, from, to_dir, to, REAL(renameat)(from_dir, from, to_dir, to))
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    RENAME_BODY(from_dir, from, to_dir, to, REAL(renameat2)(from_dir, from, to_dir, to, flags))
}
