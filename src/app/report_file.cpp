#include "app/report_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/run_error.h"

namespace unitnames {

namespace {

std::string describeErrno(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

}  // namespace

ReportFile::ReportFile(const char* path) : path_(path) {
    errno = 0;
    // Binary: the report writes its own CR LF line ends on every platform.
    buffer_.file = std::fopen(path, "wb");
    if (buffer_.file == nullptr) {
        const int error = errno;
        // Systems differ in what they say of a directory in the way.
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored)) throw RunError(path_, "cannot create: Is a directory");
        throw RunError(path_, "cannot create: " + describeErrno(error));
    }
    // Unbuffered: each write is one system call, which is the line's flush.
    std::setvbuf(buffer_.file, nullptr, _IONBF, 0);
}

ReportFile::~ReportFile() {
    if (buffer_.file != nullptr) std::fclose(buffer_.file);
}

void ReportFile::close() {
    std::FILE* file = buffer_.file;
    buffer_.file = nullptr;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (buffer_.error != 0 || !stream_) throw RunError(path_, "cannot write: " + describeErrno(buffer_.error));
    if (!closed) throw RunError(path_, "cannot write: " + describeErrno(errno));
}

std::streamsize ReportFile::Buffer::xsputn(const char* bytes, std::streamsize count) {
    errno = 0;
    const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), file);
    if (written != static_cast<std::size_t>(count) && error == 0) error = errno != 0 ? errno : EIO;
    return static_cast<std::streamsize>(written);
}

ReportFile::Buffer::int_type ReportFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

}  // namespace unitnames
