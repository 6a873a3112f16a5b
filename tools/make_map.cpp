// make_map: builds a map archive for trying the tool out and for measuring it.
//
//   make_map --units LISTING --strings WTS [--locale CODE WTS]... OUT
//                                                from a unit listing and a
//                                                trigger-string file, with a
//                                                language's own trigger
//                                                strings for each CODE
//   make_map --generate OBJECTS OUT [STRINGS [LANGUAGES]]
//                                                a large synthetic map, with
//                                                STRINGS trigger strings
//                                                (default: one per object),
//                                                translated into LANGUAGES
//                                                of the game's (each holding
//                                                every other number)
//   make_map --generate-current OBJECTS OUT [STRINGS [LANGUAGES]]
//                                                the same objects as current
//                                                editors save them: unit data
//                                                of version 3, the names in
//                                                war3mapSkin.w3u
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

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
        std::vector<mw::Member> members;
        std::string out;
        if (mode == "--units" && argc >= 6 && argc % 3 == 0 && std::string(argv[3]) == "--strings") {
            members = {{"war3map.w3u", mw::encodeUnitData(mw::parseUnitListing(readFile(argv[2])))},
                       {"war3map.wts", readFile(argv[4])}};
            for (int at = 5; at + 2 < argc; at += 3) {
                if (std::string(argv[at]) != "--locale") throw std::runtime_error("expected --locale CODE WTS");
                // Where current editors keep a language's trigger strings.
                members.push_back({"_Locales\\" + std::string(argv[at + 1]) + ".w3mod\\war3map.wts", readFile(argv[at + 2])});
            }
            out = argv[argc - 1];
        } else if ((mode == "--generate" || mode == "--generate-current") && argc >= 4 && argc <= 6) {
            const unsigned long objects = std::strtoul(argv[2], nullptr, 10);
            const unsigned long stringCount = argc >= 5 ? std::strtoul(argv[4], nullptr, 10) : objects;
            const unsigned long languages = argc == 6 ? std::strtoul(argv[5], nullptr, 10) : 0;
            if (mode == "--generate") {
                members = {{"war3map.w3u", mw::encodeUnitData(mw::generateUnitData(objects, stringCount))},
                           {"war3map.wts", mw::generateTriggerStrings(stringCount)}};
            } else {
                const mw::CurrentUnitData current = mw::generateCurrentUnitData(objects, stringCount);
                members = {{"war3map.w3u", mw::encodeUnitData(current.unitData)},
                           {"war3map.wts", mw::generateTriggerStrings(stringCount)},
                           {"war3mapSkin.w3u", mw::encodeUnitData(current.skinUnitData)}};
            }
            for (const std::string& code : mw::gameLanguageCodes(languages)) {
                members.push_back({"_Locales\\" + code + ".w3mod\\war3map.wts", mw::generateLanguageStrings(stringCount, code)});
            }
            out = argv[3];
        } else {
            std::cerr << "usage: make_map --units LISTING --strings WTS [--locale CODE WTS]... OUT\n"
                         "       make_map --generate OBJECTS OUT [STRINGS [LANGUAGES]]\n"
                         "       make_map --generate-current OBJECTS OUT [STRINGS [LANGUAGES]]\n";
            return 2;
        }
        mw::writeMapArchive(out, members);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "make_map: " << error.what() << '\n';
        return 1;
    }
}
