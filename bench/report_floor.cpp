// The least any run must cost: open the map archive, read its members
// ("war3map.w3u", "war3map.wts" and, where the map has it, "war3mapSkin.w3u")
// whole through the same library calls as the tool, and write a given report
// to out.txt with one write per line, as the tool's per-line flush does. It
// does none of the tool's own work: the report's bytes come ready-made from
// REPORT, read in small blocks so they add nothing to the peak memory. It
// allocates the members' buffers as the tool does (huge pages where the
// system offers them), so that the comparison measures the tool's own work.
// It prints the sizes of the unit data (both members together) and of the
// trigger strings.
//
//   report_floor MAP REPORT
#include <StormLib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/large_allocation.h"

namespace {

// Reads a member into `bytes`, which the caller keeps to the end of the run,
// as a run holds both members at once.
struct FreeLarge {
    void operator()(char* block) const { unitnames::freeLarge(block); }
};
using Buffer = std::unique_ptr<char, FreeLarge>;

bool readMember(HANDLE archive, const char* name, Buffer& bytes, DWORD& size) {
    HANDLE file = nullptr;
    if (!SFileOpenFileEx(archive, name, SFILE_OPEN_FROM_MPQ, &file)) return false;
    size = SFileGetFileSize(file, nullptr);
    bytes.reset(static_cast<char*>(unitnames::allocateLarge(size)));
    if (!bytes) return false;
    DWORD count = 0;
    SFileReadFile(file, bytes.get(), size, &count, nullptr);
    SFileCloseFile(file);
    return count == size;
}

// Writes each line of `in`, CR LF included, with one write call.
bool copyLineByLine(int in, int out) {
    std::string pending;
    char block[1 << 16];
    for (ssize_t got; (got = read(in, block, sizeof block)) != 0;) {
        if (got < 0) return false;
        pending.append(block, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find("\r\n", start)) != std::string::npos; start = end + 2) {
            if (write(out, pending.data() + start, end + 2 - start) < 0) return false;
        }
        pending.erase(0, start);
    }
    return pending.empty() || write(out, pending.data(), pending.size()) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: report_floor MAP REPORT\n");
        return 2;
    }
    HANDLE archive = nullptr;
    if (!SFileOpenArchive(argv[1], 0, STREAM_FLAG_READ_ONLY | STREAM_FLAG_WRITE_SHARE | MPQ_OPEN_NO_LISTFILE |
                                          MPQ_OPEN_NO_ATTRIBUTES | MPQ_OPEN_FORCE_MPQ_V1, &archive)) {
        return 1;
    }
    Buffer unitData;
    Buffer triggerStrings;
    Buffer skinUnitData;
    DWORD unitDataSize = 0;
    DWORD triggerStringSize = 0;
    DWORD skinUnitDataSize = 0;
    bool read = readMember(archive, "war3map.w3u", unitData, unitDataSize) &&
                readMember(archive, "war3map.wts", triggerStrings, triggerStringSize);
    if (SFileHasFile(archive, "war3mapSkin.w3u")) {
        read = read && readMember(archive, "war3mapSkin.w3u", skinUnitData, skinUnitDataSize);
    }
    SFileCloseArchive(archive);
    std::printf("%lu %lu\n", static_cast<unsigned long>(unitDataSize) + skinUnitDataSize,
                static_cast<unsigned long>(triggerStringSize));
    const int in = open(argv[2], O_RDONLY);
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = in >= 0 && out >= 0 && copyLineByLine(in, out);
    return read && written && close(out) == 0 ? 0 : 1;
}
