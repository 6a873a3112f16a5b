// A report's bytes on their way to its stream: built up in a buffer that is
// reused for every record and handed on whole, or in slices of 64 KiB where
// a record grows longer (a trigger string can be as long as its member).
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace unitnames {

class ReportOutput {
public:
    explicit ReportOutput(std::ostream& stream) : stream_(stream) {}

    std::string& buffer() { return buffer_; }
    // Hands the buffer on once it holds a slice's worth.
    void flushIfLong() {
        if (buffer_.size() >= kSlice) flush();
    }
    // Appends `bytes` a slice at a time, handing the buffer on as it fills.
    void appendInSlices(std::string_view bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
            buffer_.append(bytes.substr(at, kSlice));
            flushIfLong();
        }
    }
    // Hands on what the buffer holds; false once the stream can take no more.
    bool flush() {
        stream_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
        return static_cast<bool>(stream_);
    }

    static constexpr std::size_t kSlice = std::size_t{64} << 10;

private:
    std::ostream& stream_;
    std::string buffer_;
};

// Calls `each(piece)` for the pieces of a trigger string's text between its
// line feeds, and `join()` between them: the view holds a block's lines as
// the file does, one line feed apart, where the text joins them with CR LF.
template <typename Each, typename Join>
void forEachLine(std::string_view text, bool linesJoined, Each each, Join join) {
    if (!linesJoined) {
        each(text);
        return;
    }
    for (std::size_t lineFeed; (lineFeed = text.find('\n')) != std::string_view::npos;) {
        each(text.substr(0, lineFeed));
        join();
        text.remove_prefix(lineFeed + 1);
    }
    each(text);
}

}  // namespace unitnames
