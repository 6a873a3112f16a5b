// The arguments' bytes go to the file system unchanged.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/main.h"

int main(int argc, char** argv) {
    return unitnames::runCommandLine(std::vector<std::filesystem::path>(argv + std::min(argc, 1), argv + argc));
}
