// The arguments as UTF-16, so that a path in any language reaches the file
// system whole, not only the characters of the system's code page.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/main.h"

int wmain(int argc, wchar_t** argv) {
    return unitnames::runCommandLine(std::vector<std::filesystem::path>(argv + std::min(argc, 1), argv + argc));
}
