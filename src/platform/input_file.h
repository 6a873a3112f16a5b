// A file opened for reading only, by the platform's own calls: unlike the
// standard streams, they can tell what a path is before reading from it, so
// that a named pipe or a device is refused instead of read (a pipe with no
// writer would wait forever). Nothing is locked: others may read, write,
// rename or delete the file meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace unitnames::platform {

class InputFile {
public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(InputFile&& other) noexcept
        : handle_(std::exchange(other.handle_, -1)), size_(other.size_), stream_(other.stream_), owned_(other.owned_) {}
    InputFile& operator=(InputFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, -1);
            size_ = other.size_;
            stream_ = other.stream_;
            owned_ = other.owned_;
        }
        return *this;
    }

    // Opens `path` (following links) if it is a regular file. Otherwise
    // returns false with `why` saying, in the system's words, why it could
    // not be opened, or what the path is instead ("it is a directory, not a
    // file"). Never waits.
    bool open(const std::filesystem::path& path, std::string& why) { return openPath(path, why, false); }
    // The same, but a named pipe is opened too, and read as a stream of
    // bytes: this waits for a program to write to it.
    bool openFileOrPipe(const std::filesystem::path& path, std::string& why) { return openPath(path, why, true); }
    // Standard input, whatever it is; it is not closed.
    void openStandardInput();

    // The file's size when it was opened; for a stream (a pipe, a terminal),
    // 0, and isStream() is true: its size is known once it is read.
    std::uint64_t size() const { return size_; }
    bool isStream() const { return stream_; }

    // Reads up to `count` bytes: the count read, 0 at the end of the file,
    // or -1 with `why` in the system's words.
    long read(char* into, std::size_t count, std::string& why);

    void close();

private:
    bool openPath(const std::filesystem::path& path, std::string& why, bool pipesToo);
    // Takes an open file of the platform's, which it closes.
    void adopt(std::intptr_t handle, std::uint64_t size, bool stream) {
        handle_ = handle;
        size_ = size;
        stream_ = stream;
        owned_ = true;
    }

    std::intptr_t handle_ = -1;
    std::uint64_t size_ = 0;
    bool stream_ = false;
    bool owned_ = true;
};

}  // namespace unitnames::platform
