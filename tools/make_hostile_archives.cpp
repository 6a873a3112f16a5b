// make_hostile_archives DIR: writes the small archives that would cost a run
// gigabytes if the tool trusted what they declare, for the end-to-end tests
// and as fuzz seeds (tests/fixtures/hostile/):
//
//   declares_huge_tables.w3x       hash and block tables of 0x0FFFFFFF entries
//   unit_data_declares_2gib.w3x    war3map.w3u declares 2 GiB less a byte
//   strings_declare_2gib.w3x       war3map.wts declares 2 GiB less a byte
//   report_grows_to_2gib.w3x       one trigger string of 64 MiB, referenced
//                                  32 times: a report of 2 GiB
//   strings_255mib_one_number.w3x  trigger strings of 255 MiB: 45 million
//                                  blocks of one line, all under number 0
//   strings_255mib_two_numbers.w3x trigger strings of 255 MiB: 19 million
//                                  blocks under "STRING 1" and "STRING 2" in
//                                  turn
//
// make_hostile_archives --large DIR writes the one that is too large to keep
// with the sources (16 MB), for the tests to make when they are built:
//
//   strings_255mib_counting_up.w3x trigger strings of 255 MiB: 14 million
//                                  blocks under numbers counting up
#include <filesystem>
#include <iostream>
#include <string>

#include "map_writer/map_writer.h"

namespace fs = std::filesystem;
namespace mw = unitnames::mapwriter;

namespace {

std::string namesReferencing(const std::string& reference, int count) {
    mw::UnitData data;
    data.originalObjects.push_back({"hfoo", {}});
    for (int i = 0; i < count; ++i) data.originalObjects.back().modifications.push_back({"unam", 3, reference, 0});
    return mw::encodeUnitData(data);
}

}  // namespace

constexpr std::size_t kManyBlocksSize = std::size_t{255} << 20;

// Names that refer to the trigger strings of generateManyBlocks, and to a
// number they lack.
std::string manyBlocksUnitData(const char* thirdReference) {
    mw::UnitData names;
    names.originalObjects.push_back({"hfoo", {{"unam", 3, "TRIGSTR_0", 0}, {"upro", 3, "TRIGSTR_1", 0}}});
    names.originalObjects.push_back({"hpea", {{"unam", 3, thirdReference, 0}, {"unsf", 3, "TRIGSTR_99999999", 0}}});
    return mw::encodeUnitData(names);
}

// Members of trigger strings that inflate from a few kilobytes to 255 MiB,
// whose index a run must keep small: the report's lines show that the last
// text stored under a number wins.
void writeManyBlockArchives(const fs::path& dir) {
    constexpr mw::Packing kPacked = mw::Packing::kSingleUnitBzip2;
    const std::string unitData = manyBlocksUnitData("TRIGSTR_2");
    mw::writeMapArchive(dir / "strings_255mib_one_number.w3x",
                        {{"war3map.w3u", unitData},
                         {"war3map.wts", mw::generateManyBlocks(mw::ManyBlocks::kOneNumber, kManyBlocksSize), kPacked}});
    mw::writeMapArchive(
        dir / "strings_255mib_two_numbers.w3x",
        {{"war3map.w3u", unitData},
         {"war3map.wts", mw::generateManyBlocks(mw::ManyBlocks::kTwoNumbersInTurn, kManyBlocksSize), kPacked}});
}

void writeLargeArchives(const fs::path& dir) {
    mw::writeMapArchive(
        dir / "strings_255mib_counting_up.w3x",
        {{"war3map.w3u", manyBlocksUnitData("TRIGSTR_7000000")},
         {"war3map.wts", mw::generateManyBlocks(mw::ManyBlocks::kCountingUp, kManyBlocksSize),
          mw::Packing::kSingleUnitBzip2}});
}

int main(int argc, char** argv) {
    const bool large = argc == 3 && std::string(argv[1]) == "--large";
    if (argc != 2 && !large) {
        std::cerr << "usage: make_hostile_archives [--large] DIR\n";
        return 2;
    }
    try {
        const fs::path dir = argv[argc - 1];
        fs::create_directories(dir);
        if (large) {
            writeLargeArchives(dir);
            return 0;
        }
        const std::string unitData = namesReferencing("TRIGSTR_1", 1);
        const std::string strings = "STRING 1\r\n{\r\nFootman\r\n}\r\n";
        // The library takes no member of 2 GiB or more.
        constexpr std::uint32_t kAlmost2GiB = 0x7FFFFFFF;
        constexpr mw::Packing kPacked = mw::Packing::kSingleUnitBzip2;

        mw::writeMapArchive(dir / "declares_huge_tables.w3x", {{"war3map.w3u", unitData}, {"war3map.wts", strings}});
        mw::declareTableSizes(dir / "declares_huge_tables.w3x", 0x0FFFFFFF, 0x0FFFFFFF);

        // The stored data inflates to as little as the archive holds; the
        // declared size is what the library would make room for and fill.
        mw::writeMapArchive(dir / "unit_data_declares_2gib.w3x",
                            {{"war3map.w3u", std::string(1 << 20, '\0'), kPacked}, {"war3map.wts", strings}});
        mw::declareMemberSize(dir / "unit_data_declares_2gib.w3x", "war3map.w3u", kAlmost2GiB);

        std::string tinyBlocks;
        while (tinyBlocks.size() < (1 << 20)) tinyBlocks += "{\nA\n}\n";
        mw::writeMapArchive(dir / "strings_declare_2gib.w3x",
                            {{"war3map.w3u", unitData}, {"war3map.wts", tinyBlocks, kPacked}});
        mw::declareMemberSize(dir / "strings_declare_2gib.w3x", "war3map.wts", kAlmost2GiB);

        // Within every member limit: it is the report that grows.
        mw::writeMapArchive(dir / "report_grows_to_2gib.w3x",
                            {{"war3map.w3u", namesReferencing("TRIGSTR_1", 32)},
                             {"war3map.wts", "STRING 1\n{\n" + std::string(64 << 20, 'A') + "\n}\n", kPacked}});
        writeManyBlockArchives(dir);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "make_hostile_archives: " << error.what() << '\n';
        return 1;
    }
}
