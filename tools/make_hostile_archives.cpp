// make_hostile_archives DIR: writes the small archives that would cost a run
// gigabytes if the tool trusted what they declare, for the end-to-end tests
// and as fuzz seeds (tests/fixtures/hostile/):
//
//   declares_huge_tables.w3x       hash and block tables of 0x0FFFFFFF entries
//   unit_data_declares_2gib.w3x    war3map.w3u declares 2 GiB less a byte
//   strings_declare_2gib.w3x       war3map.wts declares 2 GiB less a byte
//   report_grows_to_2gib.w3x       one trigger string of 64 MiB, referenced
//                                  32 times: a report of 2 GiB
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

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_hostile_archives DIR\n";
        return 2;
    }
    try {
        const fs::path dir = argv[1];
        fs::create_directories(dir);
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
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "make_hostile_archives: " << error.what() << '\n';
        return 1;
    }
}
