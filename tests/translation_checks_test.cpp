// Translations checked against the game's codes in their texts: each check
// on texts of every shape, and a catalog's tooltips paired with their
// objects' hotkeys as the walk gives them.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/name_writers.h"
#include "catalog/translation_catalog.h"
#include "writeback/translation_checks.h"

using unitnames::CheckedTranslation;
using unitnames::TooltipHotkey;
using unitnames::TranslationProblem;

namespace {

using Problems = std::vector<std::pair<std::string, std::string>>;  // each check that fails, and its message

// Returns the problems as pairs in the order they are reported, so that one comparison covers the
// checks, their messages and their order. The EXPECT_EQ inside is not fatal: the list still comes
// back when it fails.
Problems problemsOf(const CheckedTranslation& checked) {
    Problems problems;
    unitnames::forEachTranslationProblem(checked, [&](const TranslationProblem& problem) {
        problems.emplace_back(problem.check, problem.message);
    });
    // The yes-or-no function has to agree with the full listing, for each pair of texts that goes
    // through this helper.
    EXPECT_EQ(unitnames::hasTranslationProblem(checked), !problems.empty());
    return problems;
}

// Whole messages are compared, so a changed count or order of the codes in brackets fails as well
// as a changed rule. Colours count as a multiset, data references as a set: <AHbz,DataA1> twice in
// the text and once in the translation is no problem, a lost |cff00ff00 is one.
TEST(TranslationChecks, ListWhatWouldShowWrongInTheGame) {
    struct Case {
        const char* name;
        CheckedTranslation checked;
        Problems problems;
    };
    // The hotkey, its translation, and whether it is translated. The last value chooses the
    // message: with true it names the translation D, with false it says that the hotkey is not
    // translated and expects the letter itself.
    const TooltipHotkey villager{"V", "D", true};
    // The texts are followed by whether the text is itself a hotkey, and by the hotkey of the
    // tooltip's object; left out, these two ask for no check. Characters are counted, not bytes:
    // "Д" is one. In the last case the translation has 13: four up to the colon, the line feed,
    // and eight from "<" to ">". The message writes the line feed and the byte 1 as escapes, to
    // stay on one line.
    const std::vector<Case> cases = {
        {"every code kept, in other places", {"Train |cffffcc00V|rillager|n<AHbz,DataA1> gold: ", "|cffffcc00D|rorf|n<AHbz,DataA1> Gold: ", false, villager}, {}},
        {"codes in any case", {"|CFFFFCC00Gold|R|N", "|cffffcc00Gold|r|n"}, {}},
        {"colours as a multiset, in any order", {"|cffff0000a|r|cff00ff00b|r", "|cff00ff00b|r|cFFFF0000a|r"}, {}},
        {"a colour lost",
         {"|cffffcc00A|r |cff00ff00B|r", "|cffffcc00A|r B|r"},
         {{"colour codes", "the text has 2 colour codes (|cffffcc00, |cff00ff00), the translation 1 (|cffffcc00)"}}},
        {"a colour changed, as many as before",
         {"|cffffcc00A|r", "|cffff0000A|r"},
         {{"colour codes", "the text has 1 colour code (|cffffcc00), the translation 1 (|cffff0000)"}}},
        {"|r dropped: the colour runs on",
         {"|cffffcc00Gold|r: 5", "|cffffcc00Or: 5"},
         {{"colour codes", "the text has 1 |r, the translation 0"}}},
        {"a colour and |r added",
         {"Gold", "|cffffcc00Or|r"},
         {{"colour codes", "the text has 0 colour codes, the translation 1 (|cffffcc00); the text has 0 |r, the "
                           "translation 1"}}},
        {"|c without eight hexadecimal digits is no code", {"|cffffcc0x and |c", "and"}, {}},
        {"|n lost", {"One|nTwo", "Eins Zwei"}, {{"line breaks", "the text has 1 |n, the translation 0"}}},
        {"a line feed for a |n",
         {"One|nTwo", "Eins\nZwei"},
         {{"line breaks", "the text has 1 |n, the translation 0; the text has 0 line feeds, the translation 1"}}},
        {"a data reference translated",
         {"Deals <AHbz,DataA1> damage for <AHbz,Dur1> seconds.", "Fügt <AHbz,DatenA1> Schaden für <AHbz,Dur1> zu."},
         {{"data references", "the text has 2 data references (<AHbz,DataA1>, <AHbz,Dur1>), the translation 2 "
                              "(<AHbz,DatenA1>, <AHbz,Dur1>)"}}},
        {"data references as a set: one given twice, or once",
         {"<AHbz,DataA1> and <AHbz,DataA1>, <A07X:AOws,Dur5>", "<A07X:AOws,Dur5> <AHbz,DataA1>"}, {}},
        {"two codes joined, one more character, a reference dropped",
         {"<A07X:AOws,Dur5>, <AHbz,DataA1,%> and <AHad,DataA4,.>", "<A07X:AOws,Dur5>"},
         {{"data references", "the text has 3 data references (<A07X:AOws,Dur5>, <AHbz,DataA1,%>, <AHad,DataA4,.>), "
                              "the translation 1 (<A07X:AOws,Dur5>)"}}},
        {"what is no data reference: codes of three letters, no field, two more characters",
         {"a <3, <AHb,DataA1>, <AHbz,>, <AHbz,DataA1,%%>, <AHbz:x,Dur1>", "a"}, {}},
        {"a space lost at the end of a piece of a sentence",
         {"Gold: ", "Gold:"},
         {{"spaces at either end", "the text ends with a space, the translation does not"}}},
        {"spaces moved",
         {" Gold", "Gold "},
         {{"spaces at either end", "the text begins with a space, the translation does not; the translation ends "
                                   "with a space, the text does not"}}},
        {"a hotkey of one character, two bytes", {"V", "Д", true}, {}},
        {"a hotkey translated to a word",
         {"V", "Dorf", true},
         {{"hotkey", "a hotkey is one character, the translation 4 (Dorf)"}}},
        {"a word where the text is no hotkey", {"V", "Dorf"}, {}},
        {"the tooltip shows the hotkey's translation in colour, in any case", {"Train |cffffcc00V|rillager", "|cffffcc00d|rorfbewohner", false, villager}, {}},
        {"the tooltip shows another letter",
         {"Train |cffffcc00V|rillager", "Former un |cffffcc00V|rillageois", false, villager},
         {{"hotkey in its tooltip", "the text shows its hotkey V in colour (|cffffcc00V|r), the translation does not "
                                    "show the hotkey's translation D in colour"}}},
        {"a hotkey not translated",
         {"Train |cffffcc00v|rillager", "|cffffcc00D|rorfbewohner", false, TooltipHotkey{"V", "V", false}},
         {{"hotkey in its tooltip", "the text shows its hotkey V in colour (|cffffcc00v|r), the translation does not "
                                    "show it in colour (the hotkey is not translated)"}}},
        {"the text shows another letter, or more than the hotkey: nothing to keep",
         {"|cffffcc00T|rrain |cffffcc00Vi|rllager", "|cffffcc00A|rusbilden |cffffcc00Do|rrf", false, villager}, {}},
        {"a line that begins with \"}\", of a literal text's translation too",
         {"A\nB", "A\n}B"},
         {{"lines that end a block", "the translation has a line that begins with \"}\", which ends a block of "
                                     "trigger strings: no table can hold it"}}},
        {"every check, in the order of the table, codes shown on one line",
         {"|cffffcc00Gold|r: <AHbz,DataA1>|n", " Or:\n<AHbz,\x01>", true, villager},
         {{"colour codes", "the text has 1 colour code (|cffffcc00), the translation 0; the text has 1 |r, the "
                           "translation 0"},
          {"line breaks", "the text has 1 |n, the translation 0; the text has 0 line feeds, the translation 1"},
          {"data references", "the text has 1 data reference (<AHbz,DataA1>), the translation 0"},
          {"spaces at either end", "the translation begins with a space, the text does not"},
          {"hotkey", "a hotkey is one character, the translation 13 ( Or:\\n<AHbz,\\001>)"}}},
    };
    for (const Case& c : cases) {
        // Names the case on a failure, also on one inside problemsOf, whose line is the same for
        // every case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problemsOf(c.checked), c.problems);
    }
}

// Thousands of codes, unbalanced "<" and "|", codes cut short or split over
// lines: each text read in one pass, the codes counted right.
TEST(TranslationChecks, ReadTextsOfAnyBytes) {
    std::string codes;
    // Each turn adds 30 characters: a colour code (10), x, |r, a data reference (13), |n, and a
    // "<" and a "|" that open nothing. The next colour code follows that "|" directly, so skipping
    // "||" as a pair would lose it.
    for (int i = 0; i < 3000; ++i) codes += "|cffffcc00x|r<AHbz,DataA1>|n<|";
    // 19 is |r (2), the reference (13), |n (2) and "<|" (2), so the cut text ends in
    // "|cffffcc00x".
    const std::string cut = codes.substr(0, codes.size() - 19);  // the last |r and what follows
    // Both texts keep 3000 colour codes, so just |r and |n are named. The lost reference makes no
    // problem, as the same one still stands 2999 times and references are compared as a set.
    EXPECT_EQ(problemsOf({codes, cut}),
              (Problems{{"colour codes", "the text has 3000 |r, the translation 2999"},
                        {"line breaks", "the text has 3000 |n, the translation 2999"}}));
    // No code is complete here: the reference lacks its ">" and the |c its digits. Searching on to
    // the end from each "<" would take time that grows with the square of the length.
    EXPECT_EQ(problemsOf({std::string(100000, '<') + "AHbz,DataA1", std::string(100000, '|') + "c"}), Problems{});
    // Each line feed splits what would otherwise be a code: a colour, a reference and a |n. The
    // text therefore counts none of them, but three line feeds.
    EXPECT_EQ(problemsOf({"|cff\nffcc00 <AHbz,\nDataA1> |\nn", "|cffffcc00|r"}),
              (Problems{{"colour codes", "the text has 0 colour codes, the translation 1 (|cffffcc00); the text has 0 "
                                         "|r, the translation 1"},
                        {"line breaks", "the text has 3 line feeds, the translation 0"}}));
}

// A record of the walk: a literal text of `field` of `object`.
unitnames::NameRecord record(const unitnames::ObjectKind& kind, const char* member, const char* object,
                             const char* field, std::optional<std::int32_t> level, const char* text) {
    unitnames::NameRecord record{object, unitnames::ObjectTable::kCustom, member, 0, field, std::nullopt, {text}};
    // Keeps the address, not a copy, so the kind must outlive the record. The callers pass
    // elements of kObjectKinds.
    record.kind = &kind;
    record.level = level;
    return record;
}

// The check of a catalog of entries of three lines each, a blank between
// two, for the records the walk gives: its lines, and its notice.
std::pair<std::string, std::string> checked(const std::vector<unitnames::NameRecord>& records,
                                            const std::vector<std::array<const char*, 3>>& entries) {
    std::string catalogText;
    for (const auto& [context, source, translation] : entries) {
        catalogText += std::string("msgctxt \"") + context + "\"\nmsgid \"" + source + "\"\nmsgstr \"" + translation +
                       "\"\n\n";
    }
    const unitnames::TranslationCatalog catalog(catalogText, "c.po", "", std::uint64_t{1} << 30);
    std::ostringstream report;
    unitnames::ReportContext context;
    context.catalog = &catalog;
    // The writer gets the stream and, through the context, the catalog's address. Both are
    // declared before it and so are destroyed after it.
    const std::unique_ptr<unitnames::NameWriter> writer =
        unitnames::makeNameWriter(unitnames::ReportFormat::kCheck, report, context);
    // The records go in before finish(), since a tooltip may come ahead of its hotkey and a skin
    // member may still replace a hotkey given earlier.
    for (const unitnames::NameRecord& record : records) EXPECT_TRUE(writer->write(record));
    EXPECT_EQ(writer->finish(), std::nullopt);
    EXPECT_EQ(writer->listsProblems(), !report.str().empty());
    return {report.str(), writer->notices().at(0)};
}

// A tooltip is checked with its object's hotkey: that of its level, else
// that without a level or of level 0; of a member or its skin twin, the last
// the walk gives (the twin's, which the game reads last).
TEST(TranslationChecks, PairEachTooltipWithItsObjectsHotkey) {
    using unitnames::kObjectKinds;
    // The kinds are taken by their position in kObjectKinds, so a new order of that table has to
    // be followed here.
    const unitnames::ObjectKind& units = kObjectKinds[0];
    const unitnames::ObjectKind& abilities = kObjectKinds[4];
    // The order matters: hfoo's tooltip precedes its hotkey F, and the skin's O comes last and
    // wins. In A000AHfn, atp1 pairs with ahky and aret with arhk. Levels 1 and 2 of atp1 fall back
    // to level 0's N, while aret at level 2 takes its own R rather than level 0's N.
    const std::vector<unitnames::NameRecord> records = {
        record(units, "war3map.w3u", "hpea", "uhot", std::nullopt, "V"),
        record(units, "war3map.w3u", "hpea", "utip", std::nullopt, "Train |cffffcc00V|rillager"),
        record(units, "war3map.w3u", "hfoo", "utip", std::nullopt, "Train F|cffffcc00o|rotman"),
        record(units, "war3map.w3u", "hfoo", "uhot", std::nullopt, "F"),
        record(abilities, "war3map.w3a", "A000AHfn", "ahky", 0, "N"),
        record(abilities, "war3map.w3a", "A000AHfn", "atp1", 1, "Frost |cffffcc00N|rova"),
        record(abilities, "war3map.w3a", "A000AHfn", "atp1", 2, "Frost |cffffcc00N|rova II"),
        record(abilities, "war3map.w3a", "A000AHfn", "arhk", 0, "N"),
        record(abilities, "war3map.w3a", "A000AHfn", "arhk", 2, "R"),
        record(abilities, "war3map.w3a", "A000AHfn", "aret", 2, "Lea|cffffcc00r|rn Frost Nova"),
        record(units, "war3mapSkin.w3u", "hfoo", "uhot", std::nullopt, "O"),
        record(units, "war3mapSkin.w3u", "hkni", "uhot", std::nullopt, "K"),
        record(units, "war3mapSkin.w3u", "hkni", "utip", std::nullopt, "|cffffcc00K|rnight"),
    };
    // Each entry's msgstr on line 3, 7, 11, ...
    const auto [lines, notice] = checked(records, {
        {"hpea/uhot", "V", "Dorf"},                                       // its own problem only
        {"hpea/utip", "Train |cffffcc00V|rillager", "|cffffcc00D|rorf"},
        {"hfoo/utip", "Train F|cffffcc00o|rotman", "|cffffcc00F|rußsoldat"},  // the twin's O, not F
        {"A000AHfn/ahky", "N", "E"},
        {"A000AHfn/atp1:1", "Frost |cffffcc00N|rova", "Frost|cffffcc00e|rnova"},
        {"A000AHfn/atp1:2", "Frost |cffffcc00N|rova II", "|cffffcc00F|rrostnova II"},  // level 0's, translated
        {"A000AHfn/aret:2", "Lea|cffffcc00r|rn Frost Nova", "Frostnova |cffffcc00l|rernen"},  // level 2's R
        {"hkni/utip", "|cffffcc00K|rnight", "|cffffcc00R|ritter"},
    });
    // The end of three lines, for the hotkeys that have no entry in the catalog: hfoo's, hkni's
    // and the arhk of level 2. Their tooltips must go on showing the letter itself.
    const std::string notTranslated = ", the translation does not show it in colour (the hotkey is not translated)\n";
    EXPECT_EQ(lines, "c.po:3: hpea/uhot: a hotkey is one character, the translation 4 (Dorf)\n"
                     "c.po:11: hfoo/utip: the text shows its hotkey O in colour (|cffffcc00o|r)" + notTranslated +
                     "c.po:23: A000AHfn/atp1:2: the text shows its hotkey N in colour (|cffffcc00N|r), the translation "
                     "does not show the hotkey's translation E in colour\n"
                     "c.po:27: A000AHfn/aret:2: the text shows its hotkey R in colour (|cffffcc00r|r)" + notTranslated +
                     "c.po:31: hkni/utip: the text shows its hotkey K in colour (|cffffcc00K|r)" + notTranslated);
    // The five problems fall on five different entries, so the two counts agree. That no entry is
    // unmatched also fixes the form of the contexts: level 2 is written as ":2", while ahky at
    // level 0 has no suffix.
    EXPECT_EQ(notice, "c.po: 8 entries checked, 5 problems, 5 entries with a problem; not checked: 0 fuzzy entries, "
                      "0 entries that match no name of the map");
}

}  // namespace
