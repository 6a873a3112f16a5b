#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace unitnames::platform {

namespace {

// What a path that is not a regular file is instead.
std::string describeType(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory, not a file";
    if (S_ISFIFO(mode)) return "it is a named pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is not a file";
}

// Opens `path` to be read, with `flags` besides, and looks again through the
// descriptor, which is what will be read: it must be a regular file, or
// (`pipe`) a named pipe. The descriptor, or -1 with `why`.
int openAs(const std::filesystem::path& path, int flags, bool pipe, struct stat& status, std::string& why) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | flags);
    if (descriptor < 0) {
        why = std::strerror(errno);
        return -1;
    }
    const auto fits = [&] { return pipe ? S_ISFIFO(status.st_mode) : S_ISREG(status.st_mode); };
    if (fstat(descriptor, &status) != 0 || !fits()) {
        why = fits() ? std::strerror(errno) : describeType(status.st_mode);
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

bool InputFile::openPath(const std::filesystem::path& path, std::string& why, bool pipesToo) {
    close();
    // Looked at before it is opened: opening a device can act on it.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        why = std::strerror(errno);
        return false;
    }
    const bool pipe = pipesToo && S_ISFIFO(status.st_mode);
    if (!pipe && !S_ISREG(status.st_mode)) {
        why = describeType(status.st_mode);
        return false;
    }
    // A pipe is opened to be read, which waits for a writer, as the user
    // asked; a file, without waiting, should it have become a pipe meanwhile.
    const int descriptor = openAs(path, pipe ? 0 : O_NONBLOCK, pipe, status, why);
    if (descriptor < 0) return false;
    adopt(descriptor, pipe ? 0 : static_cast<std::uint64_t>(status.st_size), pipe);
    return true;
}

void InputFile::openStandardInput() {
    close();
    handle_ = STDIN_FILENO;
    owned_ = false;
    struct stat status {};
    stream_ = fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode);
    // What is left of a file from where standard input stands.
    const off_t at = stream_ ? 0 : lseek(STDIN_FILENO, 0, SEEK_CUR);
    size_ = stream_ || at < 0 || at > status.st_size ? 0 : static_cast<std::uint64_t>(status.st_size - at);
    if (!stream_ && at < 0) stream_ = true;
}

long InputFile::read(char* into, std::size_t count, std::string& why) {
    ssize_t got;
    do {
        got = ::read(static_cast<int>(handle_), into, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) why = std::strerror(errno);
    return static_cast<long>(got);
}

void InputFile::close() {
    const std::intptr_t handle = std::exchange(handle_, -1);
    if (handle >= 0 && owned_) ::close(static_cast<int>(handle));
}

}  // namespace unitnames::platform
