// make_map: builds a map archive for trying the tool out and for measuring it.
//
//   make_map --units LISTING --strings WTS [--locale CODE WTS]...
//            [--objects MEMBER LISTING]... [--map-info LISTING]
//            [--member NAME FILE]... OUT
//                                                from a unit listing and a
//                                                trigger-string file, with a
//                                                language's own trigger
//                                                strings for each CODE,
//                                                object data of other kinds
//                                                (war3map.w3a, ...) from
//                                                listings of their own, the
//                                                map information
//                                                (war3map.w3i) from a listing,
//                                                and any other member (a
//                                                script) as a file holds it
//   make_map --generate OBJECTS OUT [STRINGS [LANGUAGES]]
//                                                a large synthetic map, with
//                                                STRINGS trigger strings
//                                                (default: one per object),
//                                                translated into LANGUAGES
//                                                of the game's (each holding
//                                                every other number)
//   make_map --generate-repeated OBJECTS DISTINCT OUT
//                                                OBJECTS objects that repeat
//                                                DISTINCT ones, codes and
//                                                names, as objects copied in
//                                                the editor do
//   make_map --generate-current OBJECTS OUT [STRINGS [LANGUAGES]]
//                                                the same objects as current
//                                                editors save them: unit data
//                                                of version 3, the names in
//                                                war3mapSkin.w3u
//   make_map --generate-kinds OBJECTS OUT [STRINGS]
//                                                OBJECTS objects of every
//                                                kind, as current editors
//                                                save them: units as above,
//                                                the names of the others in
//                                                their skin twins (doodads'
//                                                in war3map.w3d), those of
//                                                abilities and upgrades at
//                                                two levels
//   make_map --generate-texts OBJECTS OUT [STRINGS [SCRIPT_MB]]
//                                                the same objects with every
//                                                text field of their kinds
//                                                (units too, in their skin
//                                                twin), a tenth more trigger
//                                                strings that no object uses,
//                                                the map's own texts, used by
//                                                the map information and a
//                                                script of SCRIPT_MB MB
//                                                (default 1)
//   make_map --generate-script-texts OBJECTS OUT CALLS [none]
//                                                the map of --generate with a
//                                                script of CALLS calls of the
//                                                game's display functions,
//                                                each with a literal text
//                                                (none: of other functions)
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "map_writer/map_writer.h"
#include "records/object_kinds.h"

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
        const std::vector<std::string> args(argv + 1, argv + argc);
        std::vector<mw::Member> members;
        std::string out;
        const auto usage = [] {
            std::cerr << "usage: make_map --units LISTING --strings WTS [--locale CODE WTS]... [--objects MEMBER LISTING]...\n"
                         "                [--map-info LISTING] [--member NAME FILE]... OUT\n"
                         "       make_map --generate OBJECTS OUT [STRINGS [LANGUAGES]]\n"
                         "       make_map --generate-repeated OBJECTS DISTINCT OUT\n"
                         "       make_map --generate-current OBJECTS OUT [STRINGS [LANGUAGES]]\n"
                         "       make_map --generate-kinds OBJECTS OUT [STRINGS]\n"
                         "       make_map --generate-texts OBJECTS OUT [STRINGS [SCRIPT_MB]]\n"
                         "       make_map --generate-script-texts OBJECTS OUT CALLS [none]\n";
            return 2;
        };
        if (mode == "--units" && args.size() >= 5 && args[2] == "--strings") {
            members = {{"war3map.w3u", mw::encodeUnitData(mw::parseUnitListing(readFile(args[1])))},
                       {"war3map.wts", readFile(args[3])}};
            std::size_t at = 4;
            for (; at + 1 < args.size();) {
                const std::string& option = args[at];
                if (option == "--map-info" && at + 2 < args.size()) {
                    members.push_back({"war3map.w3i", mw::encodeMapInfo(mw::parseMapInfoListing(readFile(args[at + 1])))});
                    at += 2;
                    continue;
                }
                if (at + 3 >= args.size()) return usage();
                if (option == "--locale") {
                    // Where current editors keep a language's trigger strings.
                    members.push_back({"_Locales\\" + args[at + 1] + ".w3mod\\war3map.wts", readFile(args[at + 2])});
                } else if (option == "--objects") {
                    members.push_back({args[at + 1], mw::encodeUnitData(mw::parseUnitListing(readFile(args[at + 2])))});
                } else if (option == "--member") {
                    members.push_back({args[at + 1], readFile(args[at + 2])});
                } else {
                    return usage();
                }
                at += 3;
            }
            if (at + 1 != args.size()) return usage();
            out = args.back();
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
        } else if (mode == "--generate-script-texts" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "none"))) {
            const unsigned long objects = std::strtoul(argv[2], nullptr, 10);
            members = {{"war3map.w3u", mw::encodeUnitData(mw::generateUnitData(objects, objects))},
                       {"war3map.wts", mw::generateTriggerStrings(objects)},
                       {"war3map.j", mw::generateDisplayScript(std::strtoul(argv[4], nullptr, 10), argc == 5)}};
            out = argv[3];
        } else if (mode == "--generate-repeated" && argc == 5) {
            const unsigned long objects = std::strtoul(argv[2], nullptr, 10);
            const unsigned long distinct = std::strtoul(argv[3], nullptr, 10);
            members = {{"war3map.w3u", mw::encodeUnitData(mw::generateUnitData(objects, distinct, true, distinct))},
                       {"war3map.wts", mw::generateTriggerStrings(distinct)}};
            out = argv[4];
        } else if ((mode == "--generate-kinds" && (argc == 4 || argc == 5)) ||
                   (mode == "--generate-texts" && argc >= 4 && argc <= 6)) {
            const bool texts = mode == "--generate-texts";
            const unsigned long objects = std::strtoul(argv[2], nullptr, 10);
            const unsigned long stringCount = argc >= 5 ? std::strtoul(argv[4], nullptr, 10) : objects;
            // The map's own texts: numbers after those the objects use.
            const unsigned long mapTexts = texts ? std::max(1UL, stringCount / 10) : 0;
            members = {{"war3map.wts", mw::generateTriggerStrings(stringCount + mapTexts)}};
            for (const unitnames::ObjectKind& kind : unitnames::kObjectKinds) {
                std::vector<std::string> fields;
                for (const unitnames::TextField& field : kind.fields) {
                    if (texts || field.name) fields.emplace_back(field.code);
                }
                if (&kind == &unitnames::kUnitKind && !texts) {
                    const mw::CurrentUnitData units = mw::generateCurrentUnitData(objects, stringCount);
                    members.push_back({"war3map.w3u", mw::encodeUnitData(units.unitData)});
                    members.push_back({"war3mapSkin.w3u", mw::encodeUnitData(units.skinUnitData)});
                    continue;
                }
                // Doodads keep their names in their own member.
                const bool namesInSkin = kind.name != "doodads";
                const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(kind.name[0])));
                const mw::CurrentUnitData data =
                    mw::generateKindData(objects, stringCount, fields, kind.hasLevels, 2, namesInSkin, letter);
                members.push_back({std::string(kind.member), mw::encodeUnitData(data.unitData)});
                if (namesInSkin) members.push_back({std::string(kind.skinMember), mw::encodeUnitData(data.skinUnitData)});
            }
            if (texts) {
                const std::size_t scriptBytes =
                    static_cast<std::size_t>((argc == 6 ? std::strtod(argv[5], nullptr) : 1.0) * 1e6);
                const std::string first = "TRIGSTR_" + std::to_string(stringCount);
                members.push_back({"war3map.w3i", mw::encodeMapInfo({first, "", first, "", ""})});
                members.push_back({"war3map.j", mw::generateScript(scriptBytes, stringCount, mapTexts)});
            }
            out = argv[3];
        } else {
            return usage();
        }
        mw::writeMapArchive(out, members);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "make_map: " << error.what() << '\n';
        return 1;
    }
}
