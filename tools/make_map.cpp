// make_map: builds a map archive for trying the tool out and for measuring it.
//
//   make_map --units LISTING --strings WTS OUT   from a unit listing and a
//                                                trigger-string file
//   make_map --generate OBJECTS OUT              a large synthetic map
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

// Every object sets a name, a proper name through a trigger string, and a
// suffix, among fields the report passes over, as real maps do.
void generate(unsigned long objects, mw::UnitData& data, std::string& strings) {
    for (unsigned long i = 0; i < objects; ++i) {
        const std::string n = std::to_string(i);
        // Custom objects carry their own code and the code they derive from.
        std::string codes = "h000hfoo";
        for (unsigned long rest = i, at = 3; at > 0 && rest > 0; rest /= 36, --at) {
            codes[at] = "0123456789abcdefghijklmnopqrstuvwxyz"[rest % 36];
        }
        // Changed standard objects carry only their own code.
        const bool custom = i % 2 != 0;
        mw::UnitObject object{custom ? codes : codes.substr(0, 4), {}};
        object.modifications = {
            {"unam", 3, "Footman Captain of the Watch " + n, 0},
            {"upro", 3, "TRIGSTR_" + n, 0},
            {"unsf", 3, "(Level " + std::to_string(i % 10 + 1) + " Veteran of Many Battles)", 0},
            {"uhpm", 0, "", 420},
            {"umpm", 0, "", 200},
            {"ua1b", 0, "", 12},
            {"udef", 1, "", 0x40000000},
            {"uico", 3, "ReplaceableTextures\\CommandButtons\\BTNFootman" + n + ".blp", 0},
        };
        (custom ? data.customObjects : data.originalObjects).push_back(std::move(object));
        strings += "STRING " + n + "\n{\nCaptain " + n + " of the Watch\n}\n\n";
    }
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
        } else if (mode == "--generate" && argc == 4) {
            generate(std::strtoul(argv[2], nullptr, 10), data, strings);
            out = argv[3];
        } else {
            std::cerr << "usage: make_map --units LISTING --strings WTS OUT\n"
                         "       make_map --generate OBJECTS OUT\n";
            return 2;
        }
        mw::writeMapArchive(out, {{"war3map.w3u", mw::encodeUnitData(data)}, {"war3map.wts", strings}});
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "make_map: " << error.what() << '\n';
        return 1;
    }
}
