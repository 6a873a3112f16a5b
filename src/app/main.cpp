// unitnames MAP_ARCHIVE: lists the unit names, proper names and suffixes that
// a map's unit data sets, with trigger-string references resolved, in
// "out.txt" in the current working directory.
#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "app/run.h"
#include "common/run_error.h"

namespace {

// Every failure is reported here, once.
int runAndReport(const std::filesystem::path& archivePath) {
    try {
        unitnames::runUnitNames(archivePath);
        return 0;
    } catch (const unitnames::RunError& error) {
        for (const std::string& message : error.messages()) std::cerr << "unitnames: " << message << '\n';
        if (error.showUsage()) std::cerr << unitnames::kUsage << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "unitnames: memory: not enough to complete the run\n";
    } catch (const std::exception& error) {
        std::cerr << "unitnames: " << error.what() << '\n';
    }
    return 1;
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-16, so that a path in any language reaches the archive
// library whole, not only the characters of the system's code page.
int wmain(int argc, wchar_t** argv) {
#else
// The argument's bytes go to the archive library unchanged.
int main(int argc, char** argv) {
#endif
    if (argc < 2) return 0;  // nothing asked, nothing done
    return runAndReport(std::filesystem::path(argv[1]));
}
