// unitnames MAP_ARCHIVE: lists the unit names, proper names and suffixes that
// a map's unit data sets, with trigger-string references resolved, in
// "out.txt" in the current working directory.
#include <iostream>
#include <new>

#include "app/run.h"
#include "app/run_error.h"

int main(int argc, char** argv) {
    if (argc < 2) return 0;  // nothing asked, nothing done
    // Every failure is reported here, once.
    try {
        unitnames::runUnitNames(argv[1]);
        return 0;
    } catch (const unitnames::RunError& error) {
        std::cerr << "unitnames: " << error.what() << '\n';
        if (error.showUsage()) std::cerr << unitnames::kUsage << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "unitnames: memory: not enough to complete the run\n";
    } catch (const std::exception& error) {
        std::cerr << "unitnames: " << error.what() << '\n';
    }
    return 1;
}
