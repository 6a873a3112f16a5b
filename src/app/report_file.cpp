#include "app/report_file.h"

#include <cstring>
#include <utility>
#include <vector>

#include "common/run_error.h"
#include "platform/output_file.h"
#include "platform/system_error.h"

namespace unitnames {

using platform::describeSystemError;
using platform::kNoFile;

namespace {

// Large enough that writing costs a few system calls per megabyte.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// How much of the report is sent on to the disk at a time.
constexpr std::uint64_t kWritingToDiskStep = std::uint64_t{1} << 20;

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
    for (const std::string& prefix :
         {std::string("/proc/self/fd/"), "/proc/" + std::to_string(platform::processId()) + "/fd/"}) {
        if (!text.starts_with(prefix) || text.size() == prefix.size() || text.size() - prefix.size() > 9) continue;
        const std::string digits = text.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") == std::string::npos) return std::stoi(digits);
    }
    return -1;
}

Placement placementOf(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    if (platform::isDevice(path)) return {Placement::Kind::kWrittenTo};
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
    platform::failWritesPastFileSizeLimit();
    if (path_ == "-") {
        destination_ = Destination::kStandardOutput;
        buffer_.file = platform::standardOutput();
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
            case Placement::Kind::kWrittenTo: buffer_.file = platform::openExisting(path_, error); break;
            case Placement::Kind::kDescriptor:
                buffer_.file = platform::duplicateDescriptor(placement.descriptor, error);
                break;
            default: throw RunError(displayPath(path_), "cannot replace: it lies in the system's view of processes (/proc)");
        }
        if (buffer_.file == kNoFile) throw RunError(displayPath(path_), "cannot open: " + describeSystemError(error));
        return;
    }
    replaced_.emplace(path_, "unitnames: " + failureMessage("interrupted before the report was complete") + "\n");
    buffer_.file = replaced_->handle();
    buffer_.startsWritingToDisk = true;
}

ReportFile::~ReportFile() {
    if (destination_ == Destination::kDevice && buffer_.file != kNoFile) platform::closeFile(buffer_.file);
}

std::string ReportFile::failureMessage(const std::string& why) const {
    switch (destination_) {
        case Destination::kStandardOutput: return "standard output: " + why;
        case Destination::kDevice: return displayPath(path_) + ": " + why;
        case Destination::kFile: break;
    }
    return displayPath(path_) + ": " + why + "; left as it was";
}

void ReportFile::refuse(const std::string& why) const {
    throw RunError(std::vector<std::string>{failureMessage(why)});
}

bool ReportFile::rewind() {
    if (!rewindable() || !buffer_.rewind()) return false;
    stream_.clear();
    return true;
}

void ReportFile::commit() {
    const auto fail = [&](const std::string& why) { refuse(why); };
    buffer_.drain();
    if (buffer_.tooLarge) fail("the report would pass " + std::to_string(kSizeLimit >> 20) + " MiB, the most the tool writes");
    if (buffer_.error != 0) fail("cannot write: " + describeSystemError(buffer_.error));
    if (destination_ == Destination::kStandardOutput) return;
    if (destination_ == Destination::kDevice) {
        if (!platform::closeFile(std::exchange(buffer_.file, kNoFile))) {
            fail("cannot write: " + describeSystemError(platform::lastSystemError()));
        }
        return;
    }
    if (const std::optional<std::string> why = replaced_->commit()) fail(*why);
}

ReportFile::Buffer::Buffer(std::uint64_t limit) : block_(new char[kBlockSize]), limit_(limit) {
    setp(block_.get(), block_.get() + kBlockSize);
}

ReportFile::Buffer::~Buffer() = default;

bool ReportFile::Buffer::writeOut(const char* bytes, std::size_t count) {
    while (count > 0 && error == 0) {
        const long written = platform::writeSome(file, bytes, count);
        if (written <= 0) {
            error = written < 0 ? platform::lastSystemError() : platform::noProgressError();
            break;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
        written_ += static_cast<std::uint64_t>(written);
    }
    // The disk gets the report while it is being made, so that the flush
    // that puts it in place waits for its last blocks only.
    if (startsWritingToDisk && written_ - writingToDisk_ >= kWritingToDiskStep) {
        platform::startWritingToDisk(file, writingToDisk_, written_ - writingToDisk_);
        writingToDisk_ = written_;
    }
    return error == 0;
}

bool ReportFile::Buffer::drain() {
    const bool written = writeOut(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(block_.get(), block_.get() + kBlockSize);
    return written;
}

bool ReportFile::Buffer::rewind() {
    // A report that grew too large may fit when written again; one that
    // could not be written cannot be.
    if (error != 0) return false;
    tooLarge = false;
    setp(block_.get(), block_.get() + kBlockSize);
    if (!platform::truncateToStart(file)) {
        error = platform::lastSystemError();
        return false;
    }
    accepted_ = written_ = writingToDisk_ = 0;
    return true;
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
