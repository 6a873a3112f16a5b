// A file replaced whole or not at all: written under a temporary name beside
// it, flushed to the disk, and put in its place by one rename once complete.
// Until then nobody sees it: a failed or interrupted run removes the
// temporary file and leaves the file as it was, two runs each write their
// own, and a link in the file's place is replaced, not written through. A
// plain file that the user may not write is not replaced.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/output_file.h"

namespace unitnames {

class ReplacedFile {
public:
    // Creates the temporary file beside `path`, open for writing, with the
    // permissions a new file gets. While it exists, an interrupt removes it
    // and writes `interrupted` on standard error. Throws RunError, naming
    // `path`, when the file may not be replaced or the temporary file cannot
    // be made.
    ReplacedFile(std::filesystem::path path, const std::string& interrupted);
    // Removes the temporary file unless it was put in place.
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& temporaryPath() const { return temporaryPath_; }
    // The temporary file, open for writing; kNoFile once closed.
    platform::FileHandle handle() const { return file_; }

    // Appends `bytes` to the temporary file; where it cannot, why ("cannot
    // write: <reason>").
    std::optional<std::string> write(std::string_view bytes);

    // Closes the temporary file, so that another (the archive library) may
    // open it by its path; false, with the system's error, where the close
    // fails.
    bool close(int& error);

    // Flushes the temporary file to the disk, closes it and puts it in place
    // of the file. Where it cannot, why ("cannot write: <reason>" or "cannot
    // replace: <reason>"), the file left as it was. `interruptedOnceInPlace`:
    // what an interrupt says from the moment it is in place (where other
    // temporary files are still armed), if anything new.
    std::optional<std::string> commit(const std::string& interruptedOnceInPlace = {});

private:
    std::filesystem::path path_;
    std::filesystem::path temporaryPath_;
    platform::FileHandle file_ = platform::kNoFile;
    bool committed_ = false;
    int interruptPlace_ = -1;  // among the files an interrupt removes
};

}  // namespace unitnames
