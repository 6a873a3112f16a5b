// What writing the report takes of the system: files opened for writing, by
// the platform's own calls (the report is written in large blocks, flushed to
// the disk and put in place by one rename), and what a path names. Failures
// give the system's code (lastSystemError), for describeSystemError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace unitnames::platform {

// The platform's handle of an open file, or kNoFile.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Creates `path` for writing, never replacing an existing file, with the
// permissions a new file gets; kNoFile and the error when it cannot.
FileHandle createExclusive(const std::filesystem::path& path, int& error);
// The error createExclusive gives for a file that exists already.
bool alreadyExists(int error);
// Opens an existing file (a device, a pipe) for writing as it is.
FileHandle openExisting(const std::filesystem::path& path, int& error);
// Standard output's handle, written in binary.
FileHandle standardOutput();
// Another handle of this process's open file `descriptor` (what /dev/fd/N
// names on Linux); kNoFile and the error when there is none.
FileHandle duplicateDescriptor(int descriptor, int& error);

// Writes some of `bytes`: how many, or -1 on failure.
long writeSome(FileHandle file, const char* bytes, std::size_t count);
// The error to report for a write that wrote nothing without failing.
int noProgressError();
bool flushToDisk(FileHandle file);
// Starts writing `size` bytes of the file from `offset` to the disk, without
// waiting: the flush at the end then has less to wait for. Nothing where the
// system has no such call.
void startWritingToDisk(FileHandle file, std::uint64_t offset, std::uint64_t size);
bool closeFile(FileHandle file);
// Empties a file opened for writing, to write it again from its start.
bool truncateToStart(FileHandle file);

// Puts `from` in place of `to` in one step; false with the error when it
// cannot.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, int& error);
void removeFile(const std::filesystem::path& path);
// Flushes a directory's entries to the disk, so that a rename in it
// survives a crash.
void flushDirectory(const std::filesystem::path& directory);

// Whether the report may replace what `path` names: not a plain file the
// user may not write.
bool mayReplace(const std::filesystem::path& path);
// Whether `path` names a device or a pipe that its status in the file
// system does not show: on Windows the names reserved in every directory
// (NUL, CON and the like, with any extension) and pipes.
bool isDevice(const std::filesystem::path& path);
// This process's id, as the system's view of processes names it.
int processId();
// A write past a file-size limit fails (and is reported) instead of ending
// the process.
void failWritesPastFileSizeLimit();

}  // namespace unitnames::platform
