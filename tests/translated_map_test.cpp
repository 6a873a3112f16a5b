// A map translated whole (-f map): the built executable run on archives of
// every variant and on folders, the map written read back by the tool and,
// for archives, member by member through the archive library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_cipher.h"
#include "support/end_to_end.h"

using namespace std::string_literals;

namespace {

using namespace unitnames::testing;

// A map with literal texts and references: names given as text, in both
// members of units (the skin twin of format 3, in two sets) and an
// ability's with levels; references to the default trigger strings (CR LF,
// with a byte-order mark); a German table of its own (LF) that translates
// one of them; its name in war3map.w3i; a script that references a number
// no table holds (7); and members the tool never reads.
std::vector<std::pair<std::string, std::string>> mapMembers() {
    mw::UnitData units{2,
                       {{"hfoo",
                         {text("unam", "Footman"), text("upro", "TRIGSTR_001"), {"ugol", 0, "", 150},
                          text("utub", "Strong.\nArmored.")}},
                        {"hpea", {text("unam", "TRIGSTR_2"), text("unsf", "(Builder)")}}},
                       {}};
    mw::UnitData skin{3, {}, {}};
    skin.customObjects.push_back({"h000hkni", {}, std::vector<mw::ModificationSet>{{0, {text("unam", "Knight")}},
                                                                                   {1, {text("unam", "Knight")}}}});
    mw::UnitData abilities{2, {}, {{"A000AHfn", {atLevel("anam", "Frost", 1)}}}, true};
    std::string unitBytes = mw::encodeUnitData(units);
    unitBytes += "after the last object";
    return {
        {"war3map.w3u", unitBytes},
        {"war3mapSkin.w3u", mw::encodeUnitData(skin)},
        {"war3map.w3a", mw::encodeUnitData(abilities)},
        {"war3map.wts", "\xEF\xBB\xBFSTRING 1\r\n{\r\nSir Aldric\r\n}\r\n\r\nSTRING 2\r\n{\r\nVillager\r\n}\r\n\r\n"
                        "STRING 3\r\n{\r\nThe Watch\r\n}\r\n"},
        {"_Locales/deDE.w3mod/war3map.wts", "STRING 2\n{\nDorfbewohner\n}\n"},
        {"war3map.w3i", mw::encodeMapInfo({"TRIGSTR_003", "Author", "", "", ""})},
        {"war3map.j", "call DisplayTextToForce(GetPlayersAll(), \"TRIGSTR_007\")\n"},
        {"war3map.w3e", std::string("W3E!\0\x01\xFF terrain", 14)},
        {"war3mapImported/icon.blp", "BLP1 an imported icon"},
    };
}

std::vector<mw::Member> archived(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<mw::Member> members;
    for (const auto& [name, bytes] : files) {
        std::string member = name;
        std::replace(member.begin(), member.end(), '/', '\\');
        members.push_back({member, bytes});
    }
    return members;
}

const std::vector<std::pair<std::string, std::string>> kTranslations = {
    {"hfoo/unam", "Fußsoldat"},                          // literal
    {"hfoo/upro", "Herr Aldric"},                        // a reference
    {"hfoo/utub", "\"\n\"Stark.\\n\"\n\"Gepanzert."},  // literal, two lines
    {"h000hkni/unam", "Ritter"},                         // literal, in the skin twin's set 0
    {"h000hkni/unam/1", "Ritter"},                       // and set 1
    {"A000AHfn/anam:1", "Frost"},                        // literal, shown as translated already
    {"war3map.w3i", "Die Wache"},                        // the map's own text
};

// The msgstr of the entry of `context`, as the catalog writes it.
std::string msgstrOf(const std::string& catalog, const std::string& context) {
    const std::size_t entry = catalog.find("msgctxt \"" + context + "\"\n");
    if (entry == std::string::npos) return "(no entry)";
    const std::size_t msgstr = catalog.find("\nmsgstr ", entry) + 1;
    const std::size_t end = catalog.find("\n\n", msgstr);
    return catalog.substr(msgstr, end == std::string::npos ? std::string::npos : end - msgstr);
}

// Each text of a map's report in JSON: "<object>/<field>/<set>" or the
// member of a text of the map's own, and the text.
std::map<std::string, std::string> texts(const std::string& jsonLines) {
    std::map<std::string, std::string> shown;
    for (const nlohmann::json& record : jsonRecords(jsonLines)) {
        const std::string key = record.contains("field") ? record["object"].get<std::string>() + "/" +
                                                               record["field"].get<std::string>() + "/" +
                                                               std::to_string(record["set"].get<int>())
                                                         : record["member"].get<std::string>();
        shown[key] = record["text"].get<std::string>();
    }
    return shown;
}

// An archive's members, but those of the names given (written by the run,
// or by the archive library itself), by the hashes of their names and
// their locales.
std::vector<mw::StoredMember> membersBut(const fs::path& archive, std::vector<std::string> names) {
    names.insert(names.end(), {"(listfile)", "(attributes)", "(signature)"});
    std::set<std::pair<std::uint32_t, std::uint32_t>> left;
    for (const std::string& name : names) {
        left.insert({unitnames::hashMemberName(name, unitnames::NameHash::kNameA),
                     unitnames::hashMemberName(name, unitnames::NameHash::kNameB)});
    }
    std::vector<mw::StoredMember> members;
    for (mw::StoredMember& member : mw::storedMembers(archive)) {
        if (left.count({member.nameA, member.nameB}) == 0) members.push_back(std::move(member));
    }
    std::sort(members.begin(), members.end(), [](const mw::StoredMember& a, const mw::StoredMember& b) {
        return std::tie(a.nameA, a.nameB, a.locale) < std::tie(b.nameA, b.nameB, b.locale);
    });
    return members;
}

std::string notice(const std::string& catalog, int blocks, const std::string& output, int literals,
                   const std::string& members, int kept = 0, int unmatched = 0, int scriptLiterals = 0) {
    const auto count = [](int n, const std::string& one, const std::string& many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return "unitnames: " + catalog + ": " + count(blocks, "block", "blocks") + " of trigger strings written into " +
           output + ", " +
           count(literals, "literal text of the object data turned into a reference",
                 "literal texts of the object data turned into references") +
           ", " +
           count(scriptLiterals, "literal of the script turned into a reference",
                 "literals of the script turned into references") +
           "; members written: " + members +
           "; not written: 0 fuzzy entries, " +
           count(unmatched, "entry that matches no name of the map", "entries that match no name of the map") + ", " +
           count(kept, "literal text that no number or table can take", "literal texts that no number or table can take") +
           ", 0 numbers with two translations (the first kept); 0 translations with problems\n";
}

class TranslatedMap : public EndToEnd {
protected:
    // Files that a run left behind in the maps' folder.
    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(maps_)) {
            if (entry.path().filename().string().find(".unitnames-") != std::string::npos) {
                left.push_back(entry.path().string());
            }
        }
        return left;
    }

    // The map, as an archive or a folder.
    fs::path makeMap(bool folder, const std::vector<std::pair<std::string, std::string>>& files,
                     const mw::ArchiveOptions& options = {}, const std::string& name = "map.w3x") {
        return folder ? writeFolder(files, name) : writeMap(archived(files), options, name);
    }

    // A catalog of every text of `map` in `language` (none: a template),
    // translated.
    void writeCatalog(const fs::path& map, const std::string& language, const std::string& catalog,
                      const std::vector<std::pair<std::string, std::string>>& translations = kTranslations) {
        std::vector<std::string> args = {"-a", "-f", "po", "-o", catalog};
        if (!language.empty()) args.insert(args.end(), {"-l", language});
        args.push_back(map.string());
        const ToolResult result = run(args);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        writeFile(work_ / catalog, translate(readFile(work_ / catalog), translations));
    }

    std::map<std::string, std::string> shownTexts(const fs::path& map, const std::string& language) {
        std::vector<std::string> args = {"-a", "-f", "json", "-o", "-"};
        if (!language.empty()) args.insert(args.end(), {"-l", language});
        args.push_back(map.string());
        const ToolResult result = run(args);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return texts(result.rawOut);
    }
};

// The translator's loop ending in the map: into a language the map carries
// (its table keeps its LF line ends), into one it lacks (a new table), and
// into the default texts (a map translated in place); archives and folders.
// Literal texts become references whose blocks hold the translation, and in
// the default table the literal text, so that every other language shows
// what it showed before. Written again with the same catalog, nothing
// changes; a catalog of the map written gives back every translation.
TEST_F(TranslatedMap, WritesACatalogIntoTheMap) {
    struct Case {
        std::string language;
        std::string table;  // the member the translations go to
        std::string written;  // the German table, or the new one
        int blocks;
    };
    const std::vector<Case> cases = {
        {"deDE", "_Locales/deDE.w3mod/war3map.wts",
         "STRING 2\n{\nDorfbewohner\n}\n\nSTRING 1\n{\nHerr Aldric\n}\n\nSTRING 3\n{\nDie Wache\n}\n\n"
         "STRING 8\n{\nFußsoldat\n}\n\nSTRING 9\n{\nStark.\nGepanzert.\n}\n\nSTRING 10\n{\nRitter\n}\n\n"
         "STRING 11\n{\nRitter\n}\n",
         6},
        {"frFR", "_Locales/frFR.w3mod/war3map.wts",
         "\xEF\xBB\xBFSTRING 1\r\n{\r\nHerr Aldric\r\n}\r\n\r\nSTRING 3\r\n{\r\nDie Wache\r\n}\r\n\r\n"
         "STRING 8\r\n{\r\nFußsoldat\r\n}\r\n\r\nSTRING 9\r\n{\r\nStark.\r\nGepanzert.\r\n}\r\n\r\n"
         "STRING 10\r\n{\r\nRitter\r\n}\r\n\r\nSTRING 11\r\n{\r\nRitter\r\n}\r\n",
         6},
        {"", "war3map.wts",
         "\xEF\xBB\xBFSTRING 1\r\n{\r\nHerr Aldric\r\n}\r\n\r\nSTRING 2\r\n{\r\nVillager\r\n}\r\n\r\n"
         "STRING 3\r\n{\r\nDie Wache\r\n}\r\n\r\nSTRING 8\r\n{\r\nFußsoldat\r\n}\r\n\r\n"
         "STRING 9\r\n{\r\nStark.\r\nGepanzert.\r\n}\r\n\r\nSTRING 10\r\n{\r\nRitter\r\n}\r\n\r\n"
         "STRING 11\r\n{\r\nRitter\r\n}\r\n",
         6},
    };
    const std::string defaultWithLiterals =
        "\xEF\xBB\xBFSTRING 1\r\n{\r\nSir Aldric\r\n}\r\n\r\nSTRING 2\r\n{\r\nVillager\r\n}\r\n\r\n"
        "STRING 3\r\n{\r\nThe Watch\r\n}\r\n\r\nSTRING 8\r\n{\r\nFootman\r\n}\r\n\r\n"
        "STRING 9\r\n{\r\nStrong.\r\nArmored.\r\n}\r\n\r\nSTRING 10\r\n{\r\nKnight\r\n}\r\n\r\n"
        "STRING 11\r\n{\r\nKnight\r\n}\r\n";
    for (const Case& c : cases) {
        for (const bool folder : {false, true}) {
            SCOPED_TRACE((c.language.empty() ? "the default texts" : c.language) + (folder ? ", a folder" : ", an archive"));
            fs::remove_all(maps_);
            fs::create_directories(maps_);
            const fs::path map = makeMap(folder, mapMembers());
            const std::string catalog = (c.language.empty() ? "default" : c.language) + ".po";
            writeCatalog(map, c.language, catalog);
            const std::map<std::string, std::string> germanBefore = shownTexts(map, "deDE");
            const std::map<std::string, std::string> defaultBefore = shownTexts(map, "");
            const std::vector<mw::StoredMember> kept =
                folder ? std::vector<mw::StoredMember>{}
                       : membersBut(map, {"war3map.wts", "war3map.w3u", "war3mapSkin.w3u", "_Locales\\deDE.w3mod\\war3map.wts",
                                          "_Locales\\frFR.w3mod\\war3map.wts"});
            const std::vector<std::pair<std::string, std::string>> filesBefore =
                folder ? snapshot(map) : std::vector<std::pair<std::string, std::string>>{};

            // In place for a folder; for an archive, a new one.
            const fs::path written = folder ? map : maps_ / "translated.w3x";
            std::vector<std::string> args = {"-a", "-f", "map", "-c", catalog, "-o", written.string()};
            if (!c.language.empty()) args.insert(args.end(), {"-l", c.language});
            args.push_back(map.string());
            ToolResult result = run(args);
            ASSERT_EQ(result.exitStatus, 0) << result.err;
            std::string table = c.table;
            if (!folder) std::replace(table.begin(), table.end(), '/', '\\');
            std::string members = table + (c.language == "frFR" ? " (new)" : "");
            if (!c.language.empty()) members += ", war3map.wts";
            members += ", war3map.w3u, war3mapSkin.w3u";
            EXPECT_EQ(result.err, notice(catalog, c.blocks, written.string(), 4, members));

            // The tables, read back from the map.
            const auto member = [&](const std::string& name) {
                if (folder) return readFile(map / name);
                std::string archived = name;
                std::replace(archived.begin(), archived.end(), '/', '\\');
                return mw::readArchiveMember(written, archived).value_or("(none)");
            };
            EXPECT_EQ(member(c.table), c.written);
            if (!c.language.empty()) {
                EXPECT_EQ(member("war3map.wts"), defaultWithLiterals);
            }
            // Every text in the language translated; every other language,
            // and the default texts with a language, as before.
            std::map<std::string, std::string> translated = c.language.empty() ? defaultBefore : germanBefore;
            if (c.language == "frFR") translated = defaultBefore;
            translated["hfoo/unam/0"] = "Fußsoldat";
            translated["hfoo/upro/0"] = "Herr Aldric";
            translated["hfoo/utub/0"] = "Stark.\nGepanzert.";
            translated["h000hkni/unam/0"] = translated["h000hkni/unam/1"] = "Ritter";
            translated["war3map.w3i"] = "Die Wache";
            EXPECT_EQ(shownTexts(written, c.language), translated);
            if (!c.language.empty()) {
                EXPECT_EQ(shownTexts(written, ""), defaultBefore);
                if (c.language != "deDE") {
                    EXPECT_EQ(shownTexts(written, "deDE"), germanBefore);
                }
            }
            // A language's catalog of the map written gives back every
            // translation written (not the literal text shown as translated
            // already, which stays literal).
            if (!c.language.empty()) {
                result = run({"-a", "-f", "po", "-l", c.language, "-o", "again.po", written.string()});
                ASSERT_EQ(result.exitStatus, 0) << result.err;
                const std::string translatedCatalog = readFile(work_ / catalog);
                const std::string again = readFile(work_ / "again.po");
                for (const auto& [context, translation] : kTranslations) {
                    if (context == "A000AHfn/anam:1") continue;
                    EXPECT_EQ(msgstrOf(again, context), msgstrOf(translatedCatalog, context)) << context;
                }
            }

            // Every other member kept.
            if (folder) {
                std::vector<std::pair<std::string, std::string>> filesAfter = snapshot(map);
                std::map<std::string, std::string> before(filesBefore.begin(), filesBefore.end());
                for (const auto& [name, bytes] : filesAfter) {
                    if (name == c.table || name == "war3map.wts" || name == "war3map.w3u" || name == "war3mapSkin.w3u" ||
                        name == "_Locales/frFR.w3mod") {
                        continue;
                    }
                    EXPECT_EQ(before.count(name), 1u) << name;
                    if (before.count(name) != 0) {
                        EXPECT_EQ(before[name], bytes) << name;
                    }
                }
            } else {
                EXPECT_EQ(membersBut(written, {"war3map.wts", "war3map.w3u", "war3mapSkin.w3u",
                                               "_Locales\\deDE.w3mod\\war3map.wts", "_Locales\\frFR.w3mod\\war3map.wts"}),
                          kept);
            }

            // Written again: without a language, the catalog matches no text
            // any more; with one, nothing changes.
            const std::string again = mapContents(written);
            args[args.size() - 1] = written.string();
            result = run(args);
            // The map shows every translation already: nothing is written.
            // Without a language its default texts are the translations
            // now, and the catalog's entries match none of them but the
            // literal text it shows as translated.
            EXPECT_EQ(result.exitStatus, 0) << result.err;
            EXPECT_EQ(result.err, notice(catalog, 0, written.string(), 0, "none", 0,
                                         c.language.empty() ? 6 : 0));
            EXPECT_EQ(mapContents(written), again);
            EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        }
    }
}

}  // namespace

namespace {

// Every way of storing a map the tool reads, and those that archive
// libraries and protectors make harder to write: a weak signature, which the
// archive library makes again; a list of decoy names, the real members
// unnamed there; format 2 and 4, behind a map header or not; a language's
// table stored under its locale ID, as older editors stored it. The archive
// written holds every other member as it was (by every name hash and
// locale, named or not), and the bytes before its header; and the archive
// itself, written over, too.
TEST_F(TranslatedMap, KeepsEveryOtherMemberOfAnArchive) {
    struct Case {
        std::string name;
        mw::Packing packing;
        mw::ArchiveOptions options;
    };
    std::vector<Case> cases;
    for (const mw::ArchiveVariant& variant : mw::archiveVariants()) cases.push_back({variant.name, variant.packing, variant.options});
    cases.push_back({"single_unit", mw::Packing::kSingleUnitBzip2, {}});
    cases.push_back({"signature", mw::Packing::kZlib, {.signature = true}});
    cases.push_back({"decoy_listfile", mw::Packing::kZlib, {.decoyListfile = true}});
    cases.push_back({"version2_map_header", mw::Packing::kZlib, {.formatVersion = 2, .mapHeader = true}});
    cases.push_back({"version2", mw::Packing::kZlib, {.formatVersion = 2}});
    cases.push_back({"version4_map_header", mw::Packing::kZlibEncrypted, {.formatVersion = 4, .mapHeader = true}});
    std::vector<std::pair<std::string, std::string>> files = mapMembers();
    for (const bool olderLanguage : {false, true}) {
        for (const Case& c : cases) {
            // The library's tables of format 4 keep one member per name.
            if (olderLanguage && c.options.formatVersion == 4) continue;
            SCOPED_TRACE(c.name + (olderLanguage ? ", German under its locale ID" : ""));
            fs::remove_all(maps_);
            fs::create_directories(maps_);
            std::vector<mw::Member> members = archived(files);
            for (mw::Member& member : members) member.packing = c.packing;
            if (olderLanguage) {
                const auto german = std::find_if(members.begin(), members.end(),
                                                 [](const mw::Member& m) { return m.name.starts_with("_Locales"); });
                german->name = "war3map.wts";
                german->locale = 0x0407;
            }
            const fs::path map = writeMap(members, c.options);
            writeCatalog(map, "deDE", "de.po");
            const std::string before = readFile(map);
            const std::vector<std::string> written = {"war3map.wts", "war3map.w3u", "war3mapSkin.w3u",
                                                      "_Locales\\deDE.w3mod\\war3map.wts"};
            const std::vector<mw::StoredMember> kept = membersBut(map, written);
            const fs::path translated = maps_ / "translated.w3x";
            for (const fs::path& output : {translated, map}) {
                SCOPED_TRACE(output == map ? "the archive written over" : "a new archive");
                const ToolResult result = run({"-a", "-f", "map", "-c", "de.po", "-l", "deDE", "-o", output.string(), map.string()});
                ASSERT_EQ(result.exitStatus, 0) << result.err;
                const std::string table = olderLanguage ? "war3map.wts (locale 0x0407)" : "_Locales\\deDE.w3mod\\war3map.wts";
                EXPECT_EQ(result.err, notice("de.po", 6, output.string(), 4,
                                             table + ", war3map.wts, war3map.w3u, war3mapSkin.w3u"));
                EXPECT_EQ(membersBut(output, written), kept);
                const std::size_t header = c.options.mapHeader ? 512 : 0;
                EXPECT_EQ(readFile(output).substr(0, header), before.substr(0, header));
                if (c.options.signature) {
                    EXPECT_TRUE(mw::weakSignatureHolds(output));
                }
                const std::map<std::string, std::string> german = shownTexts(output, "deDE");
                EXPECT_EQ(german.at("hfoo/unam/0"), "Fußsoldat");
                EXPECT_EQ(german.at("war3map.w3i"), "Die Wache");
                EXPECT_EQ(shownTexts(output, "").at("hfoo/unam/0"), "Footman");
                EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
            }
        }
    }
}

}  // namespace

namespace {

const std::string kUsageStart = "usage: unitnames ";

// What the command line refuses of -f map, before anything is read: the
// usage, status 2.
TEST_F(TranslatedMap, RefusesAMapItCannotWriteFromItsCommandLine) {
    const fs::path archive = makeMap(false, mapMembers(), {}, "archive.w3x");
    const fs::path folder = makeMap(true, mapMembers(), {}, "folder.w3x");
    writeFile(work_ / "de.po", "msgid \"\"\nmsgstr \"\"\n");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"-f", "map", "-c", "de.po", archive.string()},
         "-f map: needs the map to write (-o MAP): the map itself, or for an archive a new one"},
        {{"-f", "map", "-o", "x.w3x", archive.string()}, "-f map: needs a catalog (-c FILE) whose translations the map takes"},
        {{"-f", "map", "-c", "de.po", "-o", "-", archive.string()},
         "-o -: -f map writes a map, not standard output: name the map to write"},
        {{"-f", "map", "-c", "de.po", "--output=new.w3x", folder.string()},
         "--output=new.w3x: a map folder is translated in place: with -f map, -o names the folder itself"},
        {{"-f", "map", "-c", "de.po", "-l", "all", "-o", "x.w3x", archive.string()},
         "-l all: cannot go with -f map: a run writes one language into the map; write one language at a time"},
        {{"-c", "de.po", archive.string()},
         "-c de.po: goes with -f wts, -f map and -f check only: a catalog is written into a trigger-string table or "
         "into the map, or checked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const std::string before = mapContents(archive) + mapContents(folder);
        const ToolResult result = run(c.args);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_TRUE(result.err.starts_with("unitnames: " + c.error + "\n" + kUsageStart)) << result.err;
        EXPECT_EQ(mapContents(archive) + mapContents(folder), before);
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    }
}

// A map the tool reads but cannot write: one message, status 1, the map and
// what the output held as they were, nothing left behind.
TEST_F(TranslatedMap, RefusesAMapItCannotWrite) {
    // What a write past the file-size limit fails with (Wine says it in its
    // own words).
    const std::string tooLarge = underRunner() ? "Input/output error" : "File too large";
    std::vector<std::pair<std::string, std::string>> cut = mapMembers();
    const std::size_t end = cut[0].second.find("(Builder)") + 4;
    cut[0].second.resize(end);
    std::vector<std::pair<std::string, std::string>> scriptFolder = mapMembers();
    scriptFolder.push_back({"war3map.j/", ""});
    std::erase_if(scriptFolder, [](const auto& file) { return file.first == "war3map.j"; });
    struct Case {
        std::string name;
        std::function<fs::path()> make;
        std::vector<std::string> options;
        std::string error;  // after "unitnames: <map>"
        ToolLimits limits = {};
    };
    const std::vector<Case> cases = {
        {"tables without room for a new member",
         [&] {
             // 15 members and the list of names: a hash table of 16.
             std::vector<std::pair<std::string, std::string>> full = mapMembers();
             for (int i = 0; full.size() < 15; ++i) full.push_back({"war3mapImported/filler" + std::to_string(i), "."});
             return makeMap(false, full, {.maxFiles = 15});
         },
         {"-l", "frFR"},
         ": cannot write the translated map: its tables have no room for another member; nothing is written"},
        {"tables that protectors hide",
         [&] {
             const fs::path map = makeMap(false, mapMembers());
             mw::declareTableSizes(map, 0x1000, 0);
             return map;
         },
         {"-l", "deDE"},
         ": cannot write the translated map: the archive library takes its tables for damaged or protected ones, "
         "and writes no such archive; nothing is written"},
        {"object data that ends early",
         [&] { return makeMap(false, cut); },
         {"-l", "deDE"},
         ": war3map.w3u: unit data ends at byte " + std::to_string(end) +
             " before its counts are used up (a read at byte " + std::to_string(end - 4) +
             " passes its end); nothing is written"},
        {"a script that is a folder",
         [&] { return makeMap(true, scriptFolder); },
         {"-l", "deDE"},
         ": war3map.j: cannot open: it is a directory, not a file; nothing is written"},
        {"an archive on a full disk",
         [&] { return makeMap(false, mapMembers()); },
         {"-l", "deDE"},
         "",
         {.fileSizeBytes = 1000}},
        {"a folder on a full disk",
         [&] { return makeMap(true, mapMembers()); },
         {"-l", "deDE"},
         ": _Locales/deDE.w3mod/war3map.wts: cannot write: " + tooLarge + "; the map is left as it was",
         // Room for the message on standard error (a file, here).
         {.fileSizeBytes = 170}},
    };
    // The catalogs, of a map the tool reads whole: not every map below is.
    const fs::path readable = makeMap(true, mapMembers(), {}, "catalog.w3x");
    writeCatalog(readable, "deDE", "de.po");
    writeCatalog(readable, "frFR", "fr.po");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(maps_);
        fs::create_directories(maps_);
        const fs::path map = c.make();
        const fs::path output = fs::is_directory(map) ? map : maps_ / "translated.w3x";
        if (!fs::is_directory(map)) writeFile(output, "an earlier map");
        const std::string before = mapContents(map);
        const std::string catalog = c.options.at(1) == "frFR" ? "fr.po" : "de.po";
        std::vector<std::string> args = {"-a", "-f", "map", "-c", catalog, "-o", output.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(map.string());
        const ToolResult result = run(args, c.limits);
        EXPECT_EQ(result.exitStatus, 1);
        const std::string error = c.error.empty() ? output.string() + ": cannot write: " + tooLarge + "; left as it was"
                                                  : map.string() + c.error;
        EXPECT_EQ(result.err, "unitnames: " + error + "\n");
        EXPECT_EQ(mapContents(map), before);
        if (!fs::is_directory(map)) {
            EXPECT_EQ(readFile(output), "an earlier map");
        }
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    }
}

// Translated literal texts that stay literal, counted: one with a line
// that would end its block, which no table can hold; and any, where the
// map uses the highest number a table reads already.
TEST_F(TranslatedMap, CountsTheLiteralTextsItCannotTurnIntoReferences) {
    std::vector<std::pair<std::string, std::string>> closing = mapMembers();
    closing[0].second = mw::encodeUnitData({2, {{"hfoo", {text("unam", "Footman"), text("utub", "Strong.\n}")}}}, {}});
    std::vector<std::pair<std::string, std::string>> highest = mapMembers();
    highest.push_back({"war3map.lua", "DisplayText(\"TRIGSTR_2147483647\")"});
    for (const auto& [files, kept] : {std::pair{closing, 1}, std::pair{highest, 4}}) {
        SCOPED_TRACE(kept);
        fs::remove_all(maps_);
        fs::create_directories(maps_);
        const fs::path map = makeMap(true, files);
        writeCatalog(map, "deDE", "de.po",
                     {{"hfoo/unam", "Fußsoldat"}, {"hfoo/utub", "\"\n\"Stark.\\n\"\n\"Zu"}, {"h000hkni/unam", "Ritter"},
                      {"h000hkni/unam/1", "Ritter"}});
        const ToolResult result = run({"-a", "-f", "map", "-c", "de.po", "-l", "deDE", "-o", map.string(), map.string()});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const int turned = kept == 1 ? 3 : 0;
        EXPECT_EQ(result.err, notice("de.po", turned, map.string(), turned,
                                     turned == 0 ? "none"
                                                 : "_Locales/deDE.w3mod/war3map.wts, war3map.wts, war3map.w3u, "
                                                   "war3mapSkin.w3u",
                                     kept));
        if (kept == 1) {
            EXPECT_EQ(shownTexts(map, "deDE").at("hfoo/utub/0"), "Strong.\n}");
        }
    }
}

// Interrupted while it writes an archive: the map and the output as they
// were, the temporary copy removed.
TEST_F(TranslatedMap, AnInterruptedRunLeavesTheMapAsItWas) {
    if (underRunner()) GTEST_SKIP() << "signals reach the emulator, not the program";
    std::vector<std::pair<std::string, std::string>> files = mapMembers();
    // Large enough to be caught while its copy is made.
    files.push_back({"war3map.w3e", std::string(std::size_t{200} << 20, 'T')});
    const fs::path map = makeMap(false, files, {});
    writeCatalog(map, "deDE", "de.po");
    const fs::path output = maps_ / "translated.w3x";
    writeFile(output, "an earlier map");
    const std::string before = readFile(map);
    const auto started = startTool({"-a", "-f", "map", "-c", "de.po", "-l", "deDE", "-o", output.string(), map.string()}, work_);
    bool sent = false;
    for (int wait = 0; wait < 200000 && !sent; ++wait) {
        if (!temporaryFiles().empty()) {
            sent = kill(started.pid, SIGTERM) == 0;
            break;
        }
        usleep(100);
    }
    const ToolResult result = finishTool(started);
    ASSERT_TRUE(sent) << result.err;
    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    EXPECT_EQ(result.err, "unitnames: " + output.string() + ": interrupted before the translated map was written; left as it was\n");
    EXPECT_EQ(readFile(output), "an earlier map");
    EXPECT_EQ(readFile(map), before);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

}  // namespace

namespace {

// Every archive of the fuzzing seeds and every hostile archive of the tests:
// written right, or refused in one message, never a crash or a hang.
TEST_F(TranslatedMap, WritesHostileArchivesRightOrRefusesThem) {
    const fs::path fixtures(UNITNAMES_FIXTURES);
    std::vector<fs::path> archives;
    for (const fs::path& folder : {fixtures / "hostile", fixtures / ".." / ".." / "fuzz" / "corpus" / "map_archive"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) archives.push_back(entry.path());
    }
    std::sort(archives.begin(), archives.end());
    ToolLimits limits;
    limits.cpuSeconds = measuresMemory() ? 30 : 300;
    for (const fs::path& archive : archives) {
        SCOPED_TRACE(archive.filename().string());
        fs::remove_all(maps_);
        fs::create_directories(maps_);
        const fs::path map = maps_ / archive.filename();
        fs::copy_file(archive, map);
        // Every text translated, where the map can be read (and its catalog
        // is small, for the time the test takes).
        ToolResult result = run({"-a", "-f", "po", "-o", "every.po", map.string()}, limits);
        std::string catalog = result.exitStatus == 0 ? readFile(work_ / "every.po") : "";
        if (catalog.size() > (1 << 20)) result.exitStatus = 1;
        for (std::size_t at = 0; (at = catalog.find("\nmsgstr \"\"\n", at)) != std::string::npos;) {
            // The header's msgstr goes on over the lines after it.
            if (at + 11 < catalog.size() && catalog[at + 11] == '"') {
                at += 11;
                continue;
            }
            catalog.replace(at, 11, "\nmsgstr \"Ü\"\n");
        }
        if (result.exitStatus != 0) catalog = "msgctxt \"hfoo/unam\"\nmsgid \"Footman\"\nmsgstr \"Fußsoldat\"\n";
        writeFile(work_ / "every.po", catalog);
        const std::string before = readFile(map);
        const fs::path output = maps_ / "translated.w3x";
        bool wrote = true;
        for (const std::vector<std::string>& language : {std::vector<std::string>{}, std::vector<std::string>{"-l", "deDE"}}) {
            // A map refused is refused in any language.
            if (!wrote) break;
            std::vector<std::string> args = {"-a", "-f", "map", "-c", "every.po", "-o", output.string()};
            args.insert(args.end(), language.begin(), language.end());
            args.push_back(map.string());
            result = run(args, limits);
            wrote = result.exitStatus == 0;
            EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 1) << result.exitStatus << result.err;
            EXPECT_TRUE(result.err.starts_with("unitnames: ") && std::count(result.err.begin(), result.err.end(), '\n') == 1)
                << result.err;
            if (result.exitStatus == 0) {
                // The map written can be read.
                const ToolResult read = run({"-a", "-l", "deDE", "-f", "json", "-o", "-", output.string()}, limits);
                EXPECT_TRUE(read.exitStatus == 0 || read.exitStatus == 1) << read.err;
            } else {
                EXPECT_FALSE(fs::exists(output));
            }
            EXPECT_EQ(readFile(map), before);
            EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
            fs::remove(output);
        }
    }
}

}  // namespace

namespace {

// A new language's table in a map folder goes into the folders the map has,
// in whatever spelling it has them; the files made are that table alone.
TEST_F(TranslatedMap, PutsANewTableInTheFoldersTheMapHas) {
    std::vector<std::pair<std::string, std::string>> files = mapMembers();
    std::erase_if(files, [](const auto& file) { return file.first.starts_with("_Locales"); });
    files.push_back({"_LOCALES/frFR.w3mod/war3map.wts", "STRING 3\n{\nLa Garde\n}\n"});
    files.push_back({"_LOCALES/deDE.W3MOD/", ""});  // a language folder without a table: no language
    const fs::path map = makeMap(true, files);
    writeCatalog(map, "deDE", "de.po", {{"hfoo/upro", "Herr Aldric"}});
    const std::vector<std::pair<std::string, std::string>> before = snapshot(map);
    const ToolResult result = run({"-a", "-f", "map", "-c", "de.po", "-l", "deDE", "-o", map.string(), map.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, notice("de.po", 1, map.string(), 0, "_LOCALES/deDE.W3MOD/war3map.wts (new)"));
    std::vector<std::pair<std::string, std::string>> expected = before;
    expected.push_back({"_LOCALES/deDE.W3MOD/war3map.wts", "\xEF\xBB\xBFSTRING 1\r\n{\r\nHerr Aldric\r\n}\r\n"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(snapshot(map), expected);
}

}  // namespace

namespace {

// A map, or the folder of the archive written, that the user may not write:
// refused in one message, nothing written, nothing left behind. (Root writes
// anything: the run drops to an unprivileged user.)
TEST_F(TranslatedMap, RefusesWhatTheUserMayNotWrite) {
    if (underRunner()) GTEST_SKIP() << "Wine's prefix belongs to root, whose rights the Windows build keeps";
    const fs::perms listable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    const fs::path archive = makeMap(false, mapMembers(), {}, "archive.w3x");
    const fs::path folder = makeMap(true, mapMembers(), {}, "folder.w3x");
    writeCatalog(archive, "deDE", "de.po");
    std::vector<std::string> asUser;
    std::string executable = toolExecutable();
    if (geteuid() == 0) {
        asUser = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        fs::permissions(root_, fs::perms::all, fs::perm_options::add);
        fs::permissions(work_, fs::perms::all);
        fs::permissions(work_ / "de.po", fs::perms::all);
        fs::copy_file(executable, root_ / "unitnames");
        executable = (root_ / "unitnames").string();
        fs::permissions(root_, listable | fs::perms::owner_write);
    }
    // Readable by anyone, writable by none but root.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        fs::permissions(entry.path(), entry.is_directory() ? listable : fs::perms::owner_read | fs::perms::group_read |
                                                                              fs::perms::others_read);
    }
    fs::permissions(folder, listable);
    fs::permissions(archive, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(maps_, listable);
    const std::string before = mapContents(archive) + mapContents(folder);
    struct Case {
        fs::path map;
        fs::path output;
        std::string error;
    };
    const std::vector<Case> cases = {
        {archive, maps_ / "translated.w3x", (maps_ / "translated.w3x").string() + ": cannot create: Permission denied"},
        {archive, archive, archive.string() + ": cannot replace: Permission denied"},
        {folder, folder, folder.string() + ": _Locales/deDE.w3mod/war3map.wts: cannot replace: Permission denied; the map is left as it was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.string());
        const ToolResult result =
            runTool({"-a", "-f", "map", "-c", "de.po", "-l", "deDE", "-o", c.output.string(), c.map.string()}, work_,
                    asUser, executable);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, "unitnames: " + c.error + "\n");
        EXPECT_EQ(mapContents(archive) + mapContents(folder), before);
        EXPECT_FALSE(fs::exists(maps_ / "translated.w3x"));
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    }
}

// The texts a script shows as literals: records after the map's numbered
// texts, catalog entries that name each line (one shared with a trigger
// string of the same text), and back into the map as references to new
// numbers, every other byte of the scripts kept; in a language and in the
// default texts, archives and folders. A map without trigger strings has
// them too.
TEST_F(TranslatedMap, TurnsTheScriptsLiteralTextsIntoReferences) {
    const std::string jass =
        "function Trig_Actions takes nothing returns nothing\r\n"
        "    call DisplayTextToForce(GetPlayersAll(), \"TRIGSTR_001\")\r\n"
        "    call DisplayTextToForce(GetPlayersAll(), \"The gate has fallen!\") // \"a comment\"\r\n"
        "    call TriggerRegisterPlayerChatEvent(t, Player(0), \"-gold\", true)\r\n"
        "    call DisplayTimedTextToPlayer(p, 0, 0, 10, \"Gold: \" + I2S(g) + \"\\n\")\r\n"
        "    call ExecuteFunc(\"Gold: \")\r\n"
        "    call BJDebugMsg(\"Gold: \")\r\n"
        "endfunction\r\n";
    const std::string lua = "BJDebugMsg([[\nLong text]])\nDisplayTextToForce(GetPlayersAll(), 'It\\'s \"quoted\"')\n";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"war3map.wts", "STRING 1\r\n{\r\nThe gate has fallen!\r\n}\r\n"},
        {"war3map.j", jass},
        {"war3map.lua", lua},
        {"war3map.w3e", "W3E! terrain"},
    };
    const fs::path plain = makeMap(false, files, {}, "plain.w3x");
    ToolResult result = run({"-k", "map", "-o", "-", plain.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.rawOut,
              "\"war3map.j\": TRIGSTR_1=The gate has fallen!\r\r\n"
              "\"war3map.j\": DisplayTextToForce=The gate has fallen!\r\n"
              "\"war3map.j\": DisplayTimedTextToPlayer=Gold: \r\n"
              "\"war3map.j\": DisplayTimedTextToPlayer=\r\n\r\n"
              "\"war3map.j\": BJDebugMsg=Gold: \r\n"
              "\"war3map.lua\": BJDebugMsg=Long text\r\n"
              "\"war3map.lua\": DisplayTextToForce=It's \"quoted\"\r\n");
    result = run({"-k", "map", "-f", "po", "-o", "-", plain.string()});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    for (const char* entry : {"\n\n#. DisplayTextToForce\n#. TRIGSTR_1\n#: war3map.j war3map.j:3\nmsgctxt \"war3map.j\"\nmsgid \"The gate has fallen!\"\n",
                              "\n\n#. DisplayTimedTextToPlayer\n#: war3map.j:5 war3map.j:7\nmsgctxt \"war3map.j\"\nmsgid \"Gold: \"\n",
                              "\n\n#. BJDebugMsg\n#: war3map.lua:1\nmsgctxt \"war3map.lua\"\nmsgid \"Long text\"\n"}) {
        EXPECT_NE(result.out.find(entry), std::string::npos) << entry << result.out;
    }
    // A map without trigger strings still shows what its script does.
    const fs::path scriptOnly = makeMap(true, {{"war3map.lua", lua}}, {}, "script-only");
    result = run({"-k", "map", "-o", "-", scriptOnly.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "\"war3map.lua\": BJDebugMsg=Long text\n\"war3map.lua\": DisplayTextToForce=It's \"quoted\"\n");

    // A translator's catalog: the untranslated "\n" stays literal.
    writeFile(work_ / "de.po",
              "msgctxt \"war3map.j\"\nmsgid \"The gate has fallen!\"\nmsgstr \"Das Tor ist gefallen!\"\n\n"
              "msgctxt \"war3map.j\"\nmsgid \"Gold: \"\nmsgstr \"Goldstücke: \"\n\n"
              "msgctxt \"war3map.lua\"\nmsgid \"Long text\"\nmsgstr \"Langer Text\"\n\n"
              "msgctxt \"war3map.lua\"\nmsgid \"It's \\\"quoted\\\"\"\nmsgstr \"Es ist \\\"zitiert\\\"\"\n");
    // The literals, in the order of the report, take the numbers after the
    // highest the map knows.
    const std::string jassWritten =
        "function Trig_Actions takes nothing returns nothing\r\n"
        "    call DisplayTextToForce(GetPlayersAll(), \"TRIGSTR_001\")\r\n"
        "    call DisplayTextToForce(GetPlayersAll(), \"TRIGSTR_002\") // \"a comment\"\r\n"
        "    call TriggerRegisterPlayerChatEvent(t, Player(0), \"-gold\", true)\r\n"
        "    call DisplayTimedTextToPlayer(p, 0, 0, 10, \"TRIGSTR_003\" + I2S(g) + \"\\n\")\r\n"
        "    call ExecuteFunc(\"Gold: \")\r\n"
        "    call BJDebugMsg(\"TRIGSTR_004\")\r\n"
        "endfunction\r\n";
    const std::string luaWritten = "BJDebugMsg(\"TRIGSTR_005\")\nDisplayTextToForce(GetPlayersAll(), \"TRIGSTR_006\")\n";
    for (const std::string language : {"deDE", ""}) {
        for (const bool folder : {false, true}) {
            SCOPED_TRACE((language.empty() ? "the default texts" : language) + (folder ? ", a folder" : ", an archive"));
            fs::remove_all(maps_);
            fs::create_directories(maps_);
            const fs::path map = makeMap(folder, files);
            std::vector<std::string> args = {"-k", "map", "-f", "map", "-c", "de.po", "-o", map.string()};
            if (!language.empty()) args.insert(args.end(), {"-l", language});
            args.push_back(map.string());
            result = run(args);
            ASSERT_EQ(result.exitStatus, 0) << result.err;
            std::string table = language.empty() ? "war3map.wts" : "_Locales/deDE.w3mod/war3map.wts (new), war3map.wts";
            if (!folder) std::replace(table.begin(), table.end(), '/', '\\');
            EXPECT_EQ(result.err, notice("de.po", 6, map.string(), 0, table + ", war3map.j, war3map.lua", 0, 0, 5));
            const auto member = [&](const std::string& name) {
                return folder ? readFile(map / name) : mw::readArchiveMember(map, name).value_or("(none)");
            };
            EXPECT_EQ(member("war3map.j"), jassWritten);
            EXPECT_EQ(member("war3map.lua"), luaWritten);
            EXPECT_EQ(member("war3map.w3e"), "W3E! terrain");

            // Read back: every translation; in a language, a catalog gives
            // each back.
            std::vector<std::string> readArgs = {"-k", "map", "-f", language.empty() ? "json" : "po", "-o", "-"};
            if (!language.empty()) readArgs.insert(readArgs.end(), {"-l", language});
            readArgs.push_back(map.string());
            result = run(readArgs);
            ASSERT_EQ(result.exitStatus, 0) << result.err;
            const std::vector<std::pair<std::string, std::string>> translated = {
                {"The gate has fallen!", "Das Tor ist gefallen!"},
                {"Gold: ", "Goldstücke: "},
                {"Long text", "Langer Text"},
                {"It's \\\"quoted\\\"", "Es ist \\\"zitiert\\\""}};
            for (const auto& [source, translation] : translated) {
                const std::string shown = language.empty() ? "\"text\":\"" + translation + "\""
                                                           : "msgid \"" + source + "\"\nmsgstr \"" + translation + "\"\n";
                EXPECT_NE(result.out.find(shown), std::string::npos) << shown << "\n" << result.out;
            }

            // Written again with the same catalog: no byte changes. In the
            // default texts, the map shows the translations now, which the
            // catalog translates no more.
            const std::string before = mapContents(map);
            result = run(args);
            if (language.empty()) {
                EXPECT_EQ(result.exitStatus, 1);
                EXPECT_NE(result.err.find("de.po: none of its translations is of a name of this map"), std::string::npos)
                    << result.err;
            } else {
                EXPECT_EQ(result.exitStatus, 0) << result.err;
                EXPECT_EQ(result.err, notice("de.po", 0, map.string(), 0, "none"));
            }
            EXPECT_EQ(mapContents(map), before);
            EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        }
    }
}

}  // namespace
