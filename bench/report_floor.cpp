// The least any run must cost: open the map archive, read its members
// ("war3map.w3u", "war3map.wts" and, where the map has it, "war3mapSkin.w3u")
// whole through the same library calls as the tool, and write a given report
// as the tool does: to a temporary file beside out.txt, in blocks of 1 MiB,
// flushed to the disk and renamed to out.txt. It does none of the tool's own
// work: the report's bytes come ready-made from REPORT, read in blocks so
// they add nothing to the peak memory. It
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

#include "platform/large_memory.h"

namespace {

// Reads a member into `bytes`, which the caller keeps to the end of the run,
// as a run holds both members at once.
struct FreeLarge {
    void operator()(char* block) const { unitnames::platform::freeLarge(block); }
};
using Buffer = std::unique_ptr<char, FreeLarge>;

bool readMember(HANDLE archive, const char* name, Buffer& bytes, DWORD& size) {
    HANDLE file = nullptr;
    if (!SFileOpenFileEx(archive, name, SFILE_OPEN_FROM_MPQ, &file)) return false;
    size = SFileGetFileSize(file, nullptr);
    bytes.reset(static_cast<char*>(unitnames::platform::allocateLarge(size)));
    if (!bytes) return false;
    DWORD count = 0;
    SFileReadFile(file, bytes.get(), size, &count, nullptr);
    SFileCloseFile(file);
    return count == size;
}

// Copies `in` to `out` in blocks of the tool's size.
bool copyInBlocks(int in, int out) {
    static char block[1 << 20];
    for (ssize_t got; (got = read(in, block, sizeof block)) != 0;) {
        if (got < 0 || write(out, block, static_cast<std::size_t>(got)) != got) return false;
    }
    return true;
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
    const int out = open("out.txt.floor.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool written = in >= 0 && out >= 0 && copyInBlocks(in, out) && fsync(out) == 0 && close(out) == 0 &&
                         rename("out.txt.floor.tmp", "out.txt") == 0;
    return read && written ? 0 : 1;
}
