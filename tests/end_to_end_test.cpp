// Runs the built executable on real archives made with the archive library,
// from a temporary working directory, and compares "out.txt" byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive_cipher.h"
#include "map_writer/map_writer.h"
#include "support/end_to_end.h"
#include "support/tool_run.h"

using namespace std::string_literals;
namespace fs = std::filesystem;
namespace mw = unitnames::mapwriter;
using unitnames::testing::runTool;
using unitnames::testing::ToolLimits;
using unitnames::testing::ToolResult;

namespace {

using namespace unitnames::testing;

const std::string kUsage =
    "usage: unitnames [-o FILE] [-f text|json|csv|po] [-l CODE|all] [-k KINDS] [-F FIELDS | -a] [--] MAP\n"
    "       unitnames -f wts -c CATALOG [-o FILE] [-l CODE] [-k KINDS] [-F FIELDS | -a] [--] MAP\n"
    "       unitnames -f map -c CATALOG -o MAP [-l CODE] [-k KINDS] [-F FIELDS | -a] [--] MAP\n"
    "       unitnames -f check -c CATALOG [-o FILE] [-l CODE] [-k KINDS] [-F FIELDS | -a] [--] MAP\n"
    "       unitnames -h | --help | --version\n";

// A small map: names, proper names and suffixes, references, UTF-8 text, and
// fields the report passes over.
std::string sampleUnitData() {
    return mw::encodeUnitData(
        {2,
         {{"hfoo", {text("unam", "Footman Captain"), {"ugol", 0, "", 150}, text("upro", "TRIGSTR_001")}},
          {"hpea", {text("uico", "BTNPeasant.blp"), text("unam", "TRIGSTR_2"), text("unsf", "(Builder)")}}},
         {{"h000hkni", {text("unam", "Рыцарь"), text("upro", "TRIGSTR_3"), text("unsf", "TRIGSTR_404")}}}});
}
const std::string kSampleStrings =
    "\xEF\xBB\xBFSTRING 1\r\n{\r\nSir Aldric\r\n}\r\n\r\nSTRING 2\r\n// a comment\r\n{\r\nVillager\r\n}\r\n"
    "STRING 3\r\n{\r\n騎士団長\r\nof the Watch\r\n}\r\n";
const std::string kSampleReport =
    "\"hfoo\": unam=Footman Captain\r\n"
    "\"hfoo\": upro=Sir Aldric\r\r\n"
    "\"hpea\": unam=Villager\r\r\n"
    "\"hpea\": unsf=(Builder)\r\n"
    "\"h000hkni\": unam=Рыцарь\r\n"
    "\"h000hkni\": upro=騎士団長\r\r\r\nof the Watch\r\r\n"
    "\"h000hkni\": unsf=\r\n";

std::vector<mw::Member> sampleMembers(mw::Packing packing = mw::Packing::kZlib) {
    return {{"war3map.w3u", sampleUnitData(), packing}, {"war3map.wts", kSampleStrings, packing}};
}

TEST_F(EndToEnd, ReportsEveryArchiveVariant) {
    for (const mw::ArchiveVariant& variant : mw::archiveVariants()) {
        SCOPED_TRACE(variant.name);
        const ToolResult result = runOnMap(writeMap(sampleMembers(variant.packing), variant.options));
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readFile(report()), kSampleReport);
    }
}

// Map files are named in their authors' languages.
TEST_F(EndToEnd, OpensPathsInAnyLanguage) {
    fs::create_directories(maps_ / "Карты 地図 지도");
    const fs::path map = writeMap(sampleMembers(), {}, "Карты 地図 지도/Ущелье — 峡谷 (ñandú) 협곡.w3x");
    ToolResult result = runOnMap(map);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(report()), kSampleReport);

    const fs::path missing = maps_ / "Карты 地図 지도" / "Нет — 無い.w3x";
    result = run({missing.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "unitnames: " + missing.string() + ": cannot open as a map archive: No such file or directory\n");
}

// A Windows console shows bytes in its own code page: messages reach it
// through its wide-character interface, so that a map named in any language
// is named right on the terminal. Runs against the Windows executable under
// Wine, with its output on a terminal that `script` makes.
TEST_F(EndToEnd, NamesMapsInAnyLanguageOnAWindowsConsole) {
    if (!unitnames::testing::underRunner()) GTEST_SKIP() << "for the Windows executable, under Wine";
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "needs script (Debian: bsdutils) for a terminal";
    const std::string missing = "карта地图 №1.w3x";
    const std::vector<std::string> utf8Terminal = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    // A terminal wide enough that the console does not wrap the line.
    const auto onTerminal = [&](const std::string& argument) {
        return unitnames::testing::runCommand(
            {"script", "-qec", "stty cols 1000; " + unitnames::testing::toolShellCommand({argument}), "/dev/null"},
            work_, utf8Terminal);
    };
    ToolResult result = onTerminal(missing);
    EXPECT_NE(result.out.find("unitnames: " + missing + ": cannot open as a map archive: No such file or directory"),
              std::string::npos)
        << result.out;

    result = onTerminal("--help");
    EXPECT_NE(result.out.find(kUsage.substr(0, kUsage.find('\n'))), std::string::npos) << result.out;

    // Redirected, the message is the UTF-8 bytes.
    result = run({missing});
    EXPECT_EQ(result.err, "unitnames: " + missing + ": cannot open as a map archive: No such file or directory\n");
}

TEST_F(EndToEnd, UsesOnlyTheFirstArgument) {
    const fs::path map = writeMap(sampleMembers());
    const ToolResult result = runOnMap(map, {"missing.w3x", "--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(report()), kSampleReport);
    EXPECT_FALSE(fs::exists(maps_ / "out.txt")) << "the report belongs in the working directory";
}

struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;  // MAP stands for the sample map's path
    int exitStatus;
    std::string out;                     // REPORT stands for the sample report
    std::string err;                     // MAP as above
    std::vector<std::string> files;      // what the working directory holds afterwards
    std::string reportFile = {};         // the file that must hold the sample report
};

TEST_F(EndToEnd, TakesOptionsBeforeTheMap) {
    const fs::path map = writeMap(sampleMembers());
    fs::copy_file(map, maps_ / "-dash.w3x");
    const std::string usageError = "\n" + kUsage;
    std::vector<CommandLineCase> cases = {
        {"no argument", {}, 0, "", "", {}},
        {"help", {"--help"}, 0, "HELP", "", {}},
        {"help, short", {"-h", "MAP"}, 0, "HELP", "", {}},
        {"version", {"--version"}, 0, "VERSION", "", {}},
        {"the default report", {"MAP"}, 0, "", "", {"out.txt"}, "out.txt"},
        {"-o FILE", {"-o", "names.txt", "MAP"}, 0, "", "", {"names.txt"}, "names.txt"},
        {"-oFILE", {"-onames.txt", "MAP"}, 0, "", "", {"names.txt"}, "names.txt"},
        {"--output FILE", {"--output", "names.txt", "MAP"}, 0, "", "", {"names.txt"}, "names.txt"},
        {"--output=FILE", {"--output=names.txt", "MAP"}, 0, "", "", {"names.txt"}, "names.txt"},
        {"the last -o counts", {"-o", "a.txt", "-o", "b.txt", "MAP"}, 0, "", "", {"b.txt"}, "b.txt"},
        {"a report in a directory that does not exist", {"-o", "missing/names.txt", "MAP"}, 1, "",
         "unitnames: missing/names.txt: cannot create: No such file or directory\n", {}},
        {"standard output", {"-o", "-", "MAP"}, 0, "REPORT", "", {}},
        {"-- before a map named like an option", {"--", "DASHMAP"}, 0, "", "", {"out.txt"}, "out.txt"},
        {"options after the map are not read", {"MAP", "-o", "names.txt", "--bogus"}, 0, "", "", {"out.txt"}, "out.txt"},
        {"an unknown option", {"--bogus", "MAP"}, 2, "", "unitnames: --bogus: unknown option" + usageError, {}},
        {"an unknown short option", {"-x", "MAP"}, 2, "", "unitnames: -x: unknown option" + usageError, {}},
        {"-o without a file", {"-o"}, 2, "", "unitnames: -o: needs a file name" + usageError, {}},
        {"-o with an empty file name", {"-o", "", "MAP"}, 2, "", "unitnames: -o: needs a file name" + usageError, {}},
        {"--output= without a file", {"--output=", "MAP"}, 2, "", "unitnames: --output=: needs a file name" + usageError, {}},
        {"options without a map", {"-o", "names.txt"}, 2, "", "unitnames: MAP: missing" + usageError, {}},
        {"the text format", {"-f", "text", "MAP"}, 0, "", "", {"out.txt"}, "out.txt"},
        {"--format=text", {"--format=text", "MAP"}, 0, "", "", {"out.txt"}, "out.txt"},
        {"an unknown format", {"--format", "xml", "MAP"}, 2, "",
         "unitnames: --format xml: unknown format; the formats are text, json, csv, po, wts, map and check" + usageError,
         {}},
        {"an unknown format, short", {"-fJSON", "MAP"}, 2, "",
         "unitnames: -fJSON: unknown format; the formats are text, json, csv, po, wts, map and check" + usageError, {}},
        {"-f without a format", {"-f"}, 2, "",
         "unitnames: -f: needs a format (text, json, csv, po, wts, map or check)" + usageError, {}},
        {"a table without a catalog", {"-f", "wts", "MAP"}, 2, "",
         "unitnames: -f wts: needs a catalog (-c FILE) whose translations the table takes" + usageError, {}},
        {"a catalog with another format", {"-c", "de.po", "-f", "csv", "MAP"}, 2, "",
         "unitnames: -c de.po: goes with -f wts, -f map and -f check only: a catalog is written into a trigger-string "
         "table or into the map, or checked" + usageError, {}},
        {"a check without a catalog", {"-f", "check", "MAP"}, 2, "",
         "unitnames: -f check: needs a catalog (-c FILE) whose translations it checks" + usageError, {}},
        {"a check in every language", {"-f", "check", "-c", "de.po", "-lall", "MAP"}, 2, "",
         "unitnames: -lall: cannot go with -f check: a catalog holds one language; check one per language" +
             usageError,
         {}},
        {"a table in every language", {"--format=wts", "--catalog=de.po", "-l", "all", "MAP"}, 2, "",
         "unitnames: -l all: cannot go with -f wts: a table holds one language; write one per language" + usageError,
         {}},
        {"-c without a file", {"-f", "wts", "-c"}, 2, "", "unitnames: -c: needs a file name" + usageError, {}},
        {"-c with an empty file name", {"-f", "wts", "-c", "", "MAP"}, 2, "", "unitnames: -c: needs a file name" + usageError,
         {}},
        {"--catalog= without a file", {"-f", "wts", "--catalog=", "MAP"}, 2, "",
         "unitnames: --catalog=: needs a file name" + usageError, {}},
        // The sample map carries no language of its own: its default texts,
        // and a notice.
        {"a language the map does not carry", {"--locale", "de_de", "MAP"}, 0, "",
         "unitnames: MAP: carries no trigger strings in deDE; the report gives its default texts\n", {"out.txt"},
         "out.txt"},
        {"-lCODE", {"-lPT-br", "MAP"}, 0, "",
         "unitnames: MAP: carries no trigger strings in ptBR; the report gives its default texts\n", {"out.txt"},
         "out.txt"},
        {"--locale=all", {"--locale=all", "-f", "json", "MAP"}, 0, "", "", {"out.txt"}},
        {"all in the text format", {"-l", "ALL", "MAP"}, 2, "",
         "unitnames: -l ALL: needs -f json or -f csv: a line of the text report cannot say its language" + usageError,
         {}},
        {"-l without a code", {"-l"}, 2, "", "unitnames: -l: needs a language code (such as deDE) or all" + usageError,
         {}},
        {"--locale= without a code", {"--locale=", "MAP"}, 2, "",
         "unitnames: --locale=: needs a language code (such as deDE) or all" + usageError, {}},
        {"every language in one catalog", {"-f", "po", "--locale", "all", "MAP"}, 2, "",
         "unitnames: --locale all: cannot go with -f po: a catalog holds one language; make one per language" +
             usageError,
         {}},
    };
    const std::string theKinds =
        "the kinds are units, items, destructables, doodads, abilities, buffs, upgrades, all and map";
    const std::string needsKinds = "needs kinds of object, separated by commas: units, items, destructables, doodads, "
                                   "abilities, buffs, upgrades, all, or map (the map's own texts)";
    const std::string unitFields = "the text fields of the kinds asked are unam, upro, unsf, utip, utub, ides, uhot, "
                                   "utpr, uawt, ucun, ucut, names and all";
    cases.insert(cases.end(), {
        {"-kKINDS", {"-kunits", "MAP"}, 0, "", "", {"out.txt"}, "out.txt"},
        {"a kind named twice, in any case", {"--kinds=units,UNITS", "MAP"}, 0, "", "", {"out.txt"}, "out.txt"},
        {"-k without kinds", {"-k"}, 2, "", "unitnames: -k: " + needsKinds + usageError, {}},
        {"--kinds= without kinds", {"--kinds=", "MAP"}, 2, "", "unitnames: --kinds=: " + needsKinds + usageError, {}},
        {"an empty kind", {"-k", "units,,items", "MAP"}, 2, "",
         "unitnames: -k units,,items: an empty kind; " + theKinds + usageError, {}},
        {"a comma at the end", {"--kinds=units,", "MAP"}, 2, "",
         "unitnames: --kinds=units,: an empty kind; " + theKinds + usageError, {}},
        {"an unknown kind", {"--kinds", "units,spells", "MAP"}, 2, "",
         "unitnames: --kinds units,spells: unknown kind \"spells\"; " + theKinds + usageError, {}},
        {"-F names, the default", {"-F", "names", "MAP"}, 0, "", "", {"out.txt"}, "out.txt"},
        {"--fields=CODES in any case, a field named twice", {"--fields=UNAM,upro,unsf,unam", "MAP"}, 0, "", "",
         {"out.txt"}, "out.txt"},
        {"-F without fields", {"-F"}, 2, "",
         "unitnames: -F: needs text fields, separated by commas: names, all, or field codes (utip, ...)" + usageError,
         {}},
        {"--fields= without fields", {"--fields=", "MAP"}, 2, "",
         "unitnames: --fields=: needs text fields, separated by commas; " + unitFields + usageError, {}},
        {"an empty field", {"-F", "utip,", "MAP"}, 2, "", "unitnames: -F utip,: an empty field; " + unitFields + usageError,
         {}},
        {"a field of a kind not asked for", {"-Fatp1", "MAP"}, 2, "",
         "unitnames: -Fatp1: \"atp1\" is no text field of the kinds asked; " + unitFields + usageError, {}},
        {"a field that holds data, not text", {"-k", "units", "-F", "umdl", "MAP"}, 2, "",
         "unitnames: -F umdl: \"umdl\" is no text field of the kinds asked; " + unitFields + usageError, {}},
        {"the fields of every kind asked, whatever the order of the options", {"-F", "uhot", "-k", "buffs,abilities", "MAP"},
         2, "",
         "unitnames: -F uhot: \"uhot\" is no text field of the kinds asked; the text fields of the kinds asked are "
         "anam, ansf, atp1, aub1, aret, arut, aut1, auu1, ahky, arhk, auhk, fnam, fnsf, ftip, fube, names and all" +
             usageError,
         {}},
        {"a field of the map's texts alone", {"-k", "map", "-F", "utip", "MAP"}, 2, "",
         "unitnames: -F utip: \"utip\" is no text field of the kinds asked; the kinds asked have no text fields; the "
         "fields are names and all" +
             usageError,
         {}},
        {"-a with -k", {"-a", "-k", "units", "MAP"}, 2, "",
         "unitnames: -k units: cannot go with -a, which asks for every text of every kind of object and the map's own" +
             usageError,
         {}},
        {"--all with -F", {"-F", "names", "--all", "MAP"}, 2, "",
         "unitnames: -F names: cannot go with --all, which asks for every text of every kind of object and the map's "
         "own" +
             usageError,
         {}},
    });
    const std::string notALanguage =
        ": not a language code; give two letters and two, such as deDE, de_DE or de-DE, or all" + usageError;
    for (const char* code : {"de", "deDEx", "de DE", "d1DE", "../deDE", "deDE/..", "de_D", "ÄäDE"}) {
        cases.push_back({code, {"--locale", code, "MAP"}, 2, "", "unitnames: --locale " + std::string(code) + notALanguage,
                         {}});
    }
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        fs::create_directories(work_);
        std::vector<std::string> args = c.args;
        for (std::string& arg : args) {
            if (arg == "MAP") arg = map.string();
            if (arg == "DASHMAP") arg = "-dash.w3x";
        }
        // The map named like an option is given relative to the working directory.
        if (std::find(args.begin(), args.end(), "-dash.w3x") != args.end()) fs::copy_file(map, work_ / "-dash.w3x");
        const ToolResult result = run(args);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        if (c.out == "HELP") {
            EXPECT_TRUE(result.out.starts_with(kUsage + "\nLists the texts")) << result.out;
        } else if (c.out == "VERSION") {
            EXPECT_EQ(result.out, "unitnames " UNITNAMES_VERSION "\narchive library: StormLib 9.22\n");
        } else if (c.out == "REPORT") {
            // Standard output carries the report's own bytes, CR LF included.
            EXPECT_EQ(result.rawOut, kSampleReport);
        } else {
            EXPECT_EQ(result.out, c.out);
        }
        std::string err = c.err;
        if (const std::size_t at = err.find(": MAP: carries"); at != std::string::npos) err.replace(at + 2, 3, map.string());
        EXPECT_EQ(result.err, err);
        std::vector<std::string> files = workFiles();
        std::erase(files, "-dash.w3x");
        EXPECT_EQ(files, c.files);
        if (!c.reportFile.empty()) {
            EXPECT_EQ(readFile(work_ / c.reportFile), kSampleReport);
        }
    }
}

TEST_F(EndToEnd, DoesNothingWithoutAnArgument) {
    ToolResult result = run({});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_FALSE(fs::exists(report()));

    writeFile(report(), kOldReport);
    result = run({});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(report()), kOldReport);
}

struct FailureCase {
    const char* name;
    std::vector<mw::Member> members;  // none: the case makes its own path
    std::string path;                 // relative to the maps directory, when there are no members
    std::string expectedError;        // what follows "unitnames: <path>"
};

// Every failure before the report: one message, exit status 1, and the
// earlier report left as it was.
TEST_F(EndToEnd, FailuresBeforeTheReportLeaveItUntouched) {
    writeFile(maps_ / "notes.txt", "not an archive\n");
    writeFile(maps_ / "empty.w3x", "");
    const std::string unitData = sampleUnitData();
    const std::vector<FailureCase> cases = {
        // One message each, no usage: a batch over many maps gets one line
        // per failing map.
        {"missing archive", {}, "missing.w3x", ": cannot open as a map archive: No such file or directory\n"},
        {"not an archive", {}, "notes.txt", ": cannot open as a map archive: not an MPQ archive\n"},
        {"an empty file", {}, "empty.w3x", ": cannot open as a map archive: not an MPQ archive\n"},
        {"a folder without unit data", {}, ".", ": war3map.w3u, war3mapSkin.w3u: not found in the map folder\n"},
        {"unit data missing", {{"war3map.wts", kSampleStrings}}, "", ": war3map.w3u, war3mapSkin.w3u: not found in the archive\n"},
        {"no unit data at all", {{"war3map.wts", kSampleStrings}}, "",
         ": war3map.w3u, war3mapSkin.w3u: not found in the archive\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path map = c.members.empty() ? maps_ / c.path : writeMap(c.members);
        writeFile(report(), kOldReport);
        const ToolResult result = run({map.string()});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "unitnames: " + map.string() + c.expectedError);
        EXPECT_EQ(readFile(report()), kOldReport);
    }

    writeFile(report(), kOldReport);
    ToolResult result = run({""});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: \"\": cannot open as a map archive: Invalid argument\n");
    EXPECT_EQ(readFile(report()), kOldReport);

    // A map that is a named pipe or a device is refused without opening it:
    // a pipe would wait for a writer. (Not things of Windows folders.)
    if (unitnames::testing::underRunner()) return;
    ASSERT_EQ(mkfifo((maps_ / "pipe.w3x").c_str(), 0644), 0);
    for (const auto& [map, what] : {std::pair{maps_ / "pipe.w3x", "a named pipe"}, std::pair{fs::path("/dev/zero"), "a device"}}) {
        result = runTool({map.string()}, work_, {"timeout", "20"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "unitnames: " + map.string() + ": cannot open as a map archive: it is " + what +
                                  ", not a file\n");
        EXPECT_EQ(readFile(report()), kOldReport);
    }
}

// Every member that the map holds is read whole, or the run fails before
// the report.
TEST_F(EndToEnd, RejectsADamagedMember) {
    // Large enough to span several sectors, so the damage lies after the
    // sector offsets and inside the compressed data.
    const auto bulky = [](std::string bytes) {
        for (int i = 0; bytes.size() < 20000; ++i) bytes += std::to_string(i * 7919 % 10007);
        return bytes;
    };
    const std::string unitData = mw::encodeUnitData({3, {{"hfoo", {text("unam", "Footman")}}}, {}});
    for (const std::string damaged : {"war3map.w3u", "war3map.wts", "war3mapSkin.w3u"}) {
        SCOPED_TRACE(damaged);
        std::vector<mw::Member> members = {
            {"war3map.w3u", unitData}, {"war3map.wts", kSampleStrings}, {"war3mapSkin.w3u", unitData}};
        for (mw::Member& member : members) {
            if (member.name == damaged) member.bytes = bulky(member.bytes);
        }
        const fs::path map = writeMap(members);
        const mw::StoredExtent stored = mw::findStoredMember(map, damaged);
        std::string bytes = readFile(map);
        for (std::uint64_t i = stored.offset + stored.size / 2; i < stored.offset + stored.size; ++i) bytes[i] ^= 0x5A;
        writeFile(map, bytes);

        const ToolResult result = runOnMap(map);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(result.err.starts_with("unitnames: " + map.string() + ": " + damaged + ": damaged: only "))
            << result.err;
        EXPECT_EQ(readFile(report()), kOldReport);
    }
}

// The archive library reads a compressed member's sector table into a buffer
// sized by the table's first entry rounded down to whole words; an entry that
// is not a multiple of four would make it write past that buffer.
TEST_F(EndToEnd, RefusesASectorTableTheLibraryWouldOverrun) {
    std::string unitData = mw::encodeUnitData({2, {{"hfoo", {text("unam", "Footman")}}}, {}});
    unitData.resize(10000, 'x');  // three sectors: the table holds four entries
    for (const mw::Packing packing : {mw::Packing::kZlib, mw::Packing::kZlibEncrypted}) {
        SCOPED_TRACE(packing == mw::Packing::kZlib ? "plain" : "encrypted");
        const fs::path map = writeMap({{"war3map.w3u", unitData, packing}, {"war3map.wts", kSampleStrings}});
        const mw::StoredExtent stored = mw::findStoredMember(map, "war3map.w3u");
        std::string bytes = readFile(map);
        std::uint32_t firstEntry = 4 * 4 + 1;
        if (packing == mw::Packing::kZlibEncrypted) firstEntry = unitnames::cipherFirstWord(firstEntry, stored.key - 1);
        for (int i = 0; i < 4; ++i) bytes[stored.offset + i] = static_cast<char>(firstEntry >> (8 * i));
        writeFile(map, bytes);

        const ToolResult result = runOnMap(map);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "unitnames: " + map.string() +
                                  ": war3map.w3u: damaged: its sector offset table gives a length the table cannot have\n");
        EXPECT_EQ(readFile(report()), kOldReport);
    }
}

// What a run may cost on an archive of a few bytes, whatever it declares:
// checked with limits on the process and its peak resident memory, not with
// a timer. The archive library reserves address space it never touches (a
// file table of 64 bytes per declared hash entry), so the hard limit on it
// is wider than the bound on what is used. The sanitizers and an emulator
// reserve far more than they use: for them only the processor time counts.
ToolLimits smallArchiveLimits() {
    ToolLimits limits;
    limits.cpuSeconds = 10;
    if (!measuresMemory()) return limits;
    limits.addressSpaceBytes = std::uint64_t{2} << 30;
    return limits;
}
void expectSmallArchivePeakMemory(const ToolResult& result) {
    if (!measuresMemory()) return;
    EXPECT_LE(result.peakResidentBytes, std::uint64_t{512} << 20);
}

// A run refused with `err`, within the limits, that left the earlier report.
void expectRefusedWithinLimits(const ToolResult& result, const std::string& err, const fs::path& report) {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, err);
    EXPECT_EQ(readFile(report), kOldReport);
    expectSmallArchivePeakMemory(result);
}

// Archives found by fuzzing that lead the archive library into faults of its
// own, and archives of a few hundred bytes that declare gigabytes (made by
// tools/make_hostile_archives): the run still ends in a clear error, within
// the limits, and leaves the earlier report.
TEST_F(EndToEnd, HostileArchivesEndInAClearError) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"huge_tables.w3x",
         ": damaged: the archive header declares a hash table of 72854788 entries, more than the 16777216 an archive "
         "of 1095 bytes may have\n"},
        {"declares_huge_tables.w3x",
         ": damaged: the archive header declares a hash table of 268435455 entries, more than the 16777216 an "
         "archive of 707 bytes may have\n"},
        {"unit_data_declares_2gib.w3x",
         ": war3map.w3u: too large: its 2147483647 bytes pass the limit of 256 MiB for a member\n"},
        {"strings_declare_2gib.w3x",
         ": war3map.wts: too large: its 2147483647 bytes pass the limit of 256 MiB for a member\n"},
        {"patch_flag_overflow.w3x", ": war3map.w3u: damaged: marked as a patch file, which a map archive cannot hold\n"},
        {"zero_sector_size.w3x", ": damaged: the archive header gives a sector size of zero\n"},
        // Both members hold the sector; the trigger strings are read whole
        // first.
        {"lzma_sector_assert.w3x",
         ": war3map.wts: damaged: only 0 of its 264 bytes could be read (the archive's data is damaged)\n"},
        {"bzip2_endless_loop.w3x",
         ": war3map.w3u: damaged: only 0 of its 454 bytes could be read (the archive's data is damaged)\n"},
        {"mpk_header_assert.w3x", ": cannot open as a map archive: the archive's data is damaged\n"},
        {"sector_offsets_overflow.w3x",
         ": war3map.w3u: damaged: its sector offset table gives a length the table cannot have\n"},
    };
    const auto copyFixture = [&](const std::string& name) {
        const fs::path map = maps_ / name;
        fs::copy_file(fs::path(UNITNAMES_FIXTURES) / "hostile" / name, map);
        return map;
    };
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        const fs::path map = copyFixture(name);
        const ToolResult result = runOnMap(map, {}, smallArchiveLimits());
        expectRefusedWithinLimits(result, "unitnames: " + map.string() + error, report());
    }

    // A header that the end of the file cuts short: the archive library
    // completes it from the block it read before, here with a hash table of
    // 0x04000000 entries.
    std::string cut(0x1000, '\0');
    cut.replace(0x1000 - 0x200 + 24, 4, "\0\0\0\x04"s);
    cut += "MPQ\x1A\x20\0\0\0"s;
    writeFile(maps_ / "cut_header.w3x", cut);
    const ToolResult cutResult = runOnMap(maps_ / "cut_header.w3x", {}, smallArchiveLimits());
    EXPECT_EQ(cutResult.exitStatus, 1);
    EXPECT_EQ(cutResult.err, "unitnames: " + (maps_ / "cut_header.w3x").string() +
                                 ": damaged: the archive header is cut short by the end of the file\n");
    expectSmallArchivePeakMemory(cutResult);

    // A member of another kind that declares gigabytes.
    const fs::path abilities = writeMap({{"war3map.w3u", sampleUnitData()},
                                         {"war3map.wts", kSampleStrings},
                                         {"war3mapSkin.w3a", mw::encodeUnitData({3, {}, {}, true}), mw::Packing::kSingleUnitBzip2}},
                                        {}, "abilities.w3x");
    mw::declareMemberSize(abilities, "war3mapSkin.w3a", 0x7FFFFFFF);
    const ToolResult kindResult = runOnMap(abilities, {}, smallArchiveLimits(), {"-k", "abilities,units"});
    expectRefusedWithinLimits(kindResult,
                              "unitnames: " + abilities.string() +
                                  ": war3mapSkin.w3a: too large: its 2147483647 bytes pass the limit of 256 MiB for a "
                                  "member\n",
                              report());

    // A trigger string of 64 MiB, referenced 32 times.
    const ToolResult result = runOnMap(copyFixture("report_grows_to_2gib.w3x"), {}, smallArchiveLimits());
    expectRefusedWithinLimits(
        result, "unitnames: out.txt: the report would pass 256 MiB, the most the tool writes; left as it was\n", report());
}

// Trigger strings that inflate from a few kilobytes to 255 MiB of blocks
// (made by tools/make_hostile_archives): the run keeps one index entry per
// number, the last text stored under it, and stays within the limits.
TEST_F(EndToEnd, ManyBlocksCostOneEntryPerNumber) {
    struct Case {
        fs::path map;
        std::string report;
    };
    const fs::path hostile = fs::path(UNITNAMES_FIXTURES) / "hostile";
    const std::vector<Case> cases = {
        // 45 million blocks of one line, all under 0, the last "Last".
        {hostile / "strings_255mib_one_number.w3x",
         "\"hfoo\": unam=Last\r\n\"hfoo\": upro=\r\n\"hpea\": unam=\r\n\"hpea\": unsf=\r\n"},
        // 19 million blocks under 1 and 2 in turn, the last under 1 "Last".
        {hostile / "strings_255mib_two_numbers.w3x",
         "\"hfoo\": unam=\r\n\"hfoo\": upro=Last\r\n\"hpea\": unam=B\r\n\"hpea\": unsf=\r\n"},
        // 14 million blocks under numbers counting up, each its own; made
        // when the tests are built.
        {fs::path(UNITNAMES_GENERATED_FIXTURES) / "strings_255mib_counting_up.w3x",
         "\"hfoo\": unam=0\r\n\"hfoo\": upro=1\r\n\"hpea\": unam=0\r\n\"hpea\": unsf=\r\n"},
    };
    // Inflating 255 MiB of bzip2 and reading 14 million blocks takes up to
    // 11 s of processor time on a slow machine of two cores that runs two
    // tests at once; the sanitizers take ten times as long.
    ToolLimits limits = smallArchiveLimits();
    limits.cpuSeconds = measuresMemory() ? 30 : 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map.filename().string());
        const ToolResult result = runOnMap(c.map, {}, limits);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readFile(report()), c.report);
        expectSmallArchivePeakMemory(result);
    }
}

// A trigger string cut short by a zero byte in its first line, in a block of
// 20 million lines, referenced 200,000 times: each reference costs the text
// it gives, not the block, so the run ends at once (within the processor
// time its limits give it).
TEST_F(EndToEnd, AReferenceCostsOnlyTheTextItGives) {
    std::string strings = "STRING 1\n{\n\0cut\n"s;
    strings.append(std::size_t{20} << 20, '\n');
    strings += "}\n";
    mw::UnitData names;
    names.originalObjects.push_back({"hfoo", {}});
    for (int i = 0; i < 200000; ++i) names.originalObjects.back().modifications.push_back(text("unam", "TRIGSTR_1"));
    const fs::path map =
        writeMap({{"war3map.w3u", mw::encodeUnitData(names)}, {"war3map.wts", strings, mw::Packing::kSingleUnitBzip2}});
    const ToolResult result = runOnMap(map, {}, smallArchiveLimits());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::string expected;
    for (int i = 0; i < 200000; ++i) expected += "\"hfoo\": unam=\r\n";
    EXPECT_EQ(readFile(report()), expected);
}

// Protected maps declare larger tables than they hold, and the archive
// library reads them: within the bound, such a map is still reported.
TEST_F(EndToEnd, ReadsAMapThatOverDeclaresItsTablesWithinBounds) {
    struct Case {
        std::uint32_t hashEntries;   // 0: as written
        std::uint32_t blockEntries;  // 0: as written
        std::string error;           // what follows "unitnames: <map>", or nothing
    };
    const std::vector<Case> cases = {
        {1 << 24, 0, ""},
        {1 << 24, 1 << 22, ""},
        // The library keeps the low 28 bits of a size: protected maps set
        // the others.
        {0x10000020, 0, ""},
        {0, 1 << 24, ""},
        {(1 << 24) + 1, 0,
         ": damaged: the archive header declares a hash table of 16777217 entries, more than the 16777216 an archive "
         "of 697 bytes may have\n"},
        {1 << 24, (1 << 22) + 1,
         ": damaged: the archive header declares hash and block tables of 20971521 entries, more than the 20971520 "
         "an archive of 697 bytes may have\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hashEntries) + " hash entries, " + std::to_string(c.blockEntries) + " block entries");
        const fs::path map = writeMap({{"war3map.w3u", mw::encodeUnitData({2, {{"hfoo", {text("unam", "TRIGSTR_1")}}}, {}})},
                                       {"war3map.wts", "STRING 1\n{\nA\n}\n"}});
        ASSERT_EQ(fs::file_size(map), 697u);
        mw::declareTableSizes(map, c.hashEntries, c.blockEntries);
        const ToolResult result = runOnMap(map, {}, smallArchiveLimits());
        EXPECT_EQ(result.exitStatus, c.error.empty() ? 0 : 1);
        EXPECT_EQ(result.err, c.error.empty() ? "" : "unitnames: " + map.string() + c.error);
        EXPECT_EQ(readFile(report()), c.error.empty() ? "\"hfoo\": unam=A\r\n" : kOldReport);
        expectSmallArchivePeakMemory(result);
        if (c.hashEntries == 1 << 24 && c.blockEntries == 1 << 22) {
            // Every language and every kind looked for, within the same
            // bounds.
            const ToolResult languages =
                runOnMap(map, {}, smallArchiveLimits(), {"-l", "all", "-k", "all", "-f", "csv"});
            EXPECT_EQ(languages.exitStatus, 0) << languages.err;
            EXPECT_EQ(readFile(report()), "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
                                          "hfoo,standard,war3map.w3u,0,unam,1,A,,default,units,,\r\n");
            expectSmallArchivePeakMemory(languages);
        }
    }
}

// Tables that alone would take more than a map's memory are refused before
// the archive library allocates them: a file of 600 MiB may declare 2^25
// hash table entries, 512 MiB of them (and here 3 block table entries).
TEST_F(EndToEnd, RefusesTablesThatWouldPassTheMemoryBeforeReadingThem) {
    const fs::path map = writeMap(sampleMembers());
    mw::declareTableSizes(map, 1 << 25, 0);
    fs::resize_file(map, std::uint64_t{600} << 20);  // sparse: nothing to write
    writeFile(report(), kOldReport);
    const ToolResult result = run({map.string()}, smallArchiveLimits());
    expectRefusedWithinLimits(result,
                              "unitnames: " + map.string() +
                                  ": too large: its tables would take 536870972 bytes of memory, more than the limit "
                                  "of 480 MiB for a map's memory\n",
                              report());
}

// Scripts as hostile as they come, in archives of a few hundred kilobytes:
// 64 MiB of quotes, millions of calls never closed, a Lua long string never
// closed, literals of millions of escapes or line breaks (each byte looked
// at a bounded number of times, within the processor time). Each is read whole within the limits, and the texts before what
// breaks the script are reported. Where memory is not measured (sanitizers,
// an emulator), an eighth of the size shows the same.
TEST_F(EndToEnd, ReadsHostileScriptsWithinTheLimits) {
    const std::size_t size = measuresMemory() ? std::size_t{64} << 20 : std::size_t{8} << 20;
    const auto repeated = [](std::string_view piece, std::size_t bytes) {
        std::string text;
        text.reserve(bytes + piece.size());
        while (text.size() < bytes) text.append(piece);
        return text;
    };
    struct Case {
        const char* name;
        const char* member;
        std::string script;
    };
    const std::vector<Case> cases = {
        {"quotes", "war3map.j", "call BJDebugMsg(\"Before\")\n" + std::string(size + 1, '"')},
        {"calls never closed", "war3map.j", "call BJDebugMsg(\"Before\")\n" + repeated("BJDebugMsg((\"", size / 2)},
        {"a long string never closed", "war3map.lua", "BJDebugMsg(\"Before\")\nBJDebugMsg([==[" + repeated("]=]", size / 2)},
        {"a literal of escapes", "war3map.j",
         "call BJDebugMsg(\"Before\")\ncall ExecuteFunc(\"" + repeated("\\a", size / 2) + "\")\n"},
        {"a long string of line breaks, read and not shown", "war3map.lua",
         "BJDebugMsg(\"Before\")\nBJDebugMsg([[" + repeated("\n", size) + "\r]] == x)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path map = writeMap({{c.member, c.script}});
        EXPECT_LT(fs::file_size(map), std::uint64_t{1} << 20);
        const ToolResult result = runOnMap(map, {}, smallArchiveLimits(), {"-k", "map", "-o", "-"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.rawOut, std::string(1, '"').append(c.member).append("\": BJDebugMsg=Before\r\n"));
        expectSmallArchivePeakMemory(result);
    }
}

// The tables a protected map over-declares and a member that declares much
// would take a run past its memory together: refused before the member is
// read, by what they declare.
TEST_F(EndToEnd, RefusesAMapThatWouldPassItsMemory) {
    const std::string unitData = mw::encodeUnitData({2, {{"hfoo", {text("unam", "TRIGSTR_1")}}}, {}});
    const fs::path map = writeMap(
        {{"war3map.w3u", unitData}, {"war3map.wts", "STRING 1\n{\nA\n}\n", mw::Packing::kSingleUnitBzip2}});
    mw::declareMemberSize(map, "war3map.wts", 100 << 20);
    mw::declareTableSizes(map, 1 << 24, 1 << 22);
    const ToolResult result = runOnMap(map, {}, smallArchiveLimits());
    EXPECT_EQ(result.exitStatus, 1);
    // The member's 100 MiB, an index of at most 8 bytes for every 11 of it,
    // and what inflating it takes; tables of 16 bytes a hash entry and 20 a
    // block entry, and the unit data.
    const std::string prefix = "unitnames: " + map.string() + ": war3map.wts: too large: reading it takes ";
    const std::string suffix = " bytes of memory, which with the " +
                               std::to_string((16 << 24) + (20 << 22) + unitData.size()) +
                               " that the map takes already pass the limit of 480 MiB for a map's memory\n";
    EXPECT_TRUE(result.err.starts_with(prefix) && result.err.ends_with(suffix)) << result.err;
    EXPECT_EQ(readFile(report()), kOldReport);
    expectSmallArchivePeakMemory(result);
}

TEST_F(EndToEnd, TakesZeroByteMembers) {
    // No trigger strings: references resolve to empty texts.
    ToolResult result = runOnMap(writeMap({{"war3map.w3u", sampleUnitData()}, {"war3map.wts", ""}}));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(report()),
              "\"hfoo\": unam=Footman Captain\r\n\"hfoo\": upro=\r\n\"hpea\": unam=\r\n\"hpea\": unsf=(Builder)\r\n"
              "\"h000hkni\": unam=Рыцарь\r\n\"h000hkni\": upro=\r\n\"h000hkni\": unsf=\r\n");

    // No unit data: the report is made, empty, and the data said to end early.
    const fs::path map = writeMap({{"war3map.w3u", ""}, {"war3map.wts", kSampleStrings}});
    result = runOnMap(map);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + map.string() +
                              ": war3map.w3u: unit data ends at byte 0 before its counts are used up (a read at byte "
                              "0 passes its end); the report holds the lines before that point\n");
    EXPECT_EQ(readFile(report()), "");
}

mw::UnitObject inSets(std::string codes, std::vector<mw::ModificationSet> sets) {
    return {std::move(codes), {}, std::move(sets)};
}

// Maps saved by current editors: unit data of version 3, with the names in
// "war3mapSkin.w3u" and the other fields in "war3map.w3u".
std::string currentUnitData() {
    return mw::encodeUnitData({3,
                               {inSets("hfoo", {{0, {{"ugol", 0, "", 150}, text("uico", "BTNFootman.blp")}}}),
                                inSets("hpea", {{0, {{"uhpm", 0, "", 300}}}})},
                               {inSets("h000hkni", {{0, {text("uico", "BTNKnight.blp")}}})}});
}
std::string currentSkinUnitData() {
    return mw::encodeUnitData(
        {3,
         {inSets("hfoo", {{0, {text("unam", "Footman Captain"), text("upro", "TRIGSTR_001")}}}),
          inSets("hpea", {{0, {text("unam", "TRIGSTR_2")}}, {1, {text("unsf", "(Builder)")}}})},
         {inSets("h000hkni", {{0, {text("unam", "Рыцарь"), text("upro", "TRIGSTR_3"), text("unsf", "TRIGSTR_404")}}})}});
}

struct CurrentMapCase {
    const char* name;
    std::vector<mw::Member> members;
    std::string report;
    int exitStatus = 0;
    std::string error = {};  // what follows "unitnames: <map>: ", or nothing
};

TEST_F(EndToEnd, ReportsMapsOfCurrentEditors) {
    const std::string unitData = currentUnitData();
    const std::string skinUnitData = currentSkinUnitData();
    const std::string olderUnitData = mw::encodeUnitData({2, {{"hfoo", {text("unam", "Old Footman")}}}, {}});
    const std::size_t cut = skinUnitData.find("(Builder)") + 4;
    const std::string endsEarly =
        "unit data ends at byte %d before its counts are used up (a read at byte %d passes its end); the report holds "
        "the lines before that point\n";
    const auto endedEarly = [&](const std::string& member, std::size_t size, std::size_t failedReadAt) {
        std::string message = member + ": " + endsEarly;
        message.replace(message.find("%d"), 2, std::to_string(size));
        message.replace(message.find("%d"), 2, std::to_string(failedReadAt));
        return message;
    };
    const std::vector<CurrentMapCase> cases = {
        {"names in the skin member",
         {{"war3map.w3u", unitData}, {"war3map.wts", kSampleStrings}, {"war3mapSkin.w3u", skinUnitData}},
         kSampleReport},
        {"skin member only", {{"war3map.wts", kSampleStrings}, {"war3mapSkin.w3u", skinUnitData}}, kSampleReport},
        {"names in both members, the skin member's last",
         {{"war3map.w3u", olderUnitData}, {"war3map.wts", kSampleStrings}, {"war3mapSkin.w3u", skinUnitData}},
         "\"hfoo\": unam=Old Footman\r\n" + kSampleReport},
        {"no trigger strings: references give empty texts",
         {{"war3map.w3u", unitData}, {"war3mapSkin.w3u", skinUnitData}},
         "\"hfoo\": unam=Footman Captain\r\n\"hfoo\": upro=\r\n\"hpea\": unam=\r\n\"hpea\": unsf=(Builder)\r\n"
         "\"h000hkni\": unam=Рыцарь\r\n\"h000hkni\": upro=\r\n\"h000hkni\": unsf=\r\n"},
        {"unit data ends early, the skin member is sound",
         {{"war3map.w3u", olderUnitData.substr(0, 20)}, {"war3map.wts", kSampleStrings}, {"war3mapSkin.w3u", skinUnitData}},
         kSampleReport, 1, endedEarly("war3map.w3u", 20, 20)},
        {"both end early",
         {{"war3map.w3u", olderUnitData.substr(0, olderUnitData.size() - 1)},
          {"war3map.wts", kSampleStrings},
          {"war3mapSkin.w3u", skinUnitData.substr(0, cut)}},
         "\"hfoo\": unam=Old Footman\r\n\"hfoo\": unam=Footman Captain\r\n\"hfoo\": upro=Sir Aldric\r\r\n"
         "\"hpea\": unam=Villager\r\r\n",
         1,
         endedEarly("war3map.w3u", olderUnitData.size() - 1, olderUnitData.size() - 4) + "unitnames: %MAP%: " +
             endedEarly("war3mapSkin.w3u", cut, cut - 4)},
    };
    for (const CurrentMapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path map = writeMap(c.members);
        const ToolResult result = runOnMap(map);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        std::string error = c.error.empty() ? "" : "unitnames: " + map.string() + ": " + c.error;
        if (const std::size_t at = error.find("%MAP%"); at != std::string::npos) error.replace(at, 5, map.string());
        EXPECT_EQ(result.err, error);
        EXPECT_EQ(readFile(report()), c.report);
    }
}

// The records of a map as current editors save it, with a name in the unit
// data too: as JSON, read back by a JSON parser, and as CSV, byte for byte;
// from an archive and from a folder, to a file and to standard output.
TEST_F(EndToEnd, WritesJsonLinesAndCsv) {
    const std::string unitData =
        mw::encodeUnitData({3, {inSets("hfoo", {{0, {text("unam", "Old \"Footman\", the first")}}})}, {}});
    const std::vector<std::pair<std::string, std::string>> members = {
        {"war3map.w3u", unitData}, {"war3map.wts", kSampleStrings}, {"war3mapSkin.w3u", currentSkinUnitData()}};
    const auto record = [](const char* object, const char* table, const char* member, int set, const char* field,
                           std::optional<int> string, const std::string& text) {
        nlohmann::json value = {{"object", object}, {"table", table}, {"member", member},
                                {"set", set},       {"field", field}, {"text", text}};
        value["kind"] = "units";
        if (string) value["string"] = *string;
        if (string) value["resolved"] = *string == 404 ? "missing" : "default";
        return value;
    };
    const std::vector<nlohmann::json> expectedRecords = {
        record("hfoo", "standard", "war3map.w3u", 0, "unam", std::nullopt, "Old \"Footman\", the first"),
        record("hfoo", "standard", "war3mapSkin.w3u", 0, "unam", std::nullopt, "Footman Captain"),
        // Trigger strings as the map shows them: the table's lines end in CR
        // LF.
        record("hfoo", "standard", "war3mapSkin.w3u", 0, "upro", 1, "Sir Aldric"),
        record("hpea", "standard", "war3mapSkin.w3u", 0, "unam", 2, "Villager"),
        record("hpea", "standard", "war3mapSkin.w3u", 1, "unsf", std::nullopt, "(Builder)"),
        record("h000hkni", "custom", "war3mapSkin.w3u", 0, "unam", std::nullopt, "Рыцарь"),
        record("h000hkni", "custom", "war3mapSkin.w3u", 0, "upro", 3, "騎士団長\nof the Watch"),
        record("h000hkni", "custom", "war3mapSkin.w3u", 0, "unsf", 404, ""),
    };
    const std::string expectedCsv =
        "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
        "hfoo,standard,war3map.w3u,0,unam,,\"Old \"\"Footman\"\", the first\",,,units,,\r\n"
        "hfoo,standard,war3mapSkin.w3u,0,unam,,Footman Captain,,,units,,\r\n"
        "hfoo,standard,war3mapSkin.w3u,0,upro,1,Sir Aldric,,default,units,,\r\n"
        "hpea,standard,war3mapSkin.w3u,0,unam,2,Villager,,default,units,,\r\n"
        "hpea,standard,war3mapSkin.w3u,1,unsf,,(Builder),,,units,,\r\n"
        "h000hkni,custom,war3mapSkin.w3u,0,unam,,Рыцарь,,,units,,\r\n"
        "h000hkni,custom,war3mapSkin.w3u,0,upro,3,\"騎士団長\nof the Watch\",,default,units,,\r\n"
        "h000hkni,custom,war3mapSkin.w3u,0,unsf,404,,,missing,units,,\r\n";
    // Each line a JSON object, ended by a line feed alone, on every platform.
    const auto expectJsonLines = [&](const std::string& bytes, std::size_t count) {
        std::vector<nlohmann::json> records;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = bytes.substr(start, end - start);
            EXPECT_FALSE(line.ends_with('\r'));
            records.push_back(nlohmann::json::parse(line));
        }
        EXPECT_EQ(start, bytes.size()) << "the last line ends in a line feed";
        EXPECT_EQ(records, std::vector<nlohmann::json>(expectedRecords.begin(), expectedRecords.begin() + count));
    };

    std::vector<mw::Member> archiveMembers;
    for (const auto& [name, bytes] : members) archiveMembers.push_back({name, bytes});
    for (const fs::path& map : {writeMap(archiveMembers), writeFolder(members, "folder.w3x")}) {
        SCOPED_TRACE(map.filename().string());
        ToolResult result = runOnMap(map, {}, {}, {"-f", "json"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        expectJsonLines(readFile(report()), expectedRecords.size());
        result = run({"--format=json", "-o", "-", map.string()});
        EXPECT_EQ(result.rawOut, readFile(report()));

        result = runOnMap(map, {}, {}, {"--format", "csv"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(readFile(report()), expectedCsv);
        result = run({"-fcsv", "-o", "-", map.string()});
        EXPECT_EQ(result.rawOut, expectedCsv);
    }

    // Unit data that ends early: the records before, and the message.
    const std::string skin = currentSkinUnitData();
    const std::size_t cut = skin.find("Рыцарь") + 4;
    const fs::path map = writeMap({{"war3map.w3u", unitData}, {"war3map.wts", kSampleStrings},
                                   {"war3mapSkin.w3u", skin.substr(0, cut)}}, {}, "cut.w3x");
    const ToolResult result = runOnMap(map, {}, {}, {"-f", "json"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(": war3mapSkin.w3u: unit data ends at byte " + std::to_string(cut)), std::string::npos)
        << result.err;
    expectJsonLines(readFile(report()), 5);
}

// A map translated into languages: its unit data names units through
// references, and each language has trigger strings of its own, holding some
// of the numbers and some the default ones lack.
std::string translatedUnitData() {
    return mw::encodeUnitData({2,
                               {{"hfoo", {text("unam", "Footman"), text("upro", "TRIGSTR_1"), text("unsf", "TRIGSTR_404")}},
                                {"hpea", {text("unam", "TRIGSTR_2"), text("upro", "TRIGSTR_003")}}},
                               {}});
}
const std::string kDefaultStrings = "\xEF\xBB\xBFSTRING 1\r\n{\r\nSir Aldric\r\n}\r\nSTRING 2\r\n{\r\nVillager\r\n}\r\n";
// A byte-order mark and line feeds alone; a number the default texts lack.
const std::string kGermanStrings = "\xEF\xBB\xBFSTRING 2\n{\nDorfbewohner\n}\nSTRING 3\n{\nNur auf Deutsch\n}\n";
// CR LF line ends, a block of two lines.
const std::string kRussianStrings = "STRING 2\r\n{\r\nКрестьянин\r\nиз деревни\r\n}\r\n";
const std::string kGermanCsv =
    "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
    "hfoo,standard,war3map.w3u,0,unam,,Footman,deDE,,units,,\r\n"
    "hfoo,standard,war3map.w3u,0,upro,1,Sir Aldric,deDE,default,units,,\r\n"
    "hfoo,standard,war3map.w3u,0,unsf,404,,deDE,missing,units,,\r\n"
    "hpea,standard,war3map.w3u,0,unam,2,Dorfbewohner,deDE,locale,units,,\r\n"
    "hpea,standard,war3map.w3u,0,upro,3,Nur auf Deutsch,deDE,locale,units,,\r\n";

struct LanguageCase {
    const char* name;
    std::vector<mw::Member> members;  // a folder takes their names as paths
    bool folder = false;
    mw::ArchiveOptions options = {};
};

// Where a map keeps a language's trigger strings, and how its names read in
// that language.
TEST_F(EndToEnd, ReportsNamesInALanguage) {
    const auto withDefault = [](std::vector<mw::Member> members) {
        members.insert(members.begin(), {{"war3map.w3u", translatedUnitData()}, {"war3map.wts", kDefaultStrings}});
        return members;
    };
    const std::string wrong = "STRING 2\n{\nFalsch\n}\nSTRING 3\n{\nFalsch\n}\n";
    std::vector<LanguageCase> cases = {
        {"folder", withDefault({{"_Locales/deDE.w3mod/war3map.wts", kGermanStrings}}), true},
        {"folder, every part of the path in other cases",
         withDefault({{"_LOCALES/dede.W3MOD/War3Map.WTS", kGermanStrings}}), true},
        {"folder, the language folder named as the code is written, among others",
         withDefault({{"_Locales/DEDE.w3mod/war3map.wts", wrong}, {"_Locales/deDE.w3mod/war3map.wts", kGermanStrings},
                      {"_Locales/dede.w3mod/war3map.wts", wrong}}),
         true},
        {"folder, a language folder without trigger strings passed over",
         withDefault({{"_Locales/deDE.w3mod/war3map.w3u", "not strings"},
                      {"_Locales/dedE.w3mod/war3map.wts", kGermanStrings}}),
         true},
        {"archive, both: the _Locales member wins",
         withDefault({{"_Locales\\deDE.w3mod\\war3map.wts", kGermanStrings}, {"war3map.wts", wrong, mw::Packing::kZlib, 0x0407}})},
        {"archive, the _Locales member in other cases",
         withDefault({{"_LOCALES\\DEDE.W3MOD\\WAR3MAP.WTS", kGermanStrings}})},
    };
    for (const mw::ArchiveVariant& variant : mw::archiveVariants()) {
        const auto packed = [&](std::vector<mw::Member> members) {
            for (mw::Member& member : members) member.packing = variant.packing;
            return members;
        };
        cases.push_back({variant.name, packed(withDefault({{"_Locales\\deDE.w3mod\\war3map.wts", kGermanStrings}})),
                         false, variant.options});
        // Stored under the language's locale ID, beside another language's.
        // (The newer tables of format 4, which the archive library writes
        // too, have no place for a locale.)
        if (variant.options.formatVersion == 4) continue;
        cases.push_back({variant.name,
                         packed(withDefault({{"war3map.wts", kGermanStrings, mw::Packing::kZlib, 0x0407},
                                             {"war3map.wts", wrong, mw::Packing::kZlib, 0x0419}})),
                         false, variant.options});
    }
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(maps_);
        fs::create_directories(maps_);
        fs::path map;
        if (c.folder) {
            std::vector<std::pair<std::string, std::string>> files;
            for (const mw::Member& member : c.members) files.emplace_back(member.name, member.bytes);
            map = writeFolder(files);
        } else {
            map = writeMap(c.members, c.options);
        }
        const ToolResult result = runOnMap(map, {}, {}, {"--locale", "de_DE", "-f", "csv"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readFile(report()), kGermanCsv);
    }

    // Language folders that are links to folders elsewhere, as a project
    // may share them between maps.
    if (!unitnames::testing::underRunner()) {
        fs::remove_all(maps_);
        const fs::path shared = writeFolder({{"deDE.w3mod/war3map.wts", kGermanStrings}}, "shared");
        const fs::path folder = writeFolder({{"war3map.w3u", translatedUnitData()}, {"war3map.wts", kDefaultStrings}});
        fs::create_directory(folder / "_Locales");
        fs::create_directory_symlink(shared / "deDE.w3mod", folder / "_Locales" / "deDE.w3mod");
        const ToolResult result = runOnMap(folder, {}, {}, {"-l", "deDE", "-f", "csv"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(readFile(report()), kGermanCsv);
        fs::remove_all(folder / "_Locales");
        fs::create_directory_symlink(shared, folder / "_Locales");
        EXPECT_EQ(runOnMap(folder, {}, {}, {"-l", "deDE", "-f", "csv"}).exitStatus, 0);
        EXPECT_EQ(readFile(report()), kGermanCsv);
        fs::remove_all(maps_);
        fs::create_directories(maps_);
    }

    // The text report keeps its format, with the language's texts.
    fs::path map = writeMap(withDefault({{"_Locales\\deDE.w3mod\\war3map.wts", kGermanStrings}}));
    ToolResult result = runOnMap(map, {}, {}, {"-l", "DE-de"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(report()),
              "\"hfoo\": unam=Footman\r\n\"hfoo\": upro=Sir Aldric\r\r\n\"hfoo\": unsf=\r\n"
              "\"hpea\": unam=Dorfbewohner\r\n\"hpea\": upro=Nur auf Deutsch\r\n");

    // A language the map does not carry: the default texts, said so.
    map = writeMap(withDefault({{"war3map.wts", kRussianStrings, mw::Packing::kZlib, 0x0419},
                                {"_Locales\\frFR.w3mod\\war3map.wts", kGermanStrings}}));
    result = runOnMap(map, {}, {}, {"--locale=deDE", "-f", "csv"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "unitnames: " + map.string() + ": carries no trigger strings in deDE; the report gives its "
                          "default texts\n");
    EXPECT_EQ(readFile(report()),
              "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
              "hfoo,standard,war3map.w3u,0,unam,,Footman,deDE,,units,,\r\n"
              "hfoo,standard,war3map.w3u,0,upro,1,Sir Aldric,deDE,default,units,,\r\n"
              "hfoo,standard,war3map.w3u,0,unsf,404,,deDE,missing,units,,\r\n"
              "hpea,standard,war3map.w3u,0,unam,2,Villager,deDE,default,units,,\r\n"
              "hpea,standard,war3map.w3u,0,upro,3,,deDE,missing,units,,\r\n");
}

// Every language a map carries, each name in the default texts first, then
// in the languages in the order of their codes.
TEST_F(EndToEnd, ReportsNamesInEveryLanguageTheMapCarries) {
    const std::string expected =
        "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
        "hfoo,standard,war3map.w3u,0,unam,,Footman,,,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,unam,,Footman,deDE,,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,unam,,Footman,ruRU,,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,upro,1,Sir Aldric,,default,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,upro,1,Sir Aldric,deDE,default,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,upro,1,Sir Aldric,ruRU,default,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,unsf,404,,,missing,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,unsf,404,,deDE,missing,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,unsf,404,,ruRU,missing,units,,\r\n"
        "hpea,standard,war3map.w3u,0,unam,2,Villager,,default,units,,\r\n"
        "hpea,standard,war3map.w3u,0,unam,2,Dorfbewohner,deDE,locale,units,,\r\n"
        "hpea,standard,war3map.w3u,0,unam,2,\"Крестьянин\nиз деревни\",ruRU,locale,units,,\r\n"
        "hpea,standard,war3map.w3u,0,upro,3,,,missing,units,,\r\n"
        "hpea,standard,war3map.w3u,0,upro,3,Nur auf Deutsch,deDE,locale,units,,\r\n"
        "hpea,standard,war3map.w3u,0,upro,3,,ruRU,missing,units,,\r\n";
    // A language folder without trigger strings is no language; nor is a
    // locale ID that names none of the game's.
    const fs::path folder =
        writeFolder({{"war3map.w3u", translatedUnitData()},
                     {"war3map.wts", kDefaultStrings},
                     {"_Locales/ruRU.w3mod/war3map.wts", kRussianStrings},
                     {"_Locales/frFR.w3mod/war3map.w3i", "not strings"},
                     {"_Locales/notes.txt", ""},
                     {"_Locales/deDE.w3mod/war3map.wts", kGermanStrings}});
    const fs::path archive = writeMap({{"war3map.w3u", translatedUnitData()},
                                       {"war3map.wts", kDefaultStrings},
                                       {"war3map.wts", kRussianStrings, mw::Packing::kZlib, 0x0419},
                                       {"war3map.wts", kGermanStrings, mw::Packing::kZlib, 0x0413},
                                       {"_Locales\\deDE.w3mod\\war3map.wts", kGermanStrings}},
                                      {.listfile = false}, "archive.w3x");
    for (const fs::path& map : {folder, archive}) {
        SCOPED_TRACE(map.filename().string());
        ToolResult result = runOnMap(map, {}, {}, {"-f", "csv", "-l", "all"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readFile(report()), expected);

        // The same records as JSON Lines.
        result = run({"-f", "json", "-l", "all", "-o", "-", map.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const std::vector<nlohmann::json> records = jsonRecords(result.rawOut);
        ASSERT_EQ(records.size(), 15u);
        EXPECT_FALSE(records[9].contains("locale"));
        EXPECT_EQ(records[9]["resolved"], "default");
        EXPECT_EQ(records[11]["locale"], "ruRU");
        EXPECT_EQ(records[11]["text"], "Крестьянин\nиз деревни");
        EXPECT_EQ(records[11]["resolved"], "locale");
        EXPECT_FALSE(records[0].contains("resolved"));
    }

    // A map without languages gives the default texts alone.
    const fs::path plain = writeMap({{"war3map.w3u", translatedUnitData()}, {"war3map.wts", kDefaultStrings}}, {},
                                    "plain.w3x");
    const ToolResult result = runOnMap(plain, {}, {}, {"-f", "csv", "-l", "all"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string defaultOnly =
        "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
        "hfoo,standard,war3map.w3u,0,unam,,Footman,,,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,upro,1,Sir Aldric,,default,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,unsf,404,,,missing,units,,\r\n"
        "hpea,standard,war3map.w3u,0,unam,2,Villager,,default,units,,\r\n"
        "hpea,standard,war3map.w3u,0,upro,3,,,missing,units,,\r\n";
    EXPECT_EQ(readFile(report()), defaultOnly);
}

// A language's trigger strings are members like the others: refused for
// what they are and for their size, naming them, before anything is read.
TEST_F(EndToEnd, RefusesLanguageStringsAsOtherMembers) {
    const fs::path folder = writeFolder({{"war3map.w3u", translatedUnitData()}, {"war3map.wts", kDefaultStrings},
                                         {"_Locales/ruRU.w3mod/war3map.wts", kRussianStrings}});
    const fs::path german = folder / "_Locales" / "deDE.w3mod";
    fs::create_directories(german);
    const std::string named = "unitnames: " + folder.string() + ": _Locales/deDE.w3mod/war3map.wts: ";

    fs::create_directory(german / "war3map.wts");
    ToolResult result = runOnMap(folder, {}, {}, {"-l", "all", "-f", "json"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, named + "cannot open: it is a directory, not a file\n");
    EXPECT_EQ(readFile(report()), kOldReport);
    fs::remove(german / "war3map.wts");

    // Together with the other members, past the limit.
    writeFile(german / "war3map.wts", "");
    fs::resize_file(german / "war3map.wts", std::uint64_t{256} << 20);
    const std::uint64_t before = translatedUnitData().size() + kDefaultStrings.size();
    writeFile(report(), kOldReport);
    result = run({"-l", "deDE", folder.string()}, smallArchiveLimits());
    expectRefusedWithinLimits(result,
                              named + "too large: its 268435456 bytes and the " + std::to_string(before) +
                                  " of the members read before it pass the limit of 256 MiB for a map's members "
                                  "together\n",
                              report());
    fs::remove(german / "war3map.wts");

    // More languages than any game has: refused before any is opened.
    for (int i = 0; i < 100; ++i) {
        const std::string code = {'a', 'a', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)};
        fs::create_directories(folder / "_Locales" / (code + ".w3mod"));
        writeFile(folder / "_Locales" / (code + ".w3mod") / "war3map.wts", "");
    }
    writeFile(german / "war3map.wts", kGermanStrings);
    result = run({"-l", "all", "-f", "json", folder.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + folder.string() +
                              ": too many languages: it carries 102, more than the 100 the tool reads at once\n");
    EXPECT_EQ(run({"-l", "deDE", "-f", "json", folder.string()}).exitStatus, 0);
    fs::remove(german / "war3map.wts");

    if (unitnames::testing::underRunner()) return;  // named pipes are not files of Windows folders
    ASSERT_EQ(mkfifo((german / "war3map.wts").c_str(), 0644), 0);
    result = runTool({"-l", "deDE", folder.string()}, work_, {"timeout", "20"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, named + "cannot open: it is a named pipe, not a file\n");
}

std::string catalogHeader(const std::string& mapName, const std::string& language) {
    return "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: " + mapName +
           "\\n\"\n\"PO-Revision-Date: \\n\"\n\"Last-Translator: \\n\"\n\"Language-Team: \\n\"\n\"Language: " + language +
           "\\n\"\n\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Content-Transfer-Encoding: 8bit\\n\"\n\"X-Generator: unitnames " UNITNAMES_VERSION "\\n\"\n";
}

// Translation catalogs, checked with GNU gettext's own tools: they take them
// without an error, write them back byte for byte, and read the
// translations out of them.
TEST_F(EndToEnd, WritesTranslationCatalogs) {
    if (unitnames::testing::runCommand({"msgfmt", "--version"}, work_).exitStatus != 0) {
        GTEST_SKIP() << "GNU gettext (msgfmt, msgcat, msgunfmt) is not installed";
    }
    // The peasant is named in both unit-data members, through two numbers
    // that hold the same text: one entry, with both references.
    const std::string skin = mw::encodeUnitData(
        {2, {{"hpea", {text("unam", "TRIGSTR_5"), text("unsf", "(Builder)")}}, {"hfoo", {text("upro", "TRIGSTR_6")}}}, {}});
    const std::string defaultStrings = kDefaultStrings + "STRING 5\r\n{\r\nVillager\r\n}\r\nSTRING 6\r\n{\r\nSir\r\nAldric\r\n}\r\n";
    const std::string german = kGermanStrings + "STRING 6\n{\nHerr Aldric\n\n}\n";
    const std::vector<std::pair<std::string, std::string>> members = {
        {"war3map.w3u", translatedUnitData()},
        {"war3mapSkin.w3u", skin},
        {"war3map.wts", defaultStrings},
        {"_Locales/deDE.w3mod/war3map.wts", german}};
    // The template has no translations; the German catalog, those German
    // has. A translation that ends in a line feed where its source does not
    // is fuzzy: gettext wants both or neither to.
    const auto entries = [](const std::string& villager, const std::string& aldric, const std::string& fuzzy) {
        // Texts as the map shows them: the default table's lines end in CR
        // LF, the German one's in LF.
        return "\n#. Name\n#: war3map.w3u\nmsgctxt \"hfoo/unam\"\nmsgid \"Footman\"\nmsgstr \"\"\n"
               "\n#. Proper names\n#. TRIGSTR_1\n#: war3map.w3u\nmsgctxt \"hfoo/upro\"\nmsgid \"Sir Aldric\"\nmsgstr \"\"\n"
               "\n#. Name\n#. TRIGSTR_2\n#. TRIGSTR_5\n#: war3map.w3u war3mapSkin.w3u\nmsgctxt \"hpea/unam\"\n"
               "msgid \"Villager\"\nmsgstr \"" + villager + "\"\n"
               "\n#. Editor suffix\n#: war3mapSkin.w3u\nmsgctxt \"hpea/unsf\"\nmsgid \"(Builder)\"\nmsgstr \"\"\n"
               "\n#. Proper names\n#. TRIGSTR_6\n#: war3mapSkin.w3u\n" + fuzzy +
               "msgctxt \"hfoo/upro\"\nmsgid \"\"\n\"Sir\\n\"\n\"Aldric\"\nmsgstr \"" + aldric + "\"\n";
    };
    const std::string templateEntries = entries("", "", "");
    const std::string germanEntries = entries("Dorfbewohner", "Herr Aldric\\n", "#, fuzzy\n");

    std::vector<mw::Member> archiveMembers;
    for (const auto& [name, bytes] : members) {
        archiveMembers.push_back({name == "_Locales/deDE.w3mod/war3map.wts" ? "_Locales\\deDE.w3mod\\war3map.wts" : name, bytes});
    }
    for (const fs::path& map : {writeMap(archiveMembers, {}, "archive.w3x"), writeFolder(members, "folder.w3x")}) {
        SCOPED_TRACE(map.filename().string());
        const std::string name = map.filename().string();
        for (const bool translated : {false, true}) {
            SCOPED_TRACE(translated ? "German" : "template");
            std::vector<std::string> options = {"-f", "po"};
            if (translated) options.insert(options.end(), {"--locale", "de-de"});
            const ToolResult result = runOnMap(map, {}, {}, options);
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            EXPECT_EQ(result.err, "");
            const std::string expected =
                catalogHeader(name, translated ? "de_DE" : "") + (translated ? germanEntries : templateEntries);
            EXPECT_EQ(readFile(report()), expected);
            // To standard output, where nothing written can be taken back.
            options.insert(options.end(), {"-o", "-", map.string()});
            EXPECT_EQ(run(options).rawOut, expected);

            // gettext's own tools: no error, the catalog written back as it
            // is, and the statistics of a translator's progress.
            const ToolResult check = unitnames::testing::runCommand({"msgfmt", "--check", "--statistics", "-o", "catalog.mo", "out.txt"}, work_);
            EXPECT_EQ(check.exitStatus, 0) << check.err;
            EXPECT_NE(check.err.find(translated ? "1 translated message, 1 fuzzy translation, 3 untranslated messages."
                                                : "5 untranslated messages."),
                      std::string::npos)
                << check.err;
            const ToolResult written = unitnames::testing::runCommand({"msgcat", "--no-wrap", "out.txt"}, work_);
            EXPECT_EQ(written.exitStatus, 0) << written.err;
            EXPECT_EQ(written.out, expected);
            if (translated) {
                const ToolResult back = unitnames::testing::runCommand({"msgunfmt", "catalog.mo"}, work_);
                EXPECT_NE(back.out.find("msgctxt \"hpea/unam\"\nmsgid \"Villager\"\nmsgstr \"Dorfbewohner\"\n"),
                          std::string::npos)
                    << back.out;
            }
            fs::remove(work_ / "catalog.mo");
        }
    }

    // Unit data that ends early: the entries before, and the message.
    const std::string unitData = translatedUnitData();
    const fs::path cut = writeMap({{"war3map.w3u", unitData.substr(0, unitData.find("TRIGSTR_2") + 4)},
                                   {"war3map.wts", defaultStrings}},
                                  {}, "cut.w3x");
    const ToolResult result = runOnMap(cut, {}, {}, {"-f", "po"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(": war3map.w3u: unit data ends at byte"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(report()), catalogHeader("cut.w3x", "") +
                                      "\n#. Name\n#: war3map.w3u\nmsgctxt \"hfoo/unam\"\nmsgid \"Footman\"\nmsgstr \"\"\n"
                                      "\n#. Proper names\n#. TRIGSTR_1\n#: war3map.w3u\nmsgctxt \"hfoo/upro\"\n"
                                      "msgid \"Sir Aldric\"\nmsgstr \"\"\n");
}

// A map that names objects of five kinds, as current editors save them:
// units in the unit data, an item in its skin twin only, a doodad in its
// own member, an ability's fields split between the member and its twin,
// an upgrade named at two levels; no destructables or buffs.
std::vector<std::pair<std::string, std::string>> kindMembers() {
    return {
        {"war3map.w3u", mw::encodeUnitData({2, {{"hfoo", {text("unam", "Footman")}}}, {}})},
        {"war3map.wts", "STRING 1\n{\nFrost Nova\n}\nSTRING 2\n{\nIron Forged Swords\n}\nSTRING 3\n{\nRing of Protection\n}\n"},
        {"war3mapSkin.w3t",
         mw::encodeUnitData({3, {}, {inSets("I000rin1", {{0, {text("unam", "TRIGSTR_3"), text("unsf", "(+2)")}}})}})},
        {"war3map.w3d",
         mw::encodeUnitData({3, {inSets("LTlt", {{0, {atLevel("dnam", "Summer Tree", 0), {"dfil", 0, "", 1, 2, 0}}}})}, {}, true})},
        {"war3map.w3a",
         mw::encodeUnitData({3, {}, {inSets("A000AHfn", {{0, {atLevel("aart", "BTNFrost.blp", 0)}}})}, true})},
        {"war3mapSkin.w3a",
         mw::encodeUnitData(
             {3, {}, {inSets("A000AHfn", {{0, {atLevel("anam", "TRIGSTR_1", 0), atLevel("ansf", "(Frost)", 0)}}})}, true})},
        {"war3mapSkin.w3q",
         mw::encodeUnitData(
             {3, {inSets("Rhme", {{0, {atLevel("gnam", "TRIGSTR_2", 1), atLevel("gnam", "Steel Forged Swords", 2)}}})}, {}, true})},
    };
}

// The names of the kinds asked for, kind after kind in the order of the
// kinds, each kind's member before its twin; from an archive and a folder.
TEST_F(EndToEnd, ReportsTheNamesOfEveryKindAsked) {
    const std::string units = "\"hfoo\": unam=Footman\r\n";
    const std::string items = "\"I000rin1\": unam=Ring of Protection\r\n\"I000rin1\": unsf=(+2)\r\n";
    const std::string doodads = "\"LTlt\": dnam=Summer Tree\r\n";
    const std::string abilities = "\"A000AHfn\": anam=Frost Nova\r\n\"A000AHfn\": ansf=(Frost)\r\n";
    const std::string upgrades = "\"Rhme\": gnam=Iron Forged Swords\r\n\"Rhme\": gnam=Steel Forged Swords\r\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{}, units},
        {{"--kinds", "all"}, units + items + doodads + abilities + upgrades},
        {{"-k", "upgrades,units,upgrades"}, units + upgrades},
        {{"--kinds=abilities,doodads,items,destructables"}, items + doodads + abilities},
        {{"-kupgrades"}, upgrades},
    };
    std::vector<mw::Member> archiveMembers;
    for (const auto& [name, bytes] : kindMembers()) archiveMembers.push_back({name, bytes});
    for (const fs::path& map : {writeMap(archiveMembers), writeFolder(kindMembers(), "folder.w3x")}) {
        SCOPED_TRACE(map.filename().string());
        for (const auto& [options, expected] : runs) {
            SCOPED_TRACE(options.empty() ? "the default" : options.back());
            const ToolResult result = runOnMap(map, {}, {}, options);
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(readFile(report()), expected);
        }
        // None of the members asked for: named, and the report left as it
        // was.
        const ToolResult result = runOnMap(map, {}, {}, {"-k", "buffs,destructables"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "unitnames: " + map.string() +
                                  ": war3map.w3b, war3mapSkin.w3b, war3map.w3h, war3mapSkin.w3h: not found in the " +
                                  (fs::is_directory(map) ? "map folder\n" : "archive\n"));
        EXPECT_EQ(readFile(report()), kOldReport);
    }
}

// Kinds and levels in the records: JSON, CSV and catalogs, in a language.
TEST_F(EndToEnd, WritesTheKindAndLevelOfEveryName) {
    std::vector<std::pair<std::string, std::string>> members = kindMembers();
    members.push_back({"_Locales/deDE.w3mod/war3map.wts", "STRING 1\n{\nFrostnova\n}\nSTRING 2\n{\nEisenschwerter\n}\n"});
    const fs::path map = writeFolder(members);

    ToolResult result = runOnMap(map, {}, {}, {"-f", "csv", "-k", "upgrades,abilities", "-l", "deDE"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(report()),
              "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
              "A000AHfn,custom,war3mapSkin.w3a,0,anam,1,Frostnova,deDE,locale,abilities,0,\r\n"
              "A000AHfn,custom,war3mapSkin.w3a,0,ansf,,(Frost),deDE,,abilities,0,\r\n"
              "Rhme,standard,war3mapSkin.w3q,0,gnam,2,Eisenschwerter,deDE,locale,upgrades,1,\r\n"
              "Rhme,standard,war3mapSkin.w3q,0,gnam,,Steel Forged Swords,deDE,,upgrades,2,\r\n");

    result = run({"-f", "json", "-k", "all", "-o", "-", map.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<nlohmann::json> records = jsonRecords(result.rawOut);
    ASSERT_EQ(records.size(), 8u);
    const std::vector<std::pair<std::string, std::optional<int>>> kinds = {
        {"units", {}},    {"items", {}},     {"items", {}},    {"doodads", 0},
        {"abilities", 0}, {"abilities", 0}, {"upgrades", 1}, {"upgrades", 2}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].dump());
        EXPECT_EQ(records[i]["kind"], kinds[i].first);
        EXPECT_EQ(records[i].contains("level"), kinds[i].second.has_value());
        if (kinds[i].second) {
            EXPECT_EQ(records[i]["level"], *kinds[i].second);
        }
    }
    EXPECT_EQ(records[7]["member"], "war3mapSkin.w3q");

    // A catalog: the level in the context, where it is not 0, and with the
    // field's label.
    result = runOnMap(map, {}, {}, {"-f", "po", "-k", "abilities,upgrades", "-l", "deDE"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(report()),
              catalogHeader("map.w3x", "de_DE") +
                  "\n#. Name\n#. TRIGSTR_1\n#: war3mapSkin.w3a\nmsgctxt \"A000AHfn/anam\"\nmsgid \"Frost Nova\"\n"
                  "msgstr \"Frostnova\"\n"
                  "\n#. Editor suffix\n#: war3mapSkin.w3a\nmsgctxt \"A000AHfn/ansf\"\nmsgid \"(Frost)\"\nmsgstr \"\"\n"
                  "\n#. Name, level 1\n#. TRIGSTR_2\n#: war3mapSkin.w3q\nmsgctxt \"Rhme/gnam:1\"\nmsgid \"Iron Forged Swords\"\n"
                  "msgstr \"Eisenschwerter\"\n"
                  "\n#. Name, level 2\n#: war3mapSkin.w3q\nmsgctxt \"Rhme/gnam:2\"\nmsgid \"Steel Forged Swords\"\n"
                  "msgstr \"\"\n");

    // Data of another kind that ends early: its message, the names before
    // the damage, and the kinds after it.
    std::string skin = members[5].second;
    ASSERT_EQ(members[5].first, "war3mapSkin.w3a");
    const std::size_t cut = skin.find("(Frost)") + 3;
    writeFile(map / "war3mapSkin.w3a", skin.substr(0, cut));
    result = runOnMap(map, {}, {}, {"-k", "all"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + map.string() + ": war3mapSkin.w3a: ability data ends at byte " +
                              std::to_string(cut) + " before its counts are used up (a read at byte " +
                              std::to_string(cut - 3) + " passes its end); the report holds the lines before that point\n");
    EXPECT_EQ(readFile(report()),
              "\"hfoo\": unam=Footman\r\n\"I000rin1\": unam=Ring of Protection\r\n\"I000rin1\": unsf=(+2)\r\n"
              "\"LTlt\": dnam=Summer Tree\r\n\"A000AHfn\": anam=Frost Nova\r\n"
              "\"Rhme\": gnam=Iron Forged Swords\r\n\"Rhme\": gnam=Steel Forged Swords\r\n");
}

// A translator's work in a catalog: the msgstr of each context given.

// The translator's loop: a catalog of the map in a language, its
// translations filled in, written back into the language's trigger
// strings, which placed in the map give the names in the language; from a
// map with a table of the language's own and from one without, kept in a
// folder and in an archive. A catalog the map's own table gave, written
// back onto that table, changes no byte.
TEST_F(EndToEnd, WritesTranslationsBackIntoTheTable) {
    const std::string germanCsv =
        "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
        "hfoo,standard,war3map.w3u,0,unam,,Footman,deDE,,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,upro,1,Herr Aldric,deDE,locale,units,,\r\n"
        "hfoo,standard,war3map.w3u,0,unsf,404,,deDE,missing,units,,\r\n"
        "hpea,standard,war3map.w3u,0,unam,2,Dorfbewohnerin,deDE,locale,units,,\r\n"
        "hpea,standard,war3map.w3u,0,upro,3,Nur auf Deutsch,deDE,locale,units,,\r\n";
    for (const bool withGerman : {true, false}) {
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(std::string(withGerman ? "a map with German strings" : "a map without") +
                         (folder ? ", a folder" : ", an archive"));
            fs::remove_all(maps_);
            fs::create_directories(maps_);
            std::vector<std::pair<std::string, std::string>> members = {{"war3map.w3u", translatedUnitData()},
                                                                          {"war3map.wts", kDefaultStrings}};
            if (withGerman) members.push_back({"_Locales/deDE.w3mod/war3map.wts", kGermanStrings});
            // The table goes where current editors keep it.
            const auto place = [&](const std::string& table) {
                std::vector<std::pair<std::string, std::string>> placed = members;
                if (withGerman) placed.pop_back();
                if (!table.empty()) placed.push_back({"_Locales/deDE.w3mod/war3map.wts", table});
                if (folder) return writeFolder(placed);
                std::vector<mw::Member> archived;
                for (const auto& [name, bytes] : placed) {
                    std::string member = name;
                    std::replace(member.begin(), member.end(), '/', '\\');
                    archived.push_back({member, bytes});
                }
                return writeMap(archived);
            };
            const fs::path map = place(withGerman ? kGermanStrings : "");
            const std::string carriesNone =
                withGerman ? "" : "unitnames: " + map.string() + ": carries no trigger strings in deDE; ";

            ToolResult result = run({"-f", "po", "-l", "deDE", "-o", "de.po", map.string()});
            ASSERT_EQ(result.exitStatus, 0) << result.err;
            const std::string catalog = readFile(work_ / "de.po");
            // Written back as it is: the table the catalog came from, byte
            // for byte.
            if (withGerman) {
                result = run({"-f", "wts", "-c", "de.po", "-l", "deDE", "-o", "de.wts", map.string()});
                EXPECT_EQ(result.exitStatus, 0) << result.err;
                EXPECT_EQ(result.err, "unitnames: de.po: 0 blocks of trigger strings written; not written: 0 fuzzy "
                                      "entries, 0 entries that match no name of the map, 0 names that the object "
                                      "data gives as text, 0 texts that the script gives as literals, 0 numbers "
                                      "with two translations (the first kept); 0 translations with problems\n");
                EXPECT_EQ(readFile(work_ / "de.wts"), kGermanStrings);
            }

            // Translated, and written back; one translation as a catalog of
            // version 1.2 gave it, with the CR that it wrote for the line end
            // of a table whose lines end in CR LF.
            writeFile(work_ / "de.po", translate(catalog, {{"hfoo/upro", "Herr Aldric"},
                                                           {"hpea/unam", "Dorfbewohnerin\\r"},
                                                           {"hfoo/unam", "Fußsoldat"}}));
            result = run({"--format=wts", "--catalog=de.po", "--locale", "de-DE", "-o", "de.wts", map.string()});
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            EXPECT_EQ(result.err,
                      (withGerman ? "" : carriesNone + "the table written is a new one\n") +
                          "unitnames: de.po: 2 blocks of trigger strings written; not written: 0 fuzzy entries, 0 "
                          "entries that match no name of the map, 1 name that the object data gives as text, 0 "
                          "texts that the script gives as literals, 0 numbers with two translations (the first "
                          "kept); 0 translations with problems\n");
            const std::string table = readFile(work_ / "de.wts");
            // In the table's line ends: a new table's are CR LF.
            EXPECT_EQ(table, withGerman ? "\xEF\xBB\xBFSTRING 2\n{\nDorfbewohnerin\n}\nSTRING 3\n{\nNur auf Deutsch\n}\n"
                                          "\nSTRING 1\n{\nHerr Aldric\n}\n"
                                        : "\xEF\xBB\xBFSTRING 1\r\n{\r\nHerr Aldric\r\n}\r\n\r\n"
                                          "STRING 2\r\n{\r\nDorfbewohnerin\r\n}\r\n");

            // Placed in the map: the names in German.
            const fs::path translated = place(table);
            result = run({"-f", "csv", "-l", "deDE", "-o", "-", translated.string()});
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            std::string expected = germanCsv;
            if (!withGerman) expected.replace(expected.find("Nur auf Deutsch,deDE,locale"), 27, ",deDE,missing");
            EXPECT_EQ(result.rawOut, expected);
        }
    }
}

// A map whose every text is asked for (-a): the text fields of its objects,
// and its own texts, each with the first member that uses it, in a folder
// where the second script is scripts/war3map.j; every format, in German.
struct WholeMap {
    std::vector<std::pair<std::string, std::string>> members;  // as a folder holds them
    std::vector<mw::Member> archived() const {
        std::vector<mw::Member> members;
        for (const auto& [name, bytes] : this->members) {
            std::string member = name;
            std::replace(member.begin(), member.end(), '/', '\\');
            members.push_back({member, bytes});
        }
        return members;
    }
};

WholeMap wholeMap(const std::string& germanStrings) {
    // Number 4 is used by a field that holds data, 5 by an ability (a kind
    // that may not be asked for): neither is a text of the map's own. 6 is
    // the map's name, which its script uses too; 8 is used by nothing.
    const std::string strings =
        "\xEF\xBB\xBFSTRING 1\r\n{\r\nTrain Footman\r\n}\r\n\r\nSTRING 2\r\n{\r\nStrong.\r\nArmored.\r\n}\r\n\r\n"
        "STRING 3\r\n{\r\nF\r\n}\r\n\r\nSTRING 4\r\n{\r\nBTNFootman.blp\r\n}\r\n\r\n"
        "STRING 5\r\n{\r\nFrost - [Level 1]\r\n}\r\n\r\nSTRING 6\r\n{\r\nThe Northern Watch\r\n}\r\n\r\n"
        "STRING 7\r\n{\r\nThe gate has fallen!\r\n}\r\n\r\nSTRING 8\r\n{\r\nAn old note\r\n}\r\n";
    WholeMap map{{
        {"war3map.w3u",
         mw::encodeUnitData({2,
                             {{"hfoo",
                               {text("unam", "Footman"), text("utip", "TRIGSTR_1"), text("utub", "TRIGSTR_2"),
                                text("uhot", "TRIGSTR_003"), text("uico", "TRIGSTR_4")}}},
                             {}})},
        {"war3mapSkin.w3a",
         mw::encodeUnitData({3, {}, {inSets("A000AHfn", {{0, {{"atp1", 3, "TRIGSTR_5", 0, 1, 0}}}})}, true})},
        {"war3map.wts", strings},
        {"war3map.w3i", mw::encodeMapInfo({"TRIGSTR_006", "Author", "", "", ""})},
        {"war3map.j", "function config takes nothing returns nothing\n    call SetMapName(\"TRIGSTR_006\")\nendfunction\n"},
        {"scripts/war3map.j", "call DisplayTextToForce(GetPlayersAll(), \"TRIGSTR_7\")\n"},
    }};
    if (!germanStrings.empty()) map.members.push_back({"_Locales/deDE.w3mod/war3map.wts", germanStrings});
    return map;
}

const std::string kWholeMapGerman =
    "STRING 1\n{\nFu\xC3\x9Fsoldat ausbilden\n}\nSTRING 2\n{\nStark.\nGepanzert.\n}\nSTRING 7\n{\nDas Tor ist gefallen!\n}\n";

TEST_F(EndToEnd, ReportsEveryTextTheMapShows) {
    const WholeMap members = wholeMap(kWholeMapGerman);
    for (const bool folder : {false, true}) {
        const fs::path map = folder ? writeFolder(members.members, "folder.w3x") : writeMap(members.archived());
        const std::string script = folder ? "scripts/war3map.j" : "scripts\\war3map.j";
        SCOPED_TRACE(map.filename().string());

        // The text report keeps the table's bytes: each line's CR.
        ToolResult result = runOnMap(map, {}, {}, {"--all"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const std::string objects =
            "\"hfoo\": unam=Footman\r\n\"hfoo\": utip=Train Footman\r\r\n\"hfoo\": utub=Strong.\r\r\r\nArmored.\r\r\n"
            "\"hfoo\": uhot=F\r\r\n";
        const std::string mapTexts = "\"war3map.w3i\": TRIGSTR_6=The Northern Watch\r\r\n\"" + script +
                                     "\": TRIGSTR_7=The gate has fallen!\r\r\n\"war3map.wts\": TRIGSTR_8=An old note\r\r\n";
        EXPECT_EQ(readFile(report()), objects + "\"A000AHfn\": atp1=Frost - [Level 1]\r\r\n" + mapTexts);
        // The units' texts and the map's: the ability's number is still
        // no text of the map's own.
        EXPECT_EQ(run({"-k", "units,map", "-F", "all", "-o", "-", map.string()}).rawOut, objects + mapTexts);
        EXPECT_EQ(run({"-k", "map", "-o", "-", map.string()}).rawOut, mapTexts);
        EXPECT_EQ(run({"-k", "units", "-F", "uhot,utip", "-o", "-", map.string()}).rawOut,
                  "\"hfoo\": utip=Train Footman\r\r\n\"hfoo\": uhot=F\r\r\n");

        // CSV, in German: texts as the map shows them, the map's texts
        // without object, table, set or field.
        result = runOnMap(map, {}, {}, {"-a", "-f", "csv", "-l", "deDE"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(readFile(report()),
                  "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
                  "hfoo,standard,war3map.w3u,0,unam,,Footman,deDE,,units,,\r\n"
                  "hfoo,standard,war3map.w3u,0,utip,1,Fußsoldat ausbilden,deDE,locale,units,,\r\n"
                  "hfoo,standard,war3map.w3u,0,utub,2,\"Stark.\nGepanzert.\",deDE,locale,units,,\r\n"
                  "hfoo,standard,war3map.w3u,0,uhot,3,F,deDE,default,units,,\r\n"
                  "A000AHfn,custom,war3mapSkin.w3a,0,atp1,5,Frost - [Level 1],deDE,default,abilities,1,\r\n"
                  ",,war3map.w3i,,,6,The Northern Watch,deDE,default,map,,\r\n"
                  ",," + script + ",,,7,Das Tor ist gefallen!,deDE,locale,map,,\r\n"
                  ",,war3map.wts,,,8,An old note,deDE,default,map,,\r\n");

        // JSON Lines, read back by a JSON parser.
        result = run({"-a", "-f", "json", "-l", "all", "-o", "-", map.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const std::vector<nlohmann::json> records = jsonRecords(result.rawOut);
        ASSERT_EQ(records.size(), 16u);
        EXPECT_EQ(records[5], nlohmann::json::parse(R"({"object":"hfoo","table":"standard","member":"war3map.w3u",)"
                                                    R"("set":0,"field":"utub","string":2,"text":"Stark.\nGepanzert.",)"
                                                    R"("locale":"deDE","resolved":"locale","kind":"units"})"));
        EXPECT_EQ(records[10], nlohmann::json::parse(R"({"member":"war3map.w3i","string":6,)"
                                                     R"("text":"The Northern Watch","resolved":"default","kind":"map"})"));
        EXPECT_EQ(records[15]["locale"], "deDE");
        EXPECT_EQ(records[15]["member"], "war3map.wts");

        // A catalog: each entry names its field's label; the map's texts
        // are known by their member.
        result = run({"-a", "-f", "po", "-l", "deDE", "-o", "-", map.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.rawOut,
                  catalogHeader(map.filename().string(), "de_DE") +
                      "\n#. Name\n#: war3map.w3u\nmsgctxt \"hfoo/unam\"\nmsgid \"Footman\"\nmsgstr \"\"\n"
                      "\n#. Tooltip\n#. TRIGSTR_1\n#: war3map.w3u\nmsgctxt \"hfoo/utip\"\nmsgid \"Train Footman\"\n"
                      "msgstr \"Fußsoldat ausbilden\"\n"
                      "\n#. Extended tooltip\n#. TRIGSTR_2\n#: war3map.w3u\nmsgctxt \"hfoo/utub\"\nmsgid \"\"\n"
                      "\"Strong.\\n\"\n\"Armored.\"\nmsgstr \"\"\n\"Stark.\\n\"\n\"Gepanzert.\"\n"
                      "\n#. Hotkey\n#. TRIGSTR_3\n#: war3map.w3u\nmsgctxt \"hfoo/uhot\"\nmsgid \"F\"\nmsgstr \"\"\n"
                      "\n#. Tooltip, level 1\n#. TRIGSTR_5\n#: war3mapSkin.w3a\nmsgctxt \"A000AHfn/atp1:1\"\n"
                      "msgid \"Frost - [Level 1]\"\nmsgstr \"\"\n"
                      "\n#. TRIGSTR_6\n#: war3map.w3i\nmsgctxt \"war3map.w3i\"\nmsgid \"The Northern Watch\"\nmsgstr \"\"\n"
                      "\n#. TRIGSTR_7\n#: " + script + "\nmsgctxt \"" + (folder ? script : "scripts\\\\war3map.j") +
                      "\"\nmsgid \"The gate has fallen!\"\nmsgstr \"Das Tor ist gefallen!\"\n"
                      "\n#. TRIGSTR_8\n#: war3map.wts\nmsgctxt \"war3map.wts\"\nmsgid \"An old note\"\nmsgstr \"\"\n");
    }

    // Without trigger strings there are no texts of the map's own; without
    // object data either, nothing the map's texts are read from.
    const fs::path bare = writeMap({{"war3map.w3i", mw::encodeMapInfo({"TRIGSTR_1", "", "", "", ""})}}, {}, "bare.w3x");
    ToolResult result = runOnMap(bare, {}, {}, {"-k", "map"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + bare.string() + ": war3map.wts: not found in the archive\n");
    const fs::path stringsOnly = writeMap({{"war3map.wts", "STRING 1\n{\nOne\n}\n"}}, {}, "strings.w3x");
    result = runOnMap(stringsOnly, {}, {}, {"-a"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(report()), "\"war3map.wts\": TRIGSTR_1=One\r\n");
}

// A member that the map's texts are read from, too large, damaged or no
// file, fails the run as any member does, naming it; the report keeps the
// texts of the objects, which come before the map's own.
TEST_F(EndToEnd, KeepsTheObjectsTextsWhenAMemberOfTheMapsTextsFails) {
    const std::string objects =
        "\"hfoo\": unam=Footman\r\n\"hfoo\": utip=Train Footman\r\r\n\"hfoo\": utub=Strong.\r\r\r\nArmored.\r\r\n"
        "\"hfoo\": uhot=F\r\r\n\"A000AHfn\": atp1=Frost - [Level 1]\r\r\n";
    const std::string kept = "; the report holds the texts of the objects, not the map's own\n";
    WholeMap members = wholeMap("");

    const fs::path tooLarge = writeMap(members.archived(), {}, "large.w3x");
    mw::declareMemberSize(tooLarge, "war3map.j", 0x7FFFFFFF);
    ToolResult result = runOnMap(tooLarge, {}, {}, {"-a"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + tooLarge.string() +
                              ": war3map.j: too large: its 2147483647 bytes pass the limit of 256 MiB for a member" +
                              kept);
    EXPECT_EQ(readFile(report()), objects);
    // Not read at all without the map's texts.
    result = runOnMap(tooLarge, {}, {}, {"-k", "all", "-F", "all"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(report()), objects);

    // Damaged inside its compressed data, large enough to span sectors.
    std::vector<mw::Member> archived = members.archived();
    for (mw::Member& member : archived) {
        for (int i = 0; member.name == "war3map.j" && member.bytes.size() < 20000; ++i) {
            member.bytes += "// " + std::to_string(i * 7919 % 10007) + "\n";
        }
    }
    const fs::path damaged = writeMap(archived, {}, "damaged.w3x");
    const mw::StoredExtent stored = mw::findStoredMember(damaged, "war3map.j");
    std::string bytes = readFile(damaged);
    for (std::uint64_t i = stored.offset + stored.size / 2; i < stored.offset + stored.size; ++i) bytes[i] ^= 0x5A;
    writeFile(damaged, bytes);
    result = runOnMap(damaged, {}, {}, {"-a", "-f", "csv"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(result.err.starts_with("unitnames: " + damaged.string() + ": war3map.j: damaged: only ")) << result.err;
    EXPECT_TRUE(result.err.ends_with(kept)) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    const std::string csv = readFile(report());
    EXPECT_TRUE(csv.ends_with("A000AHfn,custom,war3mapSkin.w3a,0,atp1,5,Frost - [Level 1],,default,abilities,1,\r\n"))
        << csv;

    std::erase_if(members.members, [](const auto& member) { return member.first == "scripts/war3map.j"; });
    members.members.push_back({"scripts/war3map.j/", ""});
    const fs::path folder = writeFolder(members.members, "folder.w3x");
    result = runOnMap(folder, {}, {}, {"-a"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + folder.string() +
                              ": scripts/war3map.j: cannot open: it is a directory, not a file" + kept);
    EXPECT_EQ(readFile(report()), objects);
}

// The way back of a whole map: a catalog of every text, translated, written
// into the German table in the table's own line ends, and read back as
// translated; a catalog of version 1.2, which wrote a CR LF table's line
// breaks as CR CR LF and its line ends as a CR, applies as well.
TEST_F(EndToEnd, WritesEveryTextOfAWholeMapBack) {
    for (const std::string& lineEnd : {std::string("\r\n"), std::string("\n")}) {
        SCOPED_TRACE(lineEnd == "\n" ? "a German table with LF" : "a German table with CR LF");
        std::string german = kWholeMapGerman;
        if (lineEnd == "\r\n") {
            german.clear();
            for (const char c : kWholeMapGerman) c == '\n' ? german += "\r\n" : german += c;
        }
        const WholeMap members = wholeMap(german);
        const fs::path folder = writeFolder(members.members, "map.w3x");
        ToolResult result = run({"-a", "-f", "po", "-l", "deDE", "-o", "de.po", folder.string()});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        writeFile(work_ / "de.po",
                  translate(readFile(work_ / "de.po"),
                            {{"hfoo/uhot", "D"},
                             {"war3map.w3i", "Die Nordwacht"},
                             {"war3map.wts", "Eine alte\\n\"\n\"Notiz"},
                             {"hfoo/utub", "Stark!\\n\"\n\"Gepanzert!"}}));
        const fs::path table = folder / "_Locales" / "deDE.w3mod" / "war3map.wts";
        result = run({"-a", "-f", "wts", "-c", "de.po", "-l", "deDE", "-o", table.string(), folder.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        // The note, in two lines where the text has one, is written as it is.
        EXPECT_EQ(result.err, "unitnames: de.po: 4 blocks of trigger strings written; not written: 0 fuzzy entries, 0 "
                              "entries that match no name of the map, 0 names that the object data gives as text, 0 "
                              "texts that the script gives as literals, 0 numbers with two translations (the first "
                              "kept); 1 translation with problems: -f check lists them\n");
        const std::string ends = lineEnd;
        EXPECT_EQ(readFile(table), "STRING 1" + ends + "{" + ends + "Fußsoldat ausbilden" + ends + "}" + ends +
                                       "STRING 2" + ends + "{" + ends + "Stark!" + ends + "Gepanzert!" + ends + "}" +
                                       ends + "STRING 7" + ends + "{" + ends + "Das Tor ist gefallen!" + ends + "}" +
                                       ends + ends + "STRING 3" + ends + "{" + ends + "D" + ends + "}" + ends + ends +
                                       "STRING 6" + ends + "{" + ends + "Die Nordwacht" + ends + "}" + ends + ends +
                                       "STRING 8" + ends + "{" + ends + "Eine alte" + ends + "Notiz" + ends + "}" +
                                       ends);
        result = run({"-a", "-f", "csv", "-l", "deDE", "-o", "-", folder.string()});
        EXPECT_EQ(result.rawOut,
                  "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"
                  "hfoo,standard,war3map.w3u,0,unam,,Footman,deDE,,units,,\r\n"
                  "hfoo,standard,war3map.w3u,0,utip,1,Fußsoldat ausbilden,deDE,locale,units,,\r\n"
                  "hfoo,standard,war3map.w3u,0,utub,2,\"Stark!\nGepanzert!\",deDE,locale,units,,\r\n"
                  "hfoo,standard,war3map.w3u,0,uhot,3,D,deDE,locale,units,,\r\n"
                  "A000AHfn,custom,war3mapSkin.w3a,0,atp1,5,Frost - [Level 1],deDE,default,abilities,1,\r\n"
                  ",,war3map.w3i,,,6,Die Nordwacht,deDE,locale,map,,\r\n"
                  ",,scripts/war3map.j,,,7,Das Tor ist gefallen!,deDE,locale,map,,\r\n"
                  ",,war3map.wts,,,8,\"Eine alte\nNotiz\",deDE,locale,map,,\r\n");
        // The catalog of the table written, written back onto it: no byte
        // changes.
        const std::string written = readFile(table);
        result = run({"-a", "-f", "po", "-l", "deDE", "-o", "again.po", folder.string()});
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        result = run({"-a", "-f", "wts", "-c", "again.po", "-l", "deDE", "-o", table.string(), folder.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(readFile(table), written);
    }

    // A catalog of version 1.2, of a table whose lines end in CR LF.
    const fs::path map = writeFolder(wholeMap("").members, "old.w3x");
    writeFile(work_ / "old.po", catalogHeader("old.w3x", "de_DE") +
                                    "\n#. TRIGSTR_2\n#: war3map.w3u\nmsgctxt \"hfoo/utub\"\nmsgid \"\"\n"
                                    "\"Strong.\\r\\r\\n\"\n\"Armored.\\r\"\nmsgstr \"\"\n\"Stark.\\r\\r\\n\"\n\"Gepanzert.\\r\"\n");
    ToolResult result = run({"-k", "units", "-F", "all", "-f", "wts", "-c", "old.po", "-l", "deDE", "-o", "-", map.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.rawOut, "\xEF\xBB\xBFSTRING 2\r\n{\r\nStark.\r\nGepanzert.\r\n}\r\n");
}

// A map translated in place, one copy per language, as older maps are: its
// default trigger strings written, in a map folder into the member itself,
// which the run reads whole before the new table replaces it. Every other
// member, and an archive, stays refused.
TEST_F(EndToEnd, WritesTheTableItStartsFromInAMapFolder) {
    const fs::path folder = writeFolder({{"war3map.w3u", translatedUnitData()}, {"war3map.wts", kDefaultStrings}});
    ToolResult result = run({"-f", "po", "-o", "de.po", folder.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    writeFile(work_ / "de.po", translate(readFile(work_ / "de.po"), {{"hpea/unam", "Dorfbewohner\\r"}}));
    result = run({"-f", "wts", "-c", "de.po", "-o", (folder / "war3map.wts").string(), folder.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(folder / "war3map.wts"),
              "\xEF\xBB\xBFSTRING 1\r\n{\r\nSir Aldric\r\n}\r\nSTRING 2\r\n{\r\nDorfbewohner\r\n}\r\n");
    result = run({"-o", "-", folder.string()});
    EXPECT_EQ(result.rawOut, "\"hfoo\": unam=Footman\r\n\"hfoo\": upro=Sir Aldric\r\r\n\"hfoo\": unsf=\r\n"
                             "\"hpea\": unam=Dorfbewohner\r\r\n\"hpea\": upro=\r\n");
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"war3map.w3u", "war3map.wts"}));

    // Another member, the table of a language not asked for, the archive.
    const fs::path archive =
        writeMap({{"war3map.w3u", translatedUnitData()}, {"war3map.wts", kDefaultStrings}}, {}, "archive.w3x");
    for (const auto& [path, options] :
         {std::pair{folder / "war3map.w3u", std::vector<std::string>{}},
          std::pair{folder / "war3map.wts", std::vector<std::string>{"-l", "deDE"}},
          std::pair{archive, std::vector<std::string>{}}}) {
        SCOPED_TRACE(path.string());
        const std::string before = readFile(path);
        std::vector<std::string> args = {"-f", "wts", "-c", "de.po", "-o", path.string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path == archive ? archive.string() : folder.string());
        result = run(args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.err.find("unitnames: " + path.string() + ": cannot replace: it is the map being read\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(readFile(path), before);
    }
}

// Catalogs that cannot be written into a table: one message, naming the
// catalog (and its line), and the earlier report left as it was.
TEST_F(EndToEnd, RefusesACatalogItCannotWrite) {
    const fs::path map = writeMap({{"war3map.w3u", translatedUnitData()}, {"war3map.wts", kDefaultStrings}});
    const std::string good = "msgctxt \"hpea/unam\"\nmsgid \"Villager\\r\"\nmsgstr \"Dorfbewohner\"\n";
    struct Case {
        const char* name;
        std::string catalog;
        std::string error;  // after "unitnames: "
        std::vector<std::string> options = {};
    };
    const std::vector<Case> cases = {
        {"a syntax error", good + "\nmsgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n",
         "c.po:6: a second msgid before the entry's msgstr"},
        {"not UTF-8", "msgctxt \"hpea/unam\"\nmsgid \"Villager\\r\"\nmsgstr \"Dorf\xFC\"\n", "c.po:3: a string that is not UTF-8"},
        {"a charset", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=CP1252\\n\"\n\n" + good,
         "c.po:2: the catalog's charset is CP1252, and the tool reads UTF-8: convert it with msgconv --to-code=UTF-8"},
        {"another language", "msgid \"\"\nmsgstr \"Language: fr_FR\\n\"\n\n" + good,
         "c.po:2: the catalog is in fr_FR, not in deDE, the language asked for", {"-l", "deDE"}},
        {"a catalog of another map", "msgctxt \"h000/unam\"\nmsgid \"Knight\"\nmsgstr \"Ritter\"\n",
         "c.po: none of its translations is of a name of this map (a catalog of another map, or of an older version "
         "of it: msgmerge it with this map's template)"},
        {"a template", "msgctxt \"hpea/unam\"\nmsgid \"Villager\\r\"\nmsgstr \"\"\n",
         "c.po: it holds no translation (a template, or a catalog not yet translated)"},
        {"a translation no table can hold", "msgctxt \"hpea/unam\"\nmsgid \"Villager\\r\"\nmsgstr \"\"\n\"a\\n\"\n\"}\"\n",
         "c.po:3: the translation has a line that begins with \"}\", which ends a block of trigger strings: no table "
         "can hold it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(work_ / "c.po", c.catalog);
        writeFile(report(), kOldReport);
        std::vector<std::string> args = {"-f", "wts", "-c", "c.po"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(map.string());
        const ToolResult result = run(args);
        fs::remove(work_ / "c.po");
        EXPECT_EQ(workFiles(), std::vector<std::string>{"out.txt"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "unitnames: " + c.error + "\n");
        EXPECT_EQ(readFile(report()), kOldReport);
    }

    // What is not a catalog file, or too large to read, refused before it
    // is read.
    fs::remove(report());
    fs::create_directory(work_ / "dir.po");
    ToolResult result = run({"-f", "wts", "-c", "dir.po", map.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: dir.po: cannot open: it is a directory, not a file\n");
    fs::remove(work_ / "dir.po");
    writeFile(work_ / "huge.po", "");
    fs::resize_file(work_ / "huge.po", (std::uint64_t{256} << 20) + 1);
    result = run({"-f", "wts", "-c", "huge.po", map.string()}, smallArchiveLimits());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: huge.po: too large: its 268435457 bytes pass the limit of 256 MiB for a catalog\n");
    expectSmallArchivePeakMemory(result);
    fs::remove(work_ / "huge.po");
    EXPECT_FALSE(fs::exists(report()));
    if (unitnames::testing::underRunner()) return;  // devices are not files of Windows
    result = run({"-f", "wts", "-c", "/dev/zero", map.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: /dev/zero: cannot open: it is a device, not a file\n");
}

// A catalog from standard input, or from a named pipe, as from a file.
TEST_F(EndToEnd, ReadsACatalogFromAPipe) {
    const fs::path map = writeMap({{"war3map.w3u", translatedUnitData()}, {"war3map.wts", kDefaultStrings}});
    writeFile(work_ / "de.po", "msgctxt \"hpea/unam\"\nmsgid \"Villager\\r\"\nmsgstr \"Dorfbewohner\\r\"\n");
    const std::string expected = "\xEF\xBB\xBFSTRING 1\r\n{\r\nSir Aldric\r\n}\r\nSTRING 2\r\n{\r\nDorfbewohner\r\n}\r\n";
    const std::string tool = unitnames::testing::toolShellCommand({"-f", "wts", "-c", "-", "-o", "-", map.string()});
    for (const std::string& shell : {tool + " < de.po", "cat de.po | " + tool}) {
        SCOPED_TRACE(shell);
        const ToolResult result = unitnames::testing::runCommand({"sh", "-c", shell}, work_);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.rawOut, expected);
        EXPECT_NE(result.err.find("unitnames: standard input: 1 block of trigger strings written"), std::string::npos)
            << result.err;
    }
    if (unitnames::testing::underRunner()) return;  // named pipes are not files of Windows folders
    ASSERT_EQ(mkfifo((work_ / "pipe.po").c_str(), 0644), 0);
    const ToolResult result = unitnames::testing::runCommand(
        {"sh", "-c",
         "cat de.po > pipe.po & " + unitnames::testing::toolShellCommand({"-f", "wts", "-c", "pipe.po", "-o", "-", map.string()})},
        work_);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.rawOut, expected);
}

// A catalog from a stream is held once however long it goes on: one of
// exactly the limit is read whole, an endless one refused at the limit,
// each run well under 512 MiB.
TEST_F(EndToEnd, ReadsAStreamedCatalogAtTheLimitOnce) {
    if (unitnames::testing::underRunner()) GTEST_SKIP() << "the shared reader is tried natively";
    const fs::path map = writeMap({{"war3map.w3u", translatedUnitData()}, {"war3map.wts", kDefaultStrings}});
    const std::string header = "msgctxt \"hpea/unam\"\nmsgid \"Villager\"\nmsgstr \"Dorfbewohner\"\n";
    const std::string tool = unitnames::testing::toolShellCommand({"-f", "wts", "-c", "-", "-o", "-", map.string()});
    // The rest of the limit in comments.
    const std::string atTheLimit = "{ printf '%s' '" + header + "'; yes '#' | head -c " +
                                   std::to_string((std::uint64_t{256} << 20) - header.size()) + "; } | " + tool;
    ToolResult result = unitnames::testing::runCommand({"sh", "-c", atTheLimit}, work_);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("unitnames: standard input: 1 block of trigger strings written"), std::string::npos)
        << result.err;
    if (measuresMemory()) {
        EXPECT_LT(result.peakResidentBytes, std::uint64_t{440} << 20);
    }

    result = unitnames::testing::runCommand({"sh", "-c", "yes '#' | " + tool}, work_);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "unitnames: standard input: too large: more than 268435456 bytes pass the limit of 256 MiB for a catalog\n");
    if (measuresMemory()) {
        EXPECT_LT(result.peakResidentBytes, std::uint64_t{440} << 20);
    }
}

TEST_F(EndToEnd, KeepsTheLinesBeforeUnitDataThatEndsEarly) {
    const std::string unitData = sampleUnitData();
    const std::size_t cut = unitData.find("(Builder)") + 4;
    const fs::path map = writeMap({{"war3map.w3u", unitData.substr(0, cut)}, {"war3map.wts", kSampleStrings}});
    const ToolResult result = runOnMap(map);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find(": war3map.w3u: unit data ends at byte " + std::to_string(cut)), std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(report()), "\"hfoo\": unam=Footman Captain\r\n\"hfoo\": upro=Sir Aldric\r\r\n"
                                  "\"hpea\": unam=Villager\r\r\n");
}

TEST_F(EndToEnd, EmptyReportWhenNoNameIsSet) {
    const std::string unitData = mw::encodeUnitData({2, {{"hfoo", {{"unam", 0, "", 1}, text("uico", "x")}}}, {}});
    const ToolResult result = runOnMap(writeMap({{"war3map.w3u", unitData}, {"war3map.wts", kSampleStrings}}));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(fs::exists(report()));
    EXPECT_EQ(readFile(report()), "");
}

TEST_F(EndToEnd, ReportsAReportThatCannotBeWritten) {
    const fs::path map = writeMap(sampleMembers());

    fs::create_directory(report());
    ToolResult result = run({map.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: out.txt: cannot create: Is a directory\n");
    fs::remove(report());
}

// A map whose report runs to a few megabytes.
std::vector<mw::Member> largeMapMembers(unsigned long objects, unsigned long strings) {
    return {{"war3map.w3u", mw::encodeUnitData(mw::generateUnitData(objects, strings))},
            {"war3map.wts", mw::generateTriggerStrings(strings)}};
}

// The report is written in full to a file of its own and only then put in
// place: a write that fails leaves the earlier report, and nothing else.
TEST_F(EndToEnd, KeepsTheEarlierReportWhenTheNewOneCannotBeWritten) {
    const fs::path map = writeMap(largeMapMembers(20000, 100));
    ToolLimits limits;
    limits.fileSizeBytes = 64 << 10;
    const ToolResult result = runOnMap(map, {}, limits);
    EXPECT_EQ(result.exitStatus, 1);
    // Wine passes the limit on to the program as a device failure.
    const std::string why = unitnames::testing::underRunner() ? "Input/output error" : "File too large";
    EXPECT_EQ(result.err, "unitnames: out.txt: cannot write: " + why + "; left as it was\n");
    EXPECT_EQ(readFile(report()), kOldReport);
}

// Interrupted while it writes the report, a run leaves the earlier one.
TEST_F(EndToEnd, AnInterruptedRunLeavesTheEarlierReport) {
    if (unitnames::testing::underRunner()) GTEST_SKIP() << "signals reach the emulator, not the program";
    const fs::path map = writeMap(largeMapMembers(100000, 1000));
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        writeFile(report(), kOldReport);
        const auto started = unitnames::testing::startTool({map.string()}, work_);
        // The temporary file appears once the members are read.
        bool sent = false;
        for (int wait = 0; wait < 100000 && !sent; ++wait) {
            if (workFiles().size() > 1) {
                sent = kill(started.pid, signal) == 0;
                break;
            }
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(started.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid != 0) {
                break;  // ended before the report began
            }
            usleep(200);
        }
        const ToolResult result = unitnames::testing::finishTool(started);
        ASSERT_TRUE(sent) << result.err;
        EXPECT_EQ(result.exitStatus, 128 + signal);
        EXPECT_EQ(result.err, "unitnames: out.txt: interrupted before the report was complete; left as it was\n");
        EXPECT_EQ(readFile(report()), kOldReport);
        EXPECT_EQ(workFiles(), std::vector<std::string>{"out.txt"});
    }
}

// Two runs in one directory at once: out.txt ends as one whole report.
TEST_F(EndToEnd, TwoRunsAtOnceLeaveOneWholeReport) {
    const fs::path first = writeMap(largeMapMembers(20000, 100), {}, "first.w3x");
    const fs::path second = writeMap(largeMapMembers(20000, 20000), {}, "second.w3x");
    std::vector<std::string> reports;
    for (const fs::path& map : {first, second}) {
        ASSERT_EQ(run({map.string()}).exitStatus, 0);
        reports.push_back(readFile(report()));
    }
    ASSERT_NE(reports[0], reports[1]);
    for (int round = 0; round < 5; ++round) {
        const auto a = unitnames::testing::startTool({first.string()}, work_);
        const auto b = unitnames::testing::startTool({second.string()}, work_);
        const ToolResult resultA = unitnames::testing::finishTool(a);
        const ToolResult resultB = unitnames::testing::finishTool(b);
        EXPECT_EQ(resultA.exitStatus, 0) << resultA.err;
        EXPECT_EQ(resultB.exitStatus, 0) << resultB.err;
        const std::string result = readFile(report());
        EXPECT_TRUE(result == reports[0] || result == reports[1]) << "round " << round;
        EXPECT_EQ(workFiles(), std::vector<std::string>{"out.txt"});
    }
}

// Only a file is replaced: a device, or a link that leads to one, is written
// to as it is, and stays what it was.
TEST_F(EndToEnd, WritesToADeviceAsItIs) {
    const fs::path map = writeMap(sampleMembers());
    if (unitnames::testing::underRunner()) {
        // Windows: NUL, with any extension, in any directory.
        for (const std::string device : {"NUL", "nul.txt"}) {
            const ToolResult result = run({"-o", device, map.string()});
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            EXPECT_EQ(workFiles(), std::vector<std::string>{});
        }
        return;
    }
    ToolResult result = run({"-o", "/dev/null", map.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));

    result = run({"-o", "/dev/full", map.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: /dev/full: cannot write: No space left on device\n");
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/full")));

    // Through the system's links to the process's own standard output.
    result = run({"-o", "/dev/stdout", map.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.rawOut, kSampleReport);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("/dev/stdout")));

    fs::create_symlink("/dev/null", report());
    result = run({map.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(report())));
    EXPECT_EQ(workFiles(), std::vector<std::string>{"out.txt"});

    // The process's standard output, shared as it is: what came before stays.
    const std::string header = "written before\n";
    const fs::path captured = root_ / "captured.txt";
    writeFile(captured, header);
    result = runTool({"sh", "-c", "exec \"$0\" -o /dev/fd/1 \"$1\" >>\"$2\"", unitnames::testing::toolExecutable(),
                      map.string(), captured.string()},
                     work_, {}, "env");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(captured), header + kSampleReport);

    // Anything else in the system's view of processes is no place for it.
    result = run({"-o", "/proc/self/comm", map.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: /proc/self/comm: cannot replace: it lies in the system's view of processes (/proc)\n");

    // A link that reaches a file through it is replaced like any link.
    fs::remove(report());
    const fs::path target = root_ / "elsewhere.txt";
    writeFile(target, header);
    fs::create_symlink("/proc/self/root" + target.string(), report());
    result = run({map.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(report()), kSampleReport);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(report())));
    EXPECT_EQ(readFile(target), header);
}

// The tool never writes to the map, not even by replacing it with the report.
TEST_F(EndToEnd, NeverReplacesTheMapWithItsReport) {
    const fs::path map = writeMap(sampleMembers());
    const std::string before = readFile(map);
    ToolResult result = run({"-o", map.string(), map.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + map.string() + ": cannot replace: it is the map being read\n");
    EXPECT_EQ(readFile(map), before);

    fs::copy_file(map, report());
    result = run({"out.txt"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: out.txt: cannot replace: it is the map being read\n");
    EXPECT_EQ(readFile(report()), before);
}

// On Windows a file that another program holds open cannot be replaced; the
// message says so. Runs against the Windows executable, given a program that
// holds a file open ($UNITNAMES_HOLD_FILE_EXE).
TEST_F(EndToEnd, SaysWhenAnotherProgramHoldsTheReport) {
    const char* holder = std::getenv("UNITNAMES_HOLD_FILE_EXE");
    if (!unitnames::testing::underRunner() || holder == nullptr || *holder == '\0') {
        GTEST_SKIP() << "a report held open blocks its replacement only on Windows";
    }
    const fs::path map = writeMap(sampleMembers());
    writeFile(report(), kOldReport);
    const auto held = unitnames::testing::startTool({"out.txt"}, work_, {}, holder);
    // It holds the file once it says so.
    for (int wait = 0; wait < 600 && readFile(held.outPath).find("holding") == std::string::npos; ++wait) usleep(50000);
    const ToolResult result = run({map.string()});
    writeFile(work_ / "release", "");
    const ToolResult holderResult = unitnames::testing::finishTool(held);
    ASSERT_EQ(holderResult.out, "holding\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: out.txt: cannot replace: in use by another program; left as it was\n");
    EXPECT_EQ(readFile(report()), kOldReport);
    fs::remove(work_ / "release");
    EXPECT_EQ(workFiles(), std::vector<std::string>{"out.txt"});
}

// A link named out.txt is replaced by the new report, never written through.
TEST_F(EndToEnd, ReplacesALinkInsteadOfWritingThroughIt) {
    const fs::path map = writeMap(sampleMembers());
    const fs::path target = root_ / "elsewhere.txt";
    const std::string precious = "not a report\n";
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        writeFile(target, precious);
        fs::remove(report());
        if (symbolic) {
            fs::create_symlink(target, report());
        } else {
            fs::create_hard_link(target, report());
        }
        const ToolResult result = run({map.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(report())));
        EXPECT_EQ(readFile(report()), kSampleReport);
        EXPECT_EQ(readFile(target), precious);
    }
}

// Maps are often read-only copies; the tool never needs to write to them.
TEST_F(EndToEnd, ReadsAMapItMayNotWrite) {
    const fs::path map = writeMap(sampleMembers());
    fs::permissions(map, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Without write permission the file is read-only to any user but root,
    // and to Windows programs under Wine it carries the read-only attribute
    // (Wine's prefix belongs to root, so the run cannot drop privileges).
    if (geteuid() != 0 || unitnames::testing::underRunner()) {
        const ToolResult result = runOnMap(map);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(readFile(report()), kSampleReport);
        return;
    }
    // Root may write anything: run as an unprivileged user instead, with a
    // copy of the executable where that user can reach it.
    fs::permissions(root_, fs::perms::all, fs::perm_options::add);
    fs::permissions(maps_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(work_, fs::perms::all);
    const fs::path executable = root_ / "unitnames";
    fs::copy_file(unitnames::testing::toolExecutable(), executable);
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const std::string before = readFile(map);
    const ToolResult result = runTool({map.string()}, work_,
                                      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
                                      executable.string());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(report()), kSampleReport);
    EXPECT_EQ(readFile(map), before);
}

struct FolderCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string report;      // the earlier report when the run fails before it
    int exitStatus = 0;
    std::string error = {};  // what follows "unitnames: <folder>: ", or nothing
};

// Maps kept as folders, as map projects keep them under version control:
// the members are the files directly in the folder, found whatever the case
// of their names, and read as they lie; nothing else is opened, and nothing
// in the folder changes.
TEST_F(EndToEnd, ReportsMapsKeptAsFolders) {
    const std::string unitData = sampleUnitData();
    const std::string cut = unitData.substr(0, unitData.find("(Builder)") + 4);
    const std::string notUnitData = "not unit data, and never read";
    const std::vector<FolderCase> cases = {
        {"all three members among the map's other files",
         {{"war3map.w3u", currentUnitData()},
          {"war3mapSkin.w3u", currentSkinUnitData()},
          {"war3map.wts", kSampleStrings},
          {"war3map.j", "function main takes nothing returns nothing\nendfunction\n"},
          {"war3map.w3e", "W3E!"},
          {"war3mapImported/", ""},
          {"war3mapImported/war3map.w3u", notUnitData},
          {"_hd.w3mod/", ""},
          {"_hd.w3mod/war3mapSkin.w3u", notUnitData}},
         kSampleReport},
        {"unit data and trigger strings, as older maps", {{"war3map.w3u", unitData}, {"war3map.wts", kSampleStrings}},
         kSampleReport},
        {"the skin member only", {{"war3mapSkin.w3u", currentSkinUnitData()}, {"war3map.wts", kSampleStrings}},
         kSampleReport},
        {"no trigger strings: references give empty texts",
         {{"war3map.w3u", unitData}},
         "\"hfoo\": unam=Footman Captain\r\n\"hfoo\": upro=\r\n\"hpea\": unam=\r\n\"hpea\": unsf=(Builder)\r\n"
         "\"h000hkni\": unam=Рыцарь\r\n\"h000hkni\": upro=\r\n\"h000hkni\": unsf=\r\n"},
        {"names in other cases, as copied from a case-blind file system",
         {{"WAR3MAP.W3U", unitData}, {"War3Map.wts", kSampleStrings}}, kSampleReport},
        {"no unit data", {{"war3map.wts", kSampleStrings}, {"war3map.j", ""}}, kOldReport, 1,
         "war3map.w3u, war3mapSkin.w3u: not found in the map folder"},
        {"a member that is a folder", {{"war3map.w3u", unitData}, {"war3map.wts/", ""}}, kOldReport, 1,
         "war3map.wts: cannot open: it is a directory, not a file"},
        {"unit data that ends early", {{"war3map.w3u", cut}, {"war3map.wts", kSampleStrings}},
         "\"hfoo\": unam=Footman Captain\r\n\"hfoo\": upro=Sir Aldric\r\r\n\"hpea\": unam=Villager\r\r\n", 1,
         // The read that passes the end is of the closing value, four bytes
         // before.
         "war3map.w3u: unit data ends at byte " + std::to_string(cut.size()) + " before its counts are used up (a read at "
         "byte " + std::to_string(cut.size() - 4) + " passes its end); the report holds the lines before that point"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(maps_ / "map.w3x");
        const fs::path folder = writeFolder(c.files);
        const ToolResult result = runOnMap(folder);  // checks that nothing in the folder changes
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.err, c.error.empty() ? "" : "unitnames: " + folder.string() + ": " + c.error + "\n");
        EXPECT_EQ(readFile(report()), c.report);
    }
}

// A folder map named in any way a user may name it.
TEST_F(EndToEnd, OpensAFolderByAnyPath) {
    const std::vector<std::pair<std::string, std::string>> members = {{"war3map.w3u", sampleUnitData()},
                                                                      {"war3map.wts", kSampleStrings}};
    const fs::path folder = writeFolder(members);
    const fs::path named = writeFolder(members, "Карты 地図/Ущелье — 峡谷 (ñandú)");
    fs::create_directory_symlink(folder, maps_ / "linked.w3x");
    for (const std::string& path :
         {folder.string() + "/", named.string(), "../maps/map.w3x"s, (maps_ / "linked.w3x").string()}) {
        SCOPED_TRACE(path);
        writeFile(report(), kOldReport);
        const ToolResult result = run({path});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readFile(report()), kSampleReport);
    }

    // From inside the folder, the report lands there: it is the working
    // directory.
    ToolResult result = runTool({"."}, folder);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(folder / "out.txt"), kSampleReport);
    fs::remove(folder / "out.txt");

    result = run({"-o", "-", folder.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.rawOut, kSampleReport);

    // A report in the place of a member would change the map.
    const std::string before = readFile(folder / "war3map.wts");
    result = run({"-o", (folder / "war3map.wts").string(), folder.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + (folder / "war3map.wts").string() + ": cannot replace: it is the map being read\n");
    EXPECT_EQ(readFile(folder / "war3map.wts"), before);
}

// Members are refused for what they are, before anything is read from them.
TEST_F(EndToEnd, RefusesFolderMembersThatAreNotFilesOrTooLarge) {
    const fs::path folder = writeFolder({{"war3map.w3u", sampleUnitData()}});

    // A member of 257 MiB, a sparse file: refused by its size alone.
    fs::resize_file(writeFolder({{"war3map.wts", ""}}) / "war3map.wts", (std::uint64_t{257} << 20));
    writeFile(report(), kOldReport);
    ToolResult result = run({folder.string()}, smallArchiveLimits());
    expectRefusedWithinLimits(result,
                              "unitnames: " + folder.string() +
                                  ": war3map.wts: too large: its 269484032 bytes pass the limit of 256 MiB for a member\n",
                              report());
    fs::remove(folder / "war3map.wts");

    if (unitnames::testing::underRunner()) return;  // named pipes are not files of Windows folders
    // A named pipe with nobody writing to it: opened, it would wait forever.
    ASSERT_EQ(mkfifo((folder / "war3map.wts").c_str(), 0644), 0);
    result = runTool({folder.string()}, work_, {"timeout", "20"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + folder.string() + ": war3map.wts: cannot open: it is a named pipe, not a file\n");
    fs::remove(folder / "war3map.wts");

    // A link is followed to what it leads to.
    fs::create_symlink("/dev/zero", folder / "war3map.wts");
    result = run({folder.string()});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + folder.string() + ": war3map.wts: cannot open: it is a device, not a file\n");
    fs::remove(folder / "war3map.wts");
    writeFile(maps_ / "strings.wts", kSampleStrings);
    fs::create_symlink(maps_ / "strings.wts", folder / "war3map.wts");
    result = run({folder.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(report()), kSampleReport);
}

// A folder that is only readable, by a user who owns nothing of it; a member
// that user may not read fails in the system's words.
TEST_F(EndToEnd, ReadsAFolderItMayNotWrite) {
    const fs::path folder = writeFolder({{"war3map.w3u", sampleUnitData()}, {"war3map.wts", kSampleStrings}});
    const fs::perms readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms listable = readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    for (const char* member : {"war3map.w3u", "war3map.wts"}) fs::permissions(folder / member, readable);
    fs::permissions(folder, listable);

    // Root may read and write anything: run as an unprivileged user instead,
    // with a copy of the executable where that user can reach it. (Wine's
    // prefix belongs to root, so the Windows build keeps root's rights.)
    std::vector<std::string> asUser;
    std::string executable = unitnames::testing::toolExecutable();
    if (geteuid() == 0 && !unitnames::testing::underRunner()) {
        asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        fs::permissions(root_, fs::perms::all, fs::perm_options::add);
        fs::permissions(maps_, listable);
        fs::permissions(work_, fs::perms::all);
        fs::copy_file(executable, root_ / "unitnames");
        executable = (root_ / "unitnames").string();
        fs::permissions(root_, listable | fs::perms::owner_write);
    }
    const auto before = snapshot(folder);
    ToolResult result = runTool({folder.string()}, work_, asUser, executable);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(report()), kSampleReport);
    EXPECT_EQ(snapshot(folder), before);

    if (unitnames::testing::underRunner() || (geteuid() == 0 && asUser.empty())) return;
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    writeFile(folder / "war3mapSkin.w3u", sampleUnitData());
    fs::permissions(folder / "war3mapSkin.w3u", fs::perms::none);
    fs::permissions(folder, listable);
    writeFile(report(), kOldReport);
    fs::permissions(report(), fs::perms::all);  // the user's to replace
    result = runTool({folder.string()}, work_, asUser, executable);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + folder.string() + ": war3mapSkin.w3u: cannot open: Permission denied\n");
    EXPECT_EQ(readFile(report()), kOldReport);

    // A language folder that cannot be listed might hold the language: said
    // so, not taken for a language the map lacks.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    fs::remove(folder / "war3mapSkin.w3u");
    fs::create_directories(folder / "_Locales" / "deDE.w3mod");
    fs::permissions(folder / "_Locales", listable);
    fs::permissions(folder / "_Locales" / "deDE.w3mod", fs::perms::none);
    fs::permissions(folder, listable);
    result = runTool({"-l", "deDE", folder.string()}, work_, asUser, executable);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + folder.string() + ": _Locales/deDE.w3mod: cannot list: Permission denied\n");
    EXPECT_EQ(readFile(report()), kOldReport);

    // So might a folder of the map's that holds a member of its own texts.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    fs::create_directories(folder / "scripts");
    fs::permissions(folder / "scripts", fs::perms::none);
    fs::permissions(folder, listable);
    result = runTool({"-a", folder.string()}, work_, asUser, executable);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "unitnames: " + folder.string() +
                              ": scripts: cannot list: Permission denied; the report holds the texts of the objects, "
                              "not the map's own\n");
    EXPECT_EQ(readFile(report()), kSampleReport);
}

}  // namespace
