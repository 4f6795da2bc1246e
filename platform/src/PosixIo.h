#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <ctime>
#include <optional>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace plat {

// Writes every byte, retrying after signals; false with errno set (ENOSPC when a write took
// nothing).
inline bool write_all(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// A file time as a pair that orders as the times do. A count of nanoseconds since 1970 would
// end in 2262, and a file may carry any later time.
inline std::pair<int64_t, long> time_order(const timespec& time) { return {int64_t(time.tv_sec), time.tv_nsec}; }

// flock(2), retried after signals.
inline int flock_retrying(int fd, int operation) {
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

// open(2) that never blocks on what a user may put in place of a file: a FIFO, a device or a
// socket would hold the open or the reads after it for ever, so anything but a regular file is
// refused (-1, errno ENXIO; a folder EISDIR), without opening it when that shows beforehand. The
// descriptor returned is blocking again.
int open_regular_file(const std::string& path, int flags, mode_t mode = 0666);

// Temporary files of whole-file rewrites are named prefix + writer's pid + "-" + something
// unique. A writer killed mid-write leaves its file behind; the next write in that folder calls
// this to remove the files under prefix whose writer is no longer alive (a live writer's file
// is never touched; Files.cpp).
void remove_dead_writers_files(const std::string& folder, const std::string& prefix);

// A whole-file save makes a new file and renames it over the old one, which bypasses the old
// file's permissions; these keep them. may_replace answers false (errno EACCES) for a file its
// owner may not write: the user keeps it as it is, so it is not replaced, not even by root, who
// could; nor is a file this process may not write. Otherwise replaced is the regular file there,
// or nullopt when there is none.
bool may_replace(const std::string& path, std::optional<struct stat>& replaced);
// Gives the new file, before anything is written to it, the mode of the file it replaces, and its
// owner and group where this process may set them.
bool take_attributes_of(int fd, const struct stat& replaced);
// fsync of the folder: until then a power cut may lose the name that a rename gave.
bool sync_folder(const std::string& folder);

// Writes bytes to a temporary file beside the Linux path and renames it over the path, so the old
// contents survive any failure; the temporary files of dead writers are removed first. The new
// file keeps the old one's mode (see may_replace). A path that is a symbolic link is written
// through to the file it leads to, and stays a link; links that go round fail with ELOOP. False
// with errno set, also when the folder could not be synced after the rename (the new contents are
// then in place, but may not survive a power cut).
bool write_whole_file_atomically(const std::string& path, std::string_view bytes);

} // namespace plat
