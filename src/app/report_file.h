// The report file, replaced whole or not at all. The report is written to a
// new temporary file beside it, in large blocks, and put in place of the
// report by one rename once the run has a report to give. Until then nobody
// sees it: a failed or interrupted run removes the temporary file and leaves
// an earlier report as it was, two runs in one directory each write their
// own, and a link in the report's place is replaced, not written through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "common/replaced_file.h"
#include "platform/output_file.h"

namespace unitnames {

// The path "-" stands for standard output, which is written straight through,
// in the same blocks: what was written before a failure stays written. So is
// a device or a pipe (/dev/null, NUL), or a link that leads to one: only a
// file can be replaced.
class ReportFile {
public:
    // The most the tool writes: a report that would pass it is refused.
    static constexpr std::uint64_t kSizeLimit = std::uint64_t{256} << 20;

    // Creates the temporary file in the report's directory. Throws RunError
    // when the report could not be put in place (a directory in the way, a
    // file the user may not replace) or the temporary file cannot be made.
    explicit ReportFile(std::filesystem::path path);
    // Removes the temporary file unless the report was put in place.
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Where the report is written. It goes bad when a write fails or the
    // report would pass kSizeLimit; what is written after that is dropped.
    std::ostream& stream() { return stream_; }

    // Writes what is left, flushes the file to the disk and puts it in place
    // of the report. Throws RunError, the earlier report untouched, when a
    // write failed, the report grew too large, or the rename failed.
    void commit();

    // Throws RunError, the earlier report untouched, for a report that
    // cannot be whole: `why`.
    [[noreturn]] void refuse(const std::string& why) const;

    // Whether what was written can be taken back, to write the report again
    // from its start: it goes to a temporary file, which nobody has seen.
    bool rewindable() const { return destination_ == Destination::kFile; }
    // Takes back what was written, also past the size limit; false when it
    // cannot (a failed write, or a report not rewindable).
    bool rewind();

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::uint64_t limit);
        ~Buffer() override;

        // Writes what the buffer holds. False once any write has failed.
        bool drain();
        // Drops what was written, and empties the file.
        bool rewind();

        platform::FileHandle file = platform::kNoFile;  // of the open temporary file, or the device
        bool startsWritingToDisk = false;  // the file is flushed to the disk at the end
        int error = 0;            // the system's code of the first failed write
        bool tooLarge = false;    // the report would have passed the limit

    protected:
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool writeOut(const char* bytes, std::size_t count);

        std::unique_ptr<char[]> block_;
        std::uint64_t limit_;
        std::uint64_t accepted_ = 0;
        std::uint64_t written_ = 0;         // to the file
        std::uint64_t writingToDisk_ = 0;   // of those, what was sent on to the disk
    };

    std::string failureMessage(const std::string& why) const;

    enum class Destination { kFile, kStandardOutput, kDevice };

    std::filesystem::path path_;
    Destination destination_ = Destination::kFile;
    std::optional<ReplacedFile> replaced_;  // of a report that replaces a file
    Buffer buffer_{kSizeLimit};
    std::ostream stream_{&buffer_};
};

}  // namespace unitnames
