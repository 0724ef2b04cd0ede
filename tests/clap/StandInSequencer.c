// A stand-in for the ALSA sequencer device, preloaded into Qtractor on a
// machine whose kernel has none (no /dev/snd/seq): Qtractor will not start its
// audio engine without a sequencer. Opening /dev/snd/seq gives one end of a
// socket pair; the sequencer's ioctls on it succeed, an enumeration of clients
// and ports finds nothing, and what is written to it is taken and dropped. No
// event ever arrives: MIDI is silent, audio runs. (Not thread-safe: the
// sequencer is opened and closed on Qtractor's main thread.)
//
//   LD_PRELOAD=libselvane-stand-in-sequencer.so qtractor ...
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <sound/asequencer.h>

static const char device[] = "/dev/snd/seq";

// Each open gives a new stand-in (Qtractor opens the sequencer more than once).
enum { maxStandIns = 64 };
static int standIns[maxStandIns], otherEnds[maxStandIns];
static int numStandIns = 0;

static int isStandIn (int fd)
{
    for (int i = 0; i < numStandIns; ++i)
        if (standIns[i] == fd)
            return 1;
    return 0;
}

static int openStandIn (int flags)
{
    int ends[2];
    if (numStandIns == maxStandIns || socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    {
        errno = ENOENT;
        return -1;
    }
    if ((flags & O_NONBLOCK) != 0)
        fcntl (ends[0], F_SETFL, O_NONBLOCK);
    standIns[numStandIns] = ends[0];
    otherEnds[numStandIns] = ends[1];
    ++numStandIns;
    return ends[0];
}

#define OPEN_WRAPPER(name)                                                      \
    int name (const char* path, int flags, ...)                                 \
    {                                                                           \
        if (strcmp (path, device) == 0)                         \
            return openStandIn (flags);                                         \
        static int (*real) (const char*, int, ...) = NULL;                      \
        if (real == NULL)                                                       \
            real = (int (*) (const char*, int, ...)) dlsym (RTLD_NEXT, #name);  \
        va_list args;                                                           \
        va_start (args, flags);                                                 \
        const mode_t mode = (mode_t) va_arg (args, int);                        \
        va_end (args);                                                          \
        return real (path, flags, mode);                                        \
    }

OPEN_WRAPPER (open)
OPEN_WRAPPER (open64)

// The fortified form libasound calls when the flags are not constant.
int __open_2 (const char* path, int flags)
{
    if (strcmp (path, device) == 0)
        return openStandIn (flags);
    static int (*real) (const char*, int) = NULL;
    if (real == NULL)
        real = (int (*) (const char*, int)) dlsym (RTLD_NEXT, "__open_2");
    return real (path, flags);
}

int ioctl (int fd, unsigned long request, ...)
{
    va_list args;
    va_start (args, request);
    void* argument = va_arg (args, void*);
    va_end (args);

    if (! isStandIn (fd))
    {
        static int (*real) (int, unsigned long, ...) = NULL;
        if (real == NULL)
            real = (int (*) (int, unsigned long, ...)) dlsym (RTLD_NEXT, "ioctl");
        return real (fd, request, argument);
    }

    switch (request)
    {
        case SNDRV_SEQ_IOCTL_PVERSION:
            *(int*) argument = SNDRV_SEQ_VERSION;
            return 0;
        case SNDRV_SEQ_IOCTL_CLIENT_ID:
            *(int*) argument = 128;
            return 0;
        case SNDRV_SEQ_IOCTL_QUERY_NEXT_CLIENT:
        case SNDRV_SEQ_IOCTL_QUERY_NEXT_PORT:
        case SNDRV_SEQ_IOCTL_QUERY_SUBS:
            errno = ENOENT;
            return -1;
        default:
            return 0;
    }
}

// A closed stand-in is forgotten: its number may come back for a real file.
int close (int fd)
{
    for (int i = 0; i < numStandIns; ++i)
    {
        if (standIns[i] == fd)
        {
            static int (*realClose) (int) = NULL;
            if (realClose == NULL)
                realClose = (int (*) (int)) dlsym (RTLD_NEXT, "close");
            realClose (otherEnds[i]);
            standIns[i] = standIns[numStandIns - 1];
            otherEnds[i] = otherEnds[numStandIns - 1];
            --numStandIns;
            break;
        }
    }
    static int (*real) (int) = NULL;
    if (real == NULL)
        real = (int (*) (int)) dlsym (RTLD_NEXT, "close");
    return real (fd);
}

ssize_t write (int fd, const void* data, size_t size)
{
    if (isStandIn (fd))
        return (ssize_t) size;
    static ssize_t (*real) (int, const void*, size_t) = NULL;
    if (real == NULL)
        real = (ssize_t (*) (int, const void*, size_t)) dlsym (RTLD_NEXT, "write");
    return real (fd, data, size);
}
