// How the POSIX backend names a kind of file in its messages.
#pragma once

#include <sys/stat.h>

// "a named pipe", "a folder", ... for a file that is not a regular file.
inline const char* file_kind_words(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFIFO: return "a named pipe";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        case S_IFDIR: return "a folder";
        default: return "no regular file";
    }
}
