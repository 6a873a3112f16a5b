// make_map: builds a map archive for trying the tool out and for measuring it.
//
//   make_map --units LISTING --strings WTS OUT   from a unit listing and a
//                                                trigger-string file
//   make_map --generate OBJECTS OUT [STRINGS]    a large synthetic map, with
//                                                STRINGS trigger strings
//                                                (default: one per object)
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "map_writer/map_writer.h"

namespace mw = unitnames::mapwriter;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        mw::UnitData data;
        std::string strings;
        std::string out;
        if (mode == "--units" && argc == 6 && std::string(argv[3]) == "--strings") {
            data = mw::parseUnitListing(readFile(argv[2]));
            strings = readFile(argv[4]);
            out = argv[5];
        } else if (mode == "--generate" && (argc == 4 || argc == 5)) {
            const unsigned long objects = std::strtoul(argv[2], nullptr, 10);
            const unsigned long stringCount = argc == 5 ? std::strtoul(argv[4], nullptr, 10) : objects;
            data = mw::generateUnitData(objects, stringCount);
            strings = mw::generateTriggerStrings(stringCount);
            out = argv[3];
        } else {
            std::cerr << "usage: make_map --units LISTING --strings WTS OUT\n"
                         "       make_map --generate OBJECTS OUT [STRINGS]\n";
            return 2;
        }
        mw::writeMapArchive(out, {{"war3map.w3u", mw::encodeUnitData(data)}, {"war3map.wts", strings}});
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "make_map: " << error.what() << '\n';
        return 1;
    }
}
