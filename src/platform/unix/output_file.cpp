/*
 * Creates, writes, flushes and renames files through plain POSIX descriptors carried as
 * FileHandle. Functions with an `error` parameter set it only on failure; writeSome, flushToDisk,
 * closeFile and truncateToStart leave the cause in errno, to be read before another call changes
 * it. For a replacement to survive a crash, the new file goes through flushToDisk before
 * replaceFile, and its directory through flushDirectory after.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace unitnames::platform {

FileHandle createExclusive(const std::filesystem::path& path, int& error) {
    // The permissions a newly created file would get.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) error = errno;
    return descriptor;
}

bool alreadyExists(int error) {
    return error == EEXIST;
}

FileHandle openExisting(const std::filesystem::path& path, int& error) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) error = errno;
    return descriptor;
}

FileHandle standardOutput() {
    return STDOUT_FILENO;
}

FileHandle duplicateDescriptor(int descriptor, int& error) {
    const int duplicate = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) error = errno;
    return duplicate;
}

long writeSome(FileHandle file, const char* bytes, std::size_t count) {
    long written;
    do {
        // A signal that comes before any byte is written gives EINTR, and the call is repeated.
        // The result may still be less than `count`: the rest is left to the caller.
        written = write(static_cast<int>(file), bytes, count);
    } while (written < 0 && errno == EINTR);
    return written;
}

int noProgressError() {
    return EIO;
}

bool flushToDisk(FileHandle file) {
    return fdatasync(static_cast<int>(file)) == 0;
}

void startWritingToDisk(FileHandle file, std::uint64_t offset, std::uint64_t size) {
    // Starts the write-back without waiting for it; flushToDisk is what tells whether the data
    // arrived.
    sync_file_range(static_cast<int>(file), static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

bool closeFile(FileHandle file) {
    return close(static_cast<int>(file)) == 0;
}

bool truncateToStart(FileHandle file) {
    // ftruncate leaves the offset where it was: without the seek, after 100 bytes written, the
    // next write would start at 100, behind a gap of zeros.
    return ftruncate(static_cast<int>(file), 0) == 0 && lseek(static_cast<int>(file), 0, SEEK_SET) == 0;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
    return false;
}

void removeFile(const std::filesystem::path& path) {
    unlink(path.c_str());
}

void flushDirectory(const std::filesystem::path& directory) {
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

// A plain file of that name the user may not write is not replaced either;
// a link is replaced whatever it points to.
bool mayReplace(const std::filesystem::path& path) {
    std::error_code ignored;
    // A missing path is no regular file, so it passes.
    return !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)) ||
           access(path.c_str(), W_OK) == 0;
}

// Devices and pipes show as such in a file's status.
bool isDevice(const std::filesystem::path&) {
    return false;
}

int processId() {
    return static_cast<int>(getpid());
}

void failWritesPastFileSizeLimit() {
    // With the signal ignored, the process lives on and the write fails with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace unitnames::platform
