// make_fuzz_seeds DIR: writes the fuzz targets' seed corpora, made from the
// sample map's fixtures and the cases the tests use, into DIR/<target>/.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "map_writer/map_writer.h"

namespace fs = std::filesystem;
namespace mw = unitnames::mapwriter;
using namespace std::string_literals;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeSeed(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_fuzz_seeds FIXTURES_DIR OUT_DIR\n";
        return 2;
    }
    const fs::path fixtures = argv[1];
    const fs::path out = argv[2];
    const std::string strings = readFile(fixtures / "war3map.wts");
    const std::string unitData = mw::encodeUnitData(mw::parseUnitListing(readFile(fixtures / "units.txt")));

    const fs::path texts = out / "trigger_strings";
    writeSeed(texts, "sample.wts", strings);
    writeSeed(texts, "lf.wts", "STRING 1\n{\nAlpha\n}\n\nSTRING 2\n// comment\n{\nFirst\nSecond\n}\n");
    writeSeed(texts, "edges.wts",
              "{\nbefore any id\n}\nSTRING\n{\n\n}\nSTRING12\n {\n{ dropped\nSTRING 3\n }\n\0zero\n} x\n"
              "STRING -2147483649\n{\nA\0B\n}\nTRIGSTR_12abc\nTRIGSTR_\nSTRING 9\n{\nopen"s);

    const fs::path walks = out / "unit_data";
    writeSeed(walks, "worked_example.w3u",
              "\x02\0\0\0\x01\0\0\0ABCD\0\0\0\0\x03\0\0\0unam\x03\0\0\0Scout\0\0\0\0\0"
              "upro\x03\0\0\0TRIGSTR_12\0\0\0\0\0unsf\0\0\0\0\x05\0\0\0\0\0\0\0\0\0\0\0"s);
    writeSeed(walks, "sample.w3u", unitData);
    writeSeed(walks, "sample_cut.w3u", unitData.substr(0, unitData.size() / 2));
    writeSeed(walks, "references.w3u",
              mw::encodeUnitData({2, {{"hfoo", {{"unam", 3, "TRIGSTR_1", 0}, {"upro", 3, "TRIGSTR_2", 0},
                                               {"unsf", 3, "a\nb", 0}, {"unam", 0, "", 7}}}},
                                  {{"\0oops"s, {{"upro", 3, "TRIGSTR_", 0}}}}}));

    writeSeed(walks, "version3.w3u",
              mw::encodeUnitData({3,
                                  {{"hfoo", {}, std::vector<mw::ModificationSet>{{0, {{"unam", 3, "TRIGSTR_1", 0}}},
                                                                                  {1, {{"uhpm", 0, "", 5}}}}},
                                   {"hpea", {}, std::vector<mw::ModificationSet>{}}},
                                  {{"h000hfoo", {{"unsf", 3, "Gamma", 0}, {"uico", 3, "icon", 0}}}}}));

    // The layout with a level and a data pointer in every modification.
    const std::string abilities = mw::encodeUnitData(mw::parseUnitListing(readFile(fixtures / "abilities.txt")));
    const std::string upgrades = mw::encodeUnitData(mw::parseUnitListing(readFile(fixtures / "upgrades.txt")));
    const std::string items = mw::encodeUnitData(mw::parseUnitListing(readFile(fixtures / "items.txt")));
    writeSeed(walks, "abilities.w3a", abilities);
    writeSeed(walks, "upgrades.w3q", upgrades);

    // As current editors save maps: version 3, the names in the skin member.
    const mw::CurrentUnitData current = mw::generateCurrentUnitData(3, 3);

    // Catalogs for the names the catalog target writes into its table.
    const fs::path catalogs = out / "translation_catalog";
    writeSeed(catalogs, "names.po",
              "msgid \"\"\nmsgstr \"\"\n\"Language: de_DE\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
              "#. TRIGSTR_1\n#: war3map.w3u\nmsgctxt \"a/unam\"\nmsgid \"One\"\nmsgstr \"Eins\\r\"\n\n"
              "msgctxt \"b/unam\"\nmsgid \"Three\"\nmsgstr \"\"\n\"Drei\\n\"\n\"Zeilen\"\n\n"
              "#, fuzzy\nmsgctxt \"c/unam\"\nmsgid \"Literal\"\nmsgstr \"Wort\"\n\n"
              "msgid \"x\"\nmsgid_plural \"xs\"\nmsgstr[0] \"y\"\nmsgstr[1] \"ys\"\n\n"
              "#~ msgctxt \"a/unam\"\n#~ msgid \"Old\"\n#~ msgstr \"Alt\"\n");
    // As version 1.2 of the tool wrote catalogs of tables whose lines end in
    // CR LF: a CR at the end of each string, CR CR LF between lines.
    writeSeed(catalogs, "version_1_2.po",
              "msgctxt \"b/unam\"\nmsgid \"\"\n\"Three\\r\\r\\n\"\n\"lines\\r\"\nmsgstr \"\"\n\"Drei\\r\\r\\n\"\n\"Zeilen\\r\"\n\n"
              "msgctxt \"war3map.w3i\"\nmsgid \"Map\\r\"\nmsgstr \"Karte\\r\"\n");
    writeSeed(catalogs, "crlf_escapes.po",
              "\xEF\xBB\xBFmsgctxt \"a/unam\"\r\nmsgid \"One\"\r\nmsgstr \"\\x45\\151ns\\t\\\"\\a\\?\"\r\n");

    const fs::path archives = out / "map_archive";
    const fs::path scratch = out / "scratch.w3x";
    for (const mw::ArchiveVariant& variant : mw::archiveVariants()) {
        mw::writeMapArchive(scratch, {{"war3map.w3u", unitData, variant.packing}, {"war3map.wts", strings, variant.packing}},
                            variant.options);
        writeSeed(archives, std::string(variant.name) + ".w3x", readFile(scratch));
    }
    mw::writeMapArchive(scratch, {{"war3map.w3u", unitData}});
    writeSeed(archives, "no_strings.w3x", readFile(scratch));
    mw::writeMapArchive(scratch, {{"war3map.w3u", mw::encodeUnitData(current.unitData)},
                                  {"war3map.wts", mw::generateTriggerStrings(3)},
                                  {"war3mapSkin.w3u", mw::encodeUnitData(current.skinUnitData)}});
    writeSeed(archives, "current_editor.w3x", readFile(scratch));
    // A map translated as current editors keep languages, and as older ones
    // did, under locale IDs.
    mw::writeMapArchive(scratch, {{"war3map.w3u", unitData},
                                  {"war3map.wts", strings},
                                  {"_Locales\\deDE.w3mod\\war3map.wts", "STRING 2\r\n{\r\nDorfbewohner\r\n}\r\n"},
                                  {"war3map.wts", "STRING 3\n{\nТралл\n}\n", mw::Packing::kZlib, 0x0419}});
    writeSeed(archives, "languages.w3x", readFile(scratch));
    // Every kind of object the sample names.
    mw::writeMapArchive(scratch, {{"war3map.w3u", unitData},
                                  {"war3map.wts", strings},
                                  {"war3mapSkin.w3t", items},
                                  {"war3mapSkin.w3a", abilities},
                                  {"war3mapSkin.w3q", upgrades}});
    writeSeed(archives, "kinds.w3x", readFile(scratch));
    // Every text the sample shows: the members that use the map's own texts
    // too, a script in a folder of the archive's.
    mw::writeMapArchive(scratch,
                        {{"war3map.w3u", unitData},
                         {"war3map.wts", strings},
                         {"war3mapSkin.w3a", abilities},
                         {"war3map.w3i", mw::encodeMapInfo(mw::parseMapInfoListing(readFile(fixtures / "map_info.txt")))},
                         {"war3map.j", readFile(fixtures / "war3map.j")},
                         {"scripts\\war3map.j", "call DisplayTextToForce(GetPlayersAll(), \"TRIGSTR_0017\")\n"}});
    writeSeed(archives, "every_text.w3x", readFile(scratch));
    mw::writeMapArchive(scratch, {{"war3map.w3u", unitData.substr(0, 40)}, {"war3map.wts", ""}});
    writeSeed(archives, "cut_unit_data.w3x", readFile(scratch));
    // The shapes of the hostile archives whose trigger strings inflate to
    // 255 MiB of small blocks, at 2 MiB (those take the instrumented build
    // half a minute a run), and as texts of 4 KiB.
    for (const auto& [name, shape] : {std::pair{"many_blocks_one_number", mw::ManyBlocks::kOneNumber},
                                      std::pair{"many_blocks_two_numbers", mw::ManyBlocks::kTwoNumbersInTurn},
                                      std::pair{"many_blocks_counting_up", mw::ManyBlocks::kCountingUp}}) {
        const std::string blocks = mw::generateManyBlocks(shape, std::size_t{2} << 20);
        writeSeed(texts, std::string(name) + ".wts", blocks.substr(0, 4096));
        // Blocks under numbers counting up hardly compress: 150 KB.
        if (shape == mw::ManyBlocks::kCountingUp) continue;
        mw::writeMapArchive(scratch, {{"war3map.w3u", unitData}, {"war3map.wts", blocks, mw::Packing::kSingleUnitBzip2}});
        writeSeed(archives, std::string(name) + ".w3x", readFile(scratch));
    }
    fs::remove(scratch);
    return 0;
}
