// Read-only access to the map archive: opening it and loading members whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/arriving_buffer.h"
#include "common/byte_buffer.h"

namespace unitnames {

class MapArchive {
public:
    // The most the tool reads of one member, and of all members together.
    // Real maps stay far below it.
    static constexpr std::uint64_t kMemberSizeLimit = std::uint64_t{256} << 20;

    // Opens the archive for reading only, letting other processes write to
    // the file meanwhile. Throws RunError (with the usage) when it cannot be
    // opened.
    explicit MapArchive(std::filesystem::path path);

    // How messages name one of its members: "<archive path>: <member>".
    std::string describeMember(const char* memberName) const;

    // A member opened for loading: its size checked and its buffer
    // allocated. Its bytes arrive in the buffer when it is loaded: the
    // member text, exactly the bytes it holds, nothing converted.
    class MemberLoad {
    public:
        const std::shared_ptr<ArrivingBuffer>& bytes() const { return bytes_; }
        // How messages name the member: "<archive path>: <member>".
        const std::string& what() const { return what_; }
        // Reads the whole member into the buffer in steps, each step's bytes
        // readable as soon as it is read, and closes the buffer and the
        // member. Throws RunError when the member cannot be read in full (a
        // read error or damaged data); the buffer then ends where the
        // readable bytes do.
        void load();

    private:
        friend class MapArchive;
        struct Closer {
            void operator()(void* handle) const;
        };
        std::string what_;
        std::unique_ptr<void, Closer> file_;
        std::shared_ptr<ArrivingBuffer> bytes_;
    };

    // Opens one member; nothing when the archive has no such member (a map
    // may lack some). Throws RunError when the member cannot be opened, is
    // too large, or its buffer cannot be had.
    std::optional<MemberLoad> openMemberFile(const char* memberName);

    // Releases the archive file; nothing can be opened afterwards, and every
    // member opened must have been loaded.
    void close() { handle_.reset(); }

private:
    struct Closer {
        void operator()(void* handle) const;
    };

    std::filesystem::path path_;
    std::unique_ptr<void, Closer> handle_;
    std::uint64_t openedBytes_ = 0;  // of the members opened so far
};

}  // namespace unitnames
