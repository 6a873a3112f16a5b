// A translated catalog checked against the game's codes (-f check): the
// built executable run on a map with a text of every kind of code, its
// catalog translated with a problem of each kind; and what -f map says of
// the same catalog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/end_to_end.h"

namespace {

using namespace unitnames::testing;

// A sample-like map: a unit's tooltip that shows its hotkey in colour and
// an extended tooltip of two lines, a literal name, an ability's tooltip in
// colour with data references, and the map's name.
std::vector<mw::Member> checkedMap() {
    mw::UnitData units{2,
                       {{"hfoo", {text("unam", "Footman")}},
                        {"hpea",
                         {text("unam", "TRIGSTR_1"), text("utip", "TRIGSTR_2"), text("uhot", "TRIGSTR_3"),
                          text("utub", "TRIGSTR_4")}}},
                       {}};
    mw::UnitData abilities{2,
                           {},
                           {{"A000AHbz",
                             {atLevel("ahky", "B", 0), atLevel("atp1", "|cffffcc00B|rlizzard - [|cffffcc00Level 1|r]", 1),
                              atLevel("aub1", "Deals <AHbz,Dens1> damage for <AHbz,Dur1> seconds.", 1)}}},
                           true};
    return {{"war3map.w3u", mw::encodeUnitData(units)},
            {"war3map.w3a", mw::encodeUnitData(abilities)},
            {"war3map.wts", "STRING 1\r\n{\r\nVillager\r\n}\r\nSTRING 2\r\n{\r\nTrain |cffffcc00V|rillager\r\n}\r\n"
                            "STRING 3\r\n{\r\nV\r\n}\r\nSTRING 4\r\n{\r\nGathers gold.|nBuilds.\r\n}\r\n"
                            "STRING 5\r\n{\r\nGold: \r\n}\r\n"},
            {"war3map.w3i", mw::encodeMapInfo({"TRIGSTR_005", "", "", "", ""})}};
}

// The line of the msgstr of the entry of `context`.
std::string msgstrLine(const std::string& catalog, const std::string& context) {
    const std::size_t msgstr = catalog.find("\nmsgstr ", catalog.find("msgctxt \"" + context + "\"\n")) + 1;
    return std::to_string(std::count(catalog.begin(), catalog.begin() + static_cast<std::ptrdiff_t>(msgstr), '\n') + 1);
}

class CheckedCatalog : public EndToEnd {};

TEST_F(CheckedCatalog, ListsEachProblemOnTheLineOfItsTranslation) {
    const fs::path map = writeMap(checkedMap());
    ASSERT_EQ(run({"-a", "-f", "po", "-o", "fr.po", map.string()}).exitStatus, 0);
    const std::string catalog = translate(readFile(work_ / "fr.po"), {
        {"hfoo/unam", "Fantas\\n\"\n\"}sin"},                                // a literal text
        {"hpea/unam", "Villageois"},                                       // no problem
        {"hpea/utip", "Former un villageois |cffffcc00D|r"},               // the hotkey's own V not shown
        {"hpea/utub", "Récolte de l'or. Construit."},                      // |n lost
        {"A000AHbz/ahky", "Bz"},                                           // two characters
        {"A000AHbz/atp1:1", "|cffffcc00B|rlizzard - [Niveau 1|r]"},       // a colour lost
        {"A000AHbz/aub1:1", "Inflige <AHbz,Dens1> dégâts pendant <AHbz,Duree1> secondes."},
        {"war3map.w3i", "Or :"},                                           // the space at the end lost
    });
    writeFile(work_ / "fr.po", catalog);
    const auto line = [&](const std::string& context) { return "fr.po:" + msgstrLine(catalog, context) + ": " + context; };
    const std::string problems =
        line("hfoo/unam") + ": the text has 0 line feeds, the translation 1\n" +
        line("hfoo/unam") + ": the translation has a line that begins with \"}\", which ends a block of trigger "
                            "strings: no table can hold it\n" +
        line("hpea/utip") + ": the text shows its hotkey V in colour (|cffffcc00V|r), the translation does not show it "
                            "in colour (the hotkey is not translated)\n" +
        line("hpea/utub") + ": the text has 1 |n, the translation 0\n" +
        line("A000AHbz/ahky") + ": a hotkey is one character, the translation 2 (Bz)\n" +
        line("A000AHbz/atp1:1") + ": the text has 2 colour codes (|cffffcc00, |cffffcc00), the translation 1 "
                                  "(|cffffcc00)\n" +
        line("A000AHbz/aub1:1") + ": the text has 2 data references (<AHbz,Dens1>, <AHbz,Dur1>), the translation 2 "
                                  "(<AHbz,Dens1>, <AHbz,Duree1>)\n" +
        line("war3map.w3i") + ": the text ends with a space, the translation does not\n";
    const std::string summary = "unitnames: fr.po: 8 entries checked, 8 problems, 7 entries with a problem; not "
                                "checked: 0 fuzzy entries, 0 entries that match no name of the map\n";

    // To standard output, and to out.txt, which replaces an earlier one; the
    // map as it was.
    const std::string before = mapContents(map);
    ToolResult result = run({"-a", "-f", "check", "-c", "fr.po", "-o", "-", map.string()});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.rawOut, problems);
    EXPECT_EQ(result.err, summary);
    writeFile(report(), kOldReport);
    result = run({"-a", "-f", "check", "-c", "fr.po", map.string()});
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(readFile(report()), problems);
    EXPECT_EQ(result.err, summary);
    EXPECT_EQ(mapContents(map), before);
    EXPECT_EQ(workFiles(), (std::vector<std::string>{"fr.po", "out.txt"}));

    // -f map refuses the line that begins with "}"; without it, it writes
    // every translation, and counts those with problems.
    writeFile(work_ / "fr.po", translate(catalog, {{"hfoo/unam", "Fantassin"}}));
    result = run({"-a", "-f", "map", "-c", "fr.po", "-l", "frFR", "-o", "fr.w3x", map.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err,
              "unitnames: fr.po: 8 blocks of trigger strings written into fr.w3x, 4 literal texts of the object data "
              "turned into references, 0 literals of the script turned into references; members written: "
              "_Locales\\frFR.w3mod\\war3map.wts (new), war3map.wts, "
              "war3map.w3u, war3map.w3a; not written: 0 fuzzy entries, 0 entries that match no name of the map, 0 literal texts "
              "that no number or table can take, 0 numbers with two translations (the first kept); 6 translations "
              "with problems: -f check lists them\n");

    // A catalog without a problem: nothing listed, status 0.
    writeFile(work_ / "fr.po", translate(catalog, {{"hfoo/unam", "Fantassin"},
                                                   {"hpea/utip", "Former un |cffffcc00v|rillageois"},
                                                   {"hpea/utub", "Récolte de l'or.|nConstruit."},
                                                   {"A000AHbz/ahky", "B"},
                                                   {"A000AHbz/atp1:1", "|cffffcc00B|rlizzard - [|cffffcc00Niveau 1|r]"},
                                                   {"A000AHbz/aub1:1", "Inflige <AHbz,Dens1> dégâts (<AHbz,Dur1> s)."},
                                                   {"war3map.w3i", "Or : "}}));
    result = run({"-a", "-f", "check", "-c", "fr.po", "-o", "-", map.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.rawOut, "");
    EXPECT_EQ(result.err, "unitnames: fr.po: 8 entries checked, 0 problems, 0 entries with a problem; not checked: 0 "
                          "fuzzy entries, 0 entries that match no name of the map\n");
}

// A catalog is read, matched and refused as -f wts and -f map read, match
// and refuse it: the records of -k and -F, fuzzy entries, the message.
TEST_F(CheckedCatalog, TakesTheCatalogAsATableDoes) {
    const fs::path map = writeMap(checkedMap());
    ASSERT_EQ(run({"-a", "-f", "po", "-o", "fr.po", map.string()}).exitStatus, 0);
    const std::string catalog = readFile(work_ / "fr.po");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string catalog;
        int exitStatus;
        std::string out;
        std::string err;
    };
    // The hotkey's entry translated, and marked fuzzy.
    std::string fuzzy = translate(catalog, {{"hpea/uhot", "Bz"}, {"hpea/unam", "Villageois"}});
    fuzzy.insert(fuzzy.find("msgctxt \"hpea/uhot\""), "#, fuzzy\n");
    const std::vector<Case> cases = {
        {"a template", {"-a"}, catalog, 1, "",
         "unitnames: fr.po: it holds no translation (a template, or a catalog not yet translated)\n"},
        {"the names only: the hotkey's entry matches no text", {}, translate(catalog, {{"hpea/uhot", "Bz"}}), 1, "",
         "unitnames: fr.po: none of its translations is of a name of this map (a catalog of another map, or of an "
         "older version of it: msgmerge it with this map's template)\n"},
        {"a fuzzy entry is not checked", {"-F", "uhot,unam", "-l", "fr_FR"}, fuzzy, 0, "",
         "unitnames: fr.po: 1 entry checked, 0 problems, 0 entries with a problem; not checked: 1 fuzzy entry, 0 "
         "entries that match no name of the map\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(work_ / "fr.po", c.catalog);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-f", "check", "-c", "fr.po", "-o", "-", map.string()});
        const ToolResult result = run(args);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.rawOut, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

}  // namespace
