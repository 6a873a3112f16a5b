// hold_file FILE: a Windows program that holds FILE open, as an editor or a
// viewer does (sharing reading and writing, not deletion), until a file named
// "release" appears in its working directory. It prints "holding" once it
// holds the file.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    std::printf("holding\n");
    std::fflush(stdout);
    for (int wait = 0; wait < 600 && GetFileAttributesW(L"release") == INVALID_FILE_ATTRIBUTES; ++wait) Sleep(50);
    CloseHandle(held);
    return 0;
}
