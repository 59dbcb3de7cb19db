/* Records the file operations that change a folder, for the crash-state tier. Loaded with
 * LD_PRELOAD into the Wine client and the wineserver (both 32-bit): each successful create,
 * truncation, write, flush, rename and delete of a file below $CRASH_RECORD_ROOT becomes one
 * line of $CRASH_RECORD_LOG, written with one write() to a log opened with O_APPEND, so that
 * the lines of all processes stand in the order the operations were done.
 *
 * A line: the operation, the file's inode, its path relative to the root, then per operation
 *   create INO PATH            a new empty file
 *   trunc INO PATH LENGTH      the file cut or extended to LENGTH
 *   write INO PATH OFFSET HEX  the bytes HEX written at OFFSET
 *   fsync INO PATH             the file's data and size flushed
 *   syncdir INO PATH           the folder's names flushed (PATH "." for the root itself)
 *   rename INO PATH NEWPATH    the file's name changed (over NEWPATH's file, if any)
 *   unlink INO PATH            the name removed
 *   chmod INO PATH WRITABLE    the owner's write permission (Wine's read-only mark) set: 1 or 0
 * Paths are percent-escaped (space, %, control bytes) so that fields split on spaces. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static int log_fd = -1;
static char root[PATH_MAX];
static size_t root_length;
static int ready; /* 1: recording; -1: not asked for */

static void *real(const char *name)
{
    return dlsym(RTLD_NEXT, name);
}

static void start(void)
{
    if (ready != 0)
        return;
    const char *log_path = getenv("CRASH_RECORD_LOG");
    const char *root_path = getenv("CRASH_RECORD_ROOT");
    ready = -1;
    if (log_path == NULL || root_path == NULL || realpath(root_path, root) == NULL)
        return;
    root_length = strlen(root);
    int (*open_real)(const char *, int, ...) = (int (*)(const char *, int, ...))real("open");
    log_fd = open_real(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (log_fd < 0)
        return;
    /* Far from the low numbers that programs dup2 over. */
    int high = fcntl(log_fd, F_DUPFD_CLOEXEC, 900);
    if (high >= 0) {
        ((int (*)(int))real("close"))(log_fd);
        log_fd = high;
    }
    ready = 1;
}

/* The path relative to the root, or NULL when the file is not below it. */
static const char *below_root(const char *absolute)
{
    if (strncmp(absolute, root, root_length) != 0 ||
        (absolute[root_length] != '/' && absolute[root_length] != '\0'))
        return NULL;
    return absolute[root_length] == '/' ? absolute + root_length + 1 : absolute + root_length;
}

/* The path's folder made canonical (links followed), its last part kept: the name itself
 * may be gone already (unlink, the old name of a rename). */
static int canonical(int dirfd, const char *path, char *out)
{
    char joined[PATH_MAX * 2];
    if (path[0] == '/') {
        snprintf(joined, sizeof joined, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (getcwd(base, sizeof base) == NULL)
                return -1;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            ssize_t n = readlink(link, base, sizeof base - 1);
            if (n < 0)
                return -1;
            base[n] = '\0';
        }
        snprintf(joined, sizeof joined, "%s/%s", base, path);
    }
    char *slash = strrchr(joined, '/');
    if (slash == NULL)
        return -1;
    *slash = '\0';
    char folder[PATH_MAX];
    if (realpath(joined[0] ? joined : "/", folder) == NULL)
        return -1;
    /* A path longer than the platform's limit is not one the program could have used. */
    return snprintf(out, PATH_MAX, "%.*s/%s", PATH_MAX / 2, folder, slash + 1) < PATH_MAX ? 0 : -1;
}

static int fd_path(int fd, char *out)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, PATH_MAX - 1);
    if (n < 0)
        return -1;
    out[n] = '\0';
    return 0;
}

static char *escape(const char *path, char *out)
{
    char *p = out;
    for (; *path; ++path) {
        unsigned char c = (unsigned char)*path;
        if (c <= ' ' || c == '%' || c >= 0x7f)
            p += sprintf(p, "%%%02X", c);
        else
            *p++ = (char)c;
    }
    *p = '\0';
    return out;
}

/* One line: the head (operation, inode, escaped path, other fields) and the bytes as hex. */
static void emit(const char *op, unsigned long long ino, const char *relative, const char *more,
                 const void *bytes, size_t length)
{
    char escaped[PATH_MAX * 3];
    char head[PATH_MAX * 8];
    int n = snprintf(head, sizeof head, "%s %llu %s%s%s", op, ino, escape(relative, escaped),
                     more[0] ? " " : "", more);
    size_t total = (size_t)n + (bytes ? 1 + 2 * length : 0) + 1;
    char *line = malloc(total);
    if (line == NULL)
        return;
    memcpy(line, head, (size_t)n);
    char *p = line + n;
    if (bytes) {
        static const char digits[] = "0123456789abcdef";
        *p++ = ' ';
        for (size_t i = 0; i < length; ++i) {
            unsigned char c = ((const unsigned char *)bytes)[i];
            *p++ = digits[c >> 4];
            *p++ = digits[c & 15];
        }
    }
    *p++ = '\n';
    ssize_t (*write_real)(int, const void *, size_t) =
        (ssize_t(*)(int, const void *, size_t))real("write");
    write_real(log_fd, line, (size_t)(p - line));
    free(line);
}

/* Logs an operation on an open file, found by its descriptor; a flush of a folder too. */
static void emit_fd(const char *op, int fd, const char *more, const void *bytes, size_t length)
{
    char path[PATH_MAX];
    struct stat st;
    if (fd == log_fd || fd_path(fd, path) != 0 || fstat(fd, &st) != 0)
        return;
    const int folder = S_ISDIR(st.st_mode) && strcmp(op, "fsync") == 0;
    if (!S_ISREG(st.st_mode) && !folder)
        return;
    const char *relative = below_root(path);
    if (relative != NULL)
        emit(folder ? "syncdir" : op, (unsigned long long)st.st_ino,
             relative[0] ? relative : ".", more, bytes, length);
}

/* After an open: a new file, or one truncated by the open. */
static void opened(int fd, int flags, int existed)
{
    int saved = errno;
    start();
    if (ready == 1 && fd >= 0) {
        if (!existed && (flags & O_CREAT))
            emit_fd("create", fd, "", NULL, 0);
        else if (existed && (flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY)
            emit_fd("trunc", fd, "0", NULL, 0);
    }
    errno = saved;
}

static int exists_at(int dirfd, const char *path)
{
    struct stat st;
    return fstatat(dirfd, path, &st, 0) == 0;
}

/* The mode argument is there only with O_CREAT or O_TMPFILE (which holds O_DIRECTORY). */
static mode_t mode_of(int flags, va_list args)
{
    return ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? (mode_t)va_arg(args, int)
                                                                    : 0;
}

#define OPEN_WRAPPER(name, dirfd_expr, ...)                                                   \
    int name(__VA_ARGS__, int flags, ...)                                                     \
    {                                                                                         \
        va_list args;                                                                         \
        va_start(args, flags);                                                                \
        mode_t mode = mode_of(flags, args);                                                   \
        va_end(args);                                                                         \
        int existed = (flags & (O_CREAT | O_TRUNC)) ? exists_at(dirfd_expr, path) : 1;        \
        int (*f)() = (int (*)())real(#name);                                                  \
        int fd = OPEN_CALL;                                                                   \
        opened(fd, flags, existed);                                                           \
        return fd;                                                                            \
    }

#define OPEN_CALL f(path, flags, mode)
OPEN_WRAPPER(open, AT_FDCWD, const char *path)
OPEN_WRAPPER(open64, AT_FDCWD, const char *path)
#undef OPEN_CALL
#define OPEN_CALL f(dirfd, path, flags, mode)
OPEN_WRAPPER(openat, dirfd, int dirfd, const char *path)
OPEN_WRAPPER(openat64, dirfd, int dirfd, const char *path)
#undef OPEN_CALL

/* The checked forms that fortified callers use; they never take a mode. */
int __open_2(const char *path, int flags)
{
    return open(path, flags);
}

int __open64_2(const char *path, int flags)
{
    return open64(path, flags);
}

int creat(const char *path, mode_t mode)
{
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int creat64(const char *path, mode_t mode)
{
    return open64(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

static void written(int fd, long long offset, const void *bytes, ssize_t done)
{
    int saved = errno;
    start();
    if (ready == 1 && done > 0) {
        char more[32];
        snprintf(more, sizeof more, "%lld", offset);
        emit_fd("write", fd, more, bytes, (size_t)done);
    }
    errno = saved;
}

ssize_t write(int fd, const void *bytes, size_t length)
{
    long long offset = lseek64(fd, 0, SEEK_CUR);
    ssize_t done = ((ssize_t(*)(int, const void *, size_t))real("write"))(fd, bytes, length);
    if (offset >= 0 && !(fcntl(fd, F_GETFL) & O_APPEND))
        written(fd, offset, bytes, done);
    return done;
}

ssize_t pwrite(int fd, const void *bytes, size_t length, off_t offset)
{
    ssize_t done =
        ((ssize_t(*)(int, const void *, size_t, off_t))real("pwrite"))(fd, bytes, length, offset);
    written(fd, offset, bytes, done);
    return done;
}

ssize_t pwrite64(int fd, const void *bytes, size_t length, off64_t offset)
{
    ssize_t done = ((ssize_t(*)(int, const void *, size_t, off64_t))real("pwrite64"))(
        fd, bytes, length, offset);
    written(fd, offset, bytes, done);
    return done;
}

/* Gathered writes are recorded piece by piece, as the bytes land. */
static void written_vector(int fd, long long offset, const struct iovec *pieces, int count,
                           ssize_t done)
{
    for (int i = 0; i < count && done > 0; ++i) {
        ssize_t part = (ssize_t)pieces[i].iov_len < done ? (ssize_t)pieces[i].iov_len : done;
        written(fd, offset, pieces[i].iov_base, part);
        offset += part;
        done -= part;
    }
}

ssize_t writev(int fd, const struct iovec *pieces, int count)
{
    long long offset = lseek64(fd, 0, SEEK_CUR);
    ssize_t done = ((ssize_t(*)(int, const struct iovec *, int))real("writev"))(fd, pieces, count);
    if (offset >= 0)
        written_vector(fd, offset, pieces, count, done);
    return done;
}

ssize_t pwritev(int fd, const struct iovec *pieces, int count, off_t offset)
{
    ssize_t done = ((ssize_t(*)(int, const struct iovec *, int, off_t))real("pwritev"))(
        fd, pieces, count, offset);
    written_vector(fd, offset, pieces, count, done);
    return done;
}

ssize_t pwritev64(int fd, const struct iovec *pieces, int count, off64_t offset)
{
    ssize_t done = ((ssize_t(*)(int, const struct iovec *, int, off64_t))real("pwritev64"))(
        fd, pieces, count, offset);
    written_vector(fd, offset, pieces, count, done);
    return done;
}

static void truncated(int fd, long long length, int result)
{
    int saved = errno;
    start();
    if (ready == 1 && result == 0) {
        char more[32];
        snprintf(more, sizeof more, "%lld", length);
        emit_fd("trunc", fd, more, NULL, 0);
    }
    errno = saved;
}

int ftruncate(int fd, off_t length)
{
    int result = ((int (*)(int, off_t))real("ftruncate"))(fd, length);
    truncated(fd, length, result);
    return result;
}

int ftruncate64(int fd, off64_t length)
{
    int result = ((int (*)(int, off64_t))real("ftruncate64"))(fd, length);
    truncated(fd, length, result);
    return result;
}

static void flushed(int fd, int result)
{
    int saved = errno;
    start();
    if (ready == 1 && result == 0)
        emit_fd("fsync", fd, "", NULL, 0);
    errno = saved;
}

int fsync(int fd)
{
    int result = ((int (*)(int))real("fsync"))(fd);
    flushed(fd, result);
    return result;
}

int fdatasync(int fd)
{
    int result = ((int (*)(int))real("fdatasync"))(fd);
    flushed(fd, result);
    return result;
}

/* A rename or delete of a name below the root; the inode is looked up before the change. */
static int before_name(int dirfd, const char *path, char *absolute, unsigned long long *ino)
{
    start();
    struct stat st;
    if (ready != 1 || canonical(dirfd, path, absolute) != 0 || below_root(absolute) == NULL ||
        lstat(absolute, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    *ino = (unsigned long long)st.st_ino;
    return 1;
}

static int renamed(int olddirfd, const char *oldpath, int newdirfd, const char *newpath,
                   int (*call)(void))
{
    char from[PATH_MAX], to[PATH_MAX];
    unsigned long long ino = 0;
    int tracked = before_name(olddirfd, oldpath, from, &ino);
    int result = call();
    int saved = errno;
    if (tracked && result == 0 && canonical(newdirfd, newpath, to) == 0) {
        const char *relative = below_root(to);
        char escaped[PATH_MAX * 3];
        if (relative != NULL)
            emit("rename", ino, below_root(from), escape(relative, escaped), NULL, 0);
    }
    errno = saved;
    return result;
}

/* The arguments of the rename being made, for the call that renamed() makes; per thread,
 * since a recorded process may rename from more than one thread. */
static __thread const char *rename_old, *rename_new;
static __thread int rename_olddir, rename_newdir;
static __thread unsigned rename_flags;
static int call_rename(void)
{
    return ((int (*)(const char *, const char *))real("rename"))(rename_old, rename_new);
}
static int call_renameat(void)
{
    return ((int (*)(int, const char *, int, const char *))real("renameat"))(
        rename_olddir, rename_old, rename_newdir, rename_new);
}
static int call_renameat2(void)
{
    return ((int (*)(int, const char *, int, const char *, unsigned))real("renameat2"))(
        rename_olddir, rename_old, rename_newdir, rename_new, rename_flags);
}

int rename(const char *oldpath, const char *newpath)
{
    rename_old = oldpath;
    rename_new = newpath;
    return renamed(AT_FDCWD, oldpath, AT_FDCWD, newpath, call_rename);
}

int renameat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath)
{
    rename_olddir = olddirfd;
    rename_old = oldpath;
    rename_newdir = newdirfd;
    rename_new = newpath;
    return renamed(olddirfd, oldpath, newdirfd, newpath, call_renameat);
}

int renameat2(int olddirfd, const char *oldpath, int newdirfd, const char *newpath,
              unsigned flags)
{
    rename_olddir = olddirfd;
    rename_old = oldpath;
    rename_newdir = newdirfd;
    rename_new = newpath;
    rename_flags = flags;
    return renamed(olddirfd, oldpath, newdirfd, newpath, call_renameat2);
}

static int removed(int result, const char *absolute, unsigned long long ino, int tracked)
{
    int saved = errno;
    if (tracked && result == 0)
        emit("unlink", ino, below_root(absolute), "", NULL, 0);
    errno = saved;
    return result;
}

int unlink(const char *path)
{
    char absolute[PATH_MAX];
    unsigned long long ino = 0;
    int tracked = before_name(AT_FDCWD, path, absolute, &ino);
    return removed(((int (*)(const char *))real("unlink"))(path), absolute, ino, tracked);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    char absolute[PATH_MAX];
    unsigned long long ino = 0;
    int tracked = !(flags & AT_REMOVEDIR) && before_name(dirfd, path, absolute, &ino);
    return removed(((int (*)(int, const char *, int))real("unlinkat"))(dirfd, path, flags),
                   absolute, ino, tracked);
}

/* Wine keeps a file's read-only mark as the owner's write permission. */
static void mode_changed(int fd, const char *path, mode_t mode, int result)
{
    int saved = errno;
    start();
    char absolute[PATH_MAX];
    struct stat st;
    const char *relative = NULL;
    if (ready == 1 && result == 0) {
        if (fd >= 0 && fd_path(fd, absolute) == 0 && fstat(fd, &st) == 0)
            relative = below_root(absolute);
        else if (fd < 0 && canonical(AT_FDCWD, path, absolute) == 0 && stat(absolute, &st) == 0)
            relative = below_root(absolute);
    }
    if (relative != NULL && S_ISREG(st.st_mode))
        emit("chmod", (unsigned long long)st.st_ino, relative, (mode & S_IWUSR) ? "1" : "0", NULL,
             0);
    errno = saved;
}

int chmod(const char *path, mode_t mode)
{
    int result = ((int (*)(const char *, mode_t))real("chmod"))(path, mode);
    mode_changed(-1, path, mode, result);
    return result;
}

int fchmod(int fd, mode_t mode)
{
    int result = ((int (*)(int, mode_t))real("fchmod"))(fd, mode);
    mode_changed(fd, NULL, mode, result);
    return result;
}
