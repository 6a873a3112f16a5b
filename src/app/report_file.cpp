#include "app/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "common/run_error.h"

namespace unitnames {

namespace {

#ifdef _WIN32
// Binary: the report writes its own CR LF line ends on every platform.
int createFile(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long writeSome(int descriptor, const char* bytes, std::size_t count) {
    return _write(descriptor, bytes, static_cast<unsigned>(count > 0x40000000 ? 0x40000000 : count));
}
int closeFile(int descriptor) {
    return _close(descriptor);
}
#else
int createFile(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
long writeSome(int descriptor, const char* bytes, std::size_t count) {
    return write(descriptor, bytes, count);
}
int closeFile(int descriptor) {
    return close(descriptor);
}
#endif

std::string describeErrno(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

}  // namespace

ReportFile::ReportFile(const char* path) : path_(path) {
    buffer_.descriptor = createFile(path);
    if (buffer_.descriptor < 0) {
        const int error = errno;
        // Systems differ in what they say of a directory in the way.
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored)) throw RunError(path_, "cannot create: Is a directory");
        throw RunError(path_, "cannot create: " + describeErrno(error));
    }
}

ReportFile::~ReportFile() {
    if (buffer_.descriptor >= 0) closeFile(buffer_.descriptor);
}

void ReportFile::close() {
    const int descriptor = buffer_.descriptor;
    buffer_.descriptor = -1;
    const bool closed = closeFile(descriptor) == 0;
    const int closeError = errno;
    if (buffer_.error != 0 || !stream_) throw RunError(path_, "cannot write: " + describeErrno(buffer_.error));
    if (!closed) throw RunError(path_, "cannot write: " + describeErrno(closeError));
}

std::streamsize ReportFile::Buffer::xsputn(const char* bytes, std::streamsize count) {
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(count)) {
        const long written = writeSome(descriptor, bytes + done, static_cast<std::size_t>(count) - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (error == 0) error = written < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return static_cast<std::streamsize>(done);
}

ReportFile::Buffer::int_type ReportFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

}  // namespace unitnames
