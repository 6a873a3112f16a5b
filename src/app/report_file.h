// "out.txt", written straight through: every write the report makes reaches
// the file in one system call, so a flushed line is in the file and no
// buffering layer stands between the lines and the file.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace unitnames {

class ReportFile {
public:
    // Creates or empties the file. Throws RunError when it cannot.
    explicit ReportFile(const char* path);
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    std::ostream& stream() { return stream_; }

    // Closes the file. Throws RunError when a write or the close failed.
    void close();

private:
    class Buffer : public std::streambuf {
    public:
        int descriptor = -1;
        int error = 0;  // errno of the first failed write

    protected:
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int_type overflow(int_type c) override;
    };

    std::string path_;
    Buffer buffer_;
    std::ostream stream_{&buffer_};
};

}  // namespace unitnames
