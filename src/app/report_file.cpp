#include "app/report_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/run_error.h"

namespace unitnames {

namespace {

// Large enough that writing costs a few system calls per megabyte.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// The temporary file is named after the report, so that one left behind by
// a run that was killed outright shows what it is.
std::filesystem::path temporaryPathFor(const std::filesystem::path& path) {
    static std::mt19937_64 random = [] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return std::mt19937_64((std::uint64_t{device()} << 32) ^ device() ^ static_cast<std::uint64_t>(now));
    }();
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix = ".unitnames-";
    for (int i = 0; i < 8; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    suffix += ".tmp";
    std::filesystem::path temporary = path;
    temporary += suffix;
    return temporary;
}

// What interrupt handling needs, set up before the temporary file exists and
// read by a handler that may only use async-signal-safe calls.
struct Interruption {
    std::filesystem::path::value_type temporaryPath[4096];
    char message[4096];
    std::size_t messageLength;
    std::atomic<bool> armed;
};
Interruption interruption;

// Prepares the handler's data; false when the path is too long to hold.
bool prepareInterruption(const std::filesystem::path& temporary, const std::string& message) {
    const auto& native = temporary.native();
    if (native.size() >= std::size(interruption.temporaryPath) || message.size() > sizeof interruption.message) {
        return false;
    }
    std::copy(native.begin(), native.end(), interruption.temporaryPath);
    interruption.temporaryPath[native.size()] = 0;
    std::memcpy(interruption.message, message.data(), message.size());
    interruption.messageLength = message.size();
    return true;
}

#ifdef _WIN32

using FileHandle = HANDLE;

std::intptr_t toStored(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
HANDLE fromStored(std::intptr_t stored) { return reinterpret_cast<HANDLE>(stored); }

int lastError() { return static_cast<int>(GetLastError()); }
constexpr int kNoProgress = ERROR_WRITE_FAULT;  // a write that wrote nothing

// The same words as the Linux build for the same conditions.
std::string describeError(int code) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "No space left on device";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "No such file or directory";
        case ERROR_FILE_TOO_LARGE: return "File too large";
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE: return "Input/output error";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return "in use by another program";
        default: return "system error " + std::to_string(code);
    }
}

BOOL WINAPI onConsoleEvent(DWORD) {
    if (interruption.armed.exchange(false)) {
        // The file was opened to allow this: it disappears when the process
        // ends and closes it.
        DeleteFileW(interruption.temporaryPath);
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), interruption.message, static_cast<DWORD>(interruption.messageLength),
                  &written, nullptr);
    }
    return FALSE;  // the default handling ends the process
}

void installInterruptHandlers() {
    static const bool installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    (void)installed;
}

// Console events are handled on a thread of their own, once the temporary
// file is armed; nothing to hold back here.
struct InterruptsHeldBack {
    InterruptsHeldBack() {}  // NOLINT: a scope guard like its POSIX namesake
};

// A file opened for writing; -1 and the error when it cannot be.
std::intptr_t openForWriting(const std::filesystem::path& path, DWORD sharing, DWORD disposition, int& error) {
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastError();
        return -1;
    }
    return toStored(handle);
}

// Never replaces an existing file.
std::intptr_t createExclusive(const std::filesystem::path& path, int& error) {
    return openForWriting(path, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, error);
}
bool alreadyExists(int error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

long writeSome(std::intptr_t file, const char* bytes, std::size_t count) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 0x40000000));
    if (!WriteFile(fromStored(file), bytes, chunk, &written, nullptr)) return -1;
    return static_cast<long>(written);
}
bool flushToDisk(std::intptr_t file) { return FlushFileBuffers(fromStored(file)); }
bool closeFile(std::intptr_t file) { return CloseHandle(fromStored(file)); }
void removeFile(const std::filesystem::path& path) { DeleteFileW(path.c_str()); }
// Fails with the system's code in `error`.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
    // Another run replacing the same report, or a program that has it open
    // for a moment (a viewer, a virus scanner), makes the replacement fail
    // for as long: it is tried again for up to two seconds.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        error = lastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 40) break;
        Sleep(50);
    }
    // A file that another program holds open is refused as "access denied"
    // as often as for sharing; it is in use if it cannot be had alone. (A
    // directory or a read-only file in the way was refused before.)
    if (error == ERROR_ACCESS_DENIED) {
        const HANDLE alone = CreateFileW(to.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (alone != INVALID_HANDLE_VALUE) {
            CloseHandle(alone);
        } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            error = ERROR_SHARING_VIOLATION;
        }
    }
    return false;
}
bool mayReplace(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}
void flushDirectory(const std::filesystem::path&) {}  // the move above writes through
// Written through the handle, not the C library: binary, whatever the
// console's or the C library's text mode.
std::intptr_t standardOutput() { return toStored(GetStdHandle(STD_OUTPUT_HANDLE)); }
int processId() { return static_cast<int>(GetCurrentProcessId()); }
std::intptr_t duplicateDescriptor(int, int& error) {
    error = ERROR_INVALID_PARAMETER;  // no such paths on Windows
    return -1;
}
void reportFileSizeLimit() {}
// The reserved names (NUL, CON, and those with any extension, NUL.txt) name
// devices in every directory.
bool isDevice(const std::filesystem::path& path) {
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}
// A device, opened to be written as it is.
std::intptr_t openExisting(const std::filesystem::path& path, int& error) {
    return openForWriting(path, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, error);
}

#else

int lastError() { return errno; }
constexpr int kNoProgress = EIO;  // a write that wrote nothing

std::string describeError(int code) { return code != 0 ? std::strerror(code) : "unknown error"; }

extern "C" void onInterruptSignal(int signal) {
    const int savedErrno = errno;
    if (interruption.armed.exchange(false)) {
        unlink(interruption.temporaryPath);
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, interruption.message, interruption.messageLength);
    }
    errno = savedErrno;
    // The handler was reset to the default: the signal now ends the process
    // as it would have, with the status that tells so.
    raise(signal);
}

void installInterruptHandlers() {
    static const bool installed = [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction current {};
            sigaction(signal, nullptr, &current);
            if (current.sa_handler == SIG_IGN) continue;  // a caller that ignores it keeps doing so
            struct sigaction handler {};
            handler.sa_handler = onInterruptSignal;
            handler.sa_flags = SA_RESETHAND;
            sigemptyset(&handler.sa_mask);
            sigaction(signal, &handler, nullptr);
        }
        return true;
    }();
    (void)installed;
}

// Holds the interrupting signals back while the temporary file is made and
// armed, so that no signal finds it made but not armed; one that came
// meanwhile is handled on release.
class InterruptsHeldBack {
public:
    InterruptsHeldBack() {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
        sigprocmask(SIG_BLOCK, &signals, &previous_);
    }
    ~InterruptsHeldBack() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    InterruptsHeldBack(const InterruptsHeldBack&) = delete;
    InterruptsHeldBack& operator=(const InterruptsHeldBack&) = delete;

private:
    sigset_t previous_;
};

std::intptr_t createExclusive(const std::filesystem::path& path, int& error) {
    // The permissions a newly created report would get.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) error = errno;
    return descriptor;
}
bool alreadyExists(int error) { return error == EEXIST; }

long writeSome(std::intptr_t file, const char* bytes, std::size_t count) {
    long written;
    do {
        written = write(static_cast<int>(file), bytes, count);
    } while (written < 0 && errno == EINTR);
    return written;
}
bool flushToDisk(std::intptr_t file) { return fsync(static_cast<int>(file)) == 0; }
bool closeFile(std::intptr_t file) { return close(static_cast<int>(file)) == 0; }
void removeFile(const std::filesystem::path& path) { unlink(path.c_str()); }
// Fails with the system's code in `error`.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
    return false;
}
// A file of that name the user may not write is not replaced either; a link
// is replaced whatever it points to.
bool mayReplace(const std::filesystem::path& path) {
    std::error_code ignored;
    return !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)) ||
           access(path.c_str(), W_OK) == 0;
}
std::intptr_t standardOutput() { return STDOUT_FILENO; }
int processId() { return static_cast<int>(getpid()); }
// One of the process's open files, to be written as it is; -1 and the error
// when it is not open.
std::intptr_t duplicateDescriptor(int descriptor, int& error) {
    const int duplicate = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) error = errno;
    return duplicate;
}
// A write past a file-size limit fails (EFBIG) and is reported, instead of
// ending the process with the temporary file left behind.
void reportFileSizeLimit() { signal(SIGXFSZ, SIG_IGN); }
// Devices show as such in the file's status.
bool isDevice(const std::filesystem::path&) { return false; }
// A device, opened to be written as it is; -1 and the error when it cannot.
std::intptr_t openExisting(const std::filesystem::path& path, int& error) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) error = errno;
    return descriptor;
}
// So that the rename itself survives a crash.
void flushDirectory(const std::filesystem::path& directory) {
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

#endif

// Where a report at a path goes.
struct Placement {
    enum class Kind {
        kReplaced,      // nothing there yet, a file, or a link that leads to one
        kWrittenTo,     // a device, a pipe or the like (/dev/null, NUL), or a link that leads to one
        kDescriptor,    // one of the process's open files (/dev/stdout, /dev/fd/1)
        kRefused,       // any other link into the system's view of processes
    };
    Kind kind;
    int descriptor = -1;
};

// "/proc/self/fd/N" or "/proc/<this process>/fd/N": descriptor N, else -1.
int processDescriptor(const std::filesystem::path& path) {
    const std::string text = path.generic_string();
    for (const std::string& prefix : {std::string("/proc/self/fd/"), "/proc/" + std::to_string(processId()) + "/fd/"}) {
        if (!text.starts_with(prefix) || text.size() == prefix.size() || text.size() - prefix.size() > 9) continue;
        const std::string digits = text.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") == std::string::npos) return std::stoi(digits);
    }
    return -1;
}

Placement placementOf(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    if (isDevice(path)) return {Placement::Kind::kWrittenTo};
    fs::path at = path;
    for (int link = 0; link < 40; ++link) {
        std::error_code error;
        // Through the links among its directories too: /dev/fd leads into
        // the process's open files.
        const fs::path directory = fs::weakly_canonical(at.has_parent_path() ? at.parent_path() : fs::path("."), error);
        if (!error) at = directory / at.filename();
        if (at.lexically_normal().generic_string().starts_with("/proc/")) {
            const int descriptor = processDescriptor(at.lexically_normal());
            if (descriptor >= 0) return {Placement::Kind::kDescriptor, descriptor};
            return {Placement::Kind::kRefused};
        }
        const fs::file_status status = fs::symlink_status(at, error);
        if (error || status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular) {
            return {Placement::Kind::kReplaced};
        }
        if (status.type() != fs::file_type::symlink) return {Placement::Kind::kWrittenTo};
        fs::path target = fs::read_symlink(at, error);
        if (error) return {Placement::Kind::kReplaced};
        at = target.is_relative() ? at.parent_path() / target : target;
    }
    return {Placement::Kind::kReplaced};  // a loop of links: the rename replaces the first
}

}  // namespace

ReportFile::ReportFile(std::filesystem::path path) : path_(std::move(path)) {
    reportFileSizeLimit();
    if (path_ == "-") {
        destination_ = Destination::kStandardOutput;
        buffer_.file = standardOutput();
        return;
    }
    // Systems differ in what they say of a directory in the way.
    std::error_code ignored;
    if (std::filesystem::is_directory(path_, ignored)) throw RunError(displayPath(path_), "cannot create: Is a directory");
    const Placement placement = placementOf(path_);
    if (placement.kind != Placement::Kind::kReplaced) {
        destination_ = Destination::kDevice;
        int error = 0;
        switch (placement.kind) {
            case Placement::Kind::kWrittenTo: buffer_.file = openExisting(path_, error); break;
            case Placement::Kind::kDescriptor: buffer_.file = duplicateDescriptor(placement.descriptor, error); break;
            default: throw RunError(displayPath(path_), "cannot replace: it lies in the system's view of processes (/proc)");
        }
        if (buffer_.file < 0) throw RunError(displayPath(path_), "cannot open: " + describeError(error));
        return;
    }
    if (!mayReplace(path_)) throw RunError(displayPath(path_), "cannot replace: Permission denied");

    installInterruptHandlers();
    for (int attempt = 0; buffer_.file < 0; ++attempt) {
        temporaryPath_ = temporaryPathFor(path_);
        const bool prepared = prepareInterruption(
            temporaryPath_, "unitnames: " + failureMessage("interrupted before the report was complete") + "\n");
        int error = 0;
        {
            const InterruptsHeldBack heldBack;
            buffer_.file = createExclusive(temporaryPath_, error);
            if (buffer_.file >= 0) interruption.armed = prepared;
        }
        if (buffer_.file < 0 && (!alreadyExists(error) || attempt == 100)) {
            throw RunError(displayPath(path_), "cannot create: " + describeError(error));
        }
    }
}

ReportFile::~ReportFile() {
    if (destination_ == Destination::kDevice && buffer_.file >= 0) closeFile(buffer_.file);
    if (committed_ || destination_ != Destination::kFile) return;
    // Removed before it is disarmed, so that an interrupt in between cannot
    // leave it behind.
    const InterruptsHeldBack heldBack;
    if (buffer_.file >= 0) closeFile(buffer_.file);
    buffer_.file = -1;
    removeFile(temporaryPath_);
    interruption.armed = false;
}

std::string ReportFile::failureMessage(const std::string& why) const {
    switch (destination_) {
        case Destination::kStandardOutput: return "standard output: " + why;
        case Destination::kDevice: return displayPath(path_) + ": " + why;
        case Destination::kFile: break;
    }
    return displayPath(path_) + ": " + why + "; left as it was";
}

void ReportFile::commit() {
    const auto fail = [&](const std::string& why) {
        throw RunError(std::vector<std::string>{failureMessage(why)});
    };
    buffer_.drain();
    if (buffer_.tooLarge) fail("the report would pass " + std::to_string(kSizeLimit >> 20) + " MiB, the most the tool writes");
    if (buffer_.error != 0) fail("cannot write: " + describeError(buffer_.error));
    if (destination_ == Destination::kStandardOutput) return;
    if (destination_ == Destination::kDevice) {
        const std::intptr_t file = std::exchange(buffer_.file, -1);
        if (!closeFile(file)) fail("cannot write: " + describeError(lastError()));
        return;
    }
    // On the disk before it takes the report's place, so that a crash just
    // after cannot leave an empty report.
    if (!flushToDisk(buffer_.file)) fail("cannot write: " + describeError(lastError()));
    const std::intptr_t file = std::exchange(buffer_.file, -1);
    if (!closeFile(file)) fail("cannot write: " + describeError(lastError()));
    {
        // An interrupt now would say the report was left as it was.
        const InterruptsHeldBack heldBack;
        int error = 0;
        if (!replaceFile(temporaryPath_, path_, error)) fail("cannot replace: " + describeError(error));
        committed_ = true;
        interruption.armed = false;
    }
    flushDirectory(path_.has_parent_path() ? path_.parent_path() : std::filesystem::path("."));
}

ReportFile::Buffer::Buffer(std::uint64_t limit) : block_(new char[kBlockSize]), limit_(limit) {
    setp(block_.get(), block_.get() + kBlockSize);
}

ReportFile::Buffer::~Buffer() = default;

bool ReportFile::Buffer::writeOut(const char* bytes, std::size_t count) {
    while (count > 0 && error == 0) {
        const long written = writeSome(file, bytes, count);
        if (written <= 0) {
            error = written < 0 ? lastError() : kNoProgress;
            break;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return error == 0;
}

bool ReportFile::Buffer::drain() {
    const bool written = writeOut(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(block_.get(), block_.get() + kBlockSize);
    return written;
}

std::streamsize ReportFile::Buffer::xsputn(const char* bytes, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    if (error != 0 || tooLarge) return 0;
    if (accepted_ + size > limit_) {
        tooLarge = true;
        return 0;
    }
    accepted_ += size;
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), bytes, size);
        pbump(static_cast<int>(size));
        return count;
    }
    if (!drain()) return 0;
    if (size >= kBlockSize) return writeOut(bytes, size) ? count : 0;
    std::memcpy(pptr(), bytes, size);
    pbump(static_cast<int>(size));
    return count;
}

ReportFile::Buffer::int_type ReportFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

int ReportFile::Buffer::sync() {
    return drain() ? 0 : -1;
}

}  // namespace unitnames
