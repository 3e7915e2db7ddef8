/*
 * Reads a whole regular file into memory under a byte limit and reports the outcome as a
 * WholeFileStatus, with words for messages. Descriptor closes the file on every return, and
 * file_size_words phrases the limit.
 */
#include "framework/system/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

#include "framework/backends/posix/file_kind.h"

namespace {
WholeFileStatus refuse(WholeFileStatus status, std::string* why, const std::string& words) {
    if (why) *why = words;
    return status;
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};
}  // namespace

// Examples: 2097152 gives "2 MB", 3072 gives "3 KB", and 1536 gives "1536 bytes", since it is no
// whole number of KB.
std::string file_size_words(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

WholeFileStatus read_whole_file(const std::string& path, std::uint64_t max_bytes, std::vector<std::uint8_t>* bytes,
                                std::string* why) {
    // Cleared first, so every refusal leaves the output empty.
    bytes->clear();
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    // Every open failure is reported as missing, whatever errno says.
    if (file.fd < 0) return refuse(WholeFileStatus::missing, why, "cannot be opened");
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return refuse(WholeFileStatus::unreadable, why, std::string("cannot be read (") + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode))
        return refuse(WholeFileStatus::not_regular, why, std::string("is ") + file_kind_words(st.st_mode) + ", not a regular file");
    // The size from fstat is checked before any memory is taken.
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes)
        return refuse(WholeFileStatus::too_large, why, "is larger than " + file_size_words(max_bytes));
    // A file that grows while it is read is still held to the limit.
    std::vector<std::uint8_t> read(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == read.size()) {
            // Growth is capped at max_bytes + 1, so a full buffer past the limit proves the file
            // too large: with a limit of 10, an 11th byte triggers too_large.
            if (read.size() > max_bytes)
                return refuse(WholeFileStatus::too_large, why, "is larger than " + file_size_words(max_bytes));
            read.resize(std::min<std::uint64_t>(read.size() * 2, max_bytes + 1));
        }
        ssize_t n = ::read(file.fd, read.data() + have, read.size() - have);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return refuse(WholeFileStatus::unreadable, why, std::string("cannot be read (") + std::strerror(errno) + ")");
        have += static_cast<std::size_t>(n);
    }
    // Trims the spare and unfilled bytes.
    read.resize(have);
    *bytes = std::move(read);
    return WholeFileStatus::read;
}
