/*
 * Implements the file-system helpers on POSIX calls. There are stat-based type tests, folder
 * creation, and whole-file replacement through a temporary file and rename, plus working-folder
 * and path lookups. Failures return false and, when a why pointer is given, the strerror text.
 */
#include "framework/system/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/backends/posix/file_kind.h"
#include "framework/system/install_dir.h"

namespace {
// stat follows links, so a link to a folder counts as a folder; an empty path or a failed stat
// gives false.
bool stat_mode(const std::string& path, mode_t type) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

bool fail(std::string* why, int err) {
    if (why) *why = std::strerror(err);
    return false;
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

bool is_directory(const std::string& path) { return stat_mode(path, S_IFDIR); }

bool is_regular_file(const std::string& path) { return stat_mode(path, S_IFREG); }

std::string special_file_kind(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return file_kind_words(st.st_mode);
}

bool make_folder(const std::string& path, std::string* why) {
    // EEXIST counts as success only when the existing entry is a folder; a file of that name fails
    // with EEXIST's text.
    if (::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && is_directory(path))) return true;
    return fail(why, errno);
}

bool replace_file(const std::string& path, const std::string& text, std::string* why) {
    // mkostemp turns the six X's into a unique suffix in the same folder, so the rename stays on
    // one file system and readers see either the old file or the new one whole.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(why, errno);
    bool ok = ::fchmod(fd, 0644) == 0 && write_all(fd, text);
    // errno is saved right after the first failing step, before close or unlink can overwrite it.
    int err = errno;
    // A failed close also fails the whole call, since the written data may not have reached the
    // file.
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    // On any failure the temporary file is removed and path itself is left as it was.
    if (ok) return true;
    ::unlink(temp.c_str());
    return fail(why, err);
}

std::string current_folder() {
    char* cwd = ::getcwd(nullptr, 0);
    std::string folder = cwd ? cwd : "";
    std::free(cwd);
    return folder;
}

bool change_folder(const std::string& path, std::string* why) {
    if (::chdir(path.c_str()) == 0) return true;
    return fail(why, errno);
}

std::string absolute_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    // A path that cannot be resolved, for example one that does not exist, comes back unchanged.
    if (!resolved) return path;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::string executable_path() {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    // readlink adds no terminator, so n alone sizes the string; an unreadable link gives an empty
    // string.
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}
