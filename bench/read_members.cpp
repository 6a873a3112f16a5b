// The floor for a run: opens a map archive and reads its two members whole,
// through the same library calls as the tool, and does nothing with them.
// Prints the members' sizes.
#include <StormLib.h>

#include <cstdio>
#include <string>

static bool readMember(HANDLE archive, const char* name, std::string& text) {
    HANDLE file = nullptr;
    if (!SFileOpenFileEx(archive, name, SFILE_OPEN_FROM_MPQ, &file)) return false;
    const DWORD size = SFileGetFileSize(file, nullptr);
    text.resize(size);
    DWORD count = 0;
    SFileReadFile(file, text.data(), size, &count, nullptr);
    SFileCloseFile(file);
    return count == size;
}

int main(int argc, char** argv) {
    HANDLE archive = nullptr;
    if (argc < 2 || !SFileOpenArchive(argv[1], 0, STREAM_FLAG_READ_ONLY | STREAM_FLAG_WRITE_SHARE, &archive)) return 1;
    std::string unitData, triggerStrings;
    const bool ok = readMember(archive, "war3map.w3u", unitData) && readMember(archive, "war3map.wts", triggerStrings);
    SFileCloseArchive(archive);
    std::printf("war3map.w3u %zu bytes, war3map.wts %zu bytes\n", unitData.size(), triggerStrings.size());
    return ok ? 0 : 1;
}
