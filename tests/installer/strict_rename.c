/* Loaded into Wine's own Linux processes (the wineserver does the renames): a rename onto a
 * regular file without the owner's write bit, which is how Wine keeps a read-only mark, fails
 * with EACCES, which Wine reports as access denied. Windows refuses to replace a read-only file
 * so; POSIX and Wine allow it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

static int read_only_target(int dirfd, const char *to)
{
    struct stat st;
    return fstatat(dirfd, to, &st, 0) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

int rename(const char *from, const char *to)
{
    static int (*real)(const char *, const char *);
    if (!real)
        real = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
    if (read_only_target(AT_FDCWD, to)) {
        errno = EACCES;
        return -1;
    }
    return real(from, to);
}

int renameat(int fd1, const char *from, int fd2, const char *to)
{
    static int (*real)(int, const char *, int, const char *);
    if (!real)
        real = (int (*)(int, const char *, int, const char *))dlsym(RTLD_NEXT, "renameat");
    if (read_only_target(fd2, to)) {
        errno = EACCES;
        return -1;
    }
    return real(fd1, from, fd2, to);
}

int renameat2(int fd1, const char *from, int fd2, const char *to, unsigned flags)
{
    static int (*real)(int, const char *, int, const char *, unsigned);
    if (!real)
        real = (int (*)(int, const char *, int, const char *, unsigned))dlsym(RTLD_NEXT,
                                                                               "renameat2");
    if (read_only_target(fd2, to)) {
        errno = EACCES;
        return -1;
    }
    return real(fd1, from, fd2, to, flags);
}
