// Translation catalogs read back: what gettext's own tools write (msgcat's
// wrapping, msgmerge's fuzzy entries and previous strings, msgattrib's
// obsolete entries; tests/fixtures/catalogs, see its README), what PO allows
// besides, and each kind of fault with the line it stands on.
#include "catalog/translation_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/catalog_key.h"
#include "common/run_error.h"

using namespace std::string_literals;
using unitnames::TranslationCatalog;

namespace {

// Binary mode keeps the bytes as stored, CR LF included, where a text stream on Windows would turn
// them into plain line feeds. The stream is not checked: a name that cannot be opened gives an
// empty string, which reads as a catalog without entries, so it shows up as an entry list that
// differs from the expected one.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(UNITNAMES_FIXTURES) / "catalogs" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An entry as the tests write it: "<context>|<source>|<translation>", with
// " fuzzy", " plural" or " no-context" after it where it is so.
std::vector<std::string> entriesOf(const TranslationCatalog& catalog) {
    // The list follows the catalog's own index order, so comparing it pins the order of the
    // entries as well as their number and content.
    std::vector<std::string> entries;
    for (std::size_t index = 0; index < catalog.size(); ++index) {
        const TranslationCatalog::Entry entry = catalog.entry(index);
        std::string text = std::string(entry.context) + "|" + std::string(entry.source) + "|" +
                           std::string(entry.translation);
        // The marks are appended in a fixed order, so an expected string with several must keep
        // it, as in "|x| plural no-context". An absent context and an empty one both print nothing
        // before the first bar; only the last mark tells them apart.
        if (entry.fuzzy) text += " fuzzy";
        if (entry.plural) text += " plural";
        if (!entry.hasContext) text += " no-context";
        entries.push_back(text);
    }
    return entries;
}

// At 93 characters this is longer than the width of about 80 columns at which gettext's tools
// wrap. Both long texts must match the fixtures byte for byte, so a change here needs the same
// change there.
const std::string kLong = "Footman Captain of the Watch, sworn to guard the northern gate of the city against every raid";
const std::string kLongTranslation =
    "Fußsoldat-Hauptmann der Wache, geschworen, das Nordtor der Stadt gegen jeden Überfall zu bewachen";

// The fixtures are catalogs of an earlier version of the tool, which wrote
// the line ends of a table whose lines end in CR LF into them (a CR at the
// end of a string, "\r\n" between lines): read as the map shows the texts.
TEST(TranslationCatalog, ReadsWhatGettextsToolsWrite) {
    // The entry gone/unam is an ordinary one here. In the merged catalogs it is obsolete, and
    // obsolete entries are not among those read, so the lists below leave it out.
    const std::vector<std::string> translated = {
        "hfoo/upro|Sir Aldric|Herr Aldric",
        "hfoo/unam|" + kLong + "|" + kLongTranslation,
        "hpea/unam|Villager\nof the fields|Dorfbewohner\nder Felder",
        "gone/unam|Removed|Entfernt",
    };
    // A changed source keeps its old translation and becomes fuzzy: Aldric became Aldrik, and the
    // long text gained " and siege". The villager's text did not change, so its entry has no mark.
    // The previous strings that msgmerge records must not replace the new msgid.
    const std::vector<std::string> merged = {
        "hfoo/upro|Sir Aldrik|Herr Aldric fuzzy",
        "hfoo/unam|" + kLong + " and siege|" + kLongTranslation + " fuzzy",
        "hpea/unam|Villager\nof the fields|Dorfbewohner\nder Felder",
    };
    // With the fuzzy translations gone, the two changed entries stay in the catalog with an empty
    // translation and without the fuzzy mark; only the third is the same as in the merged list.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"translated.po", translated},
        {"msgcat.po", translated},   // long strings wrapped over several lines
        {"msgmerge.po", merged},     // fuzzy entries, previous strings, an obsolete entry
        // the fuzzy translations taken out
        {"msgattrib.po", {"hfoo/upro|Sir Aldrik|", "hfoo/unam|" + kLong + " and siege|", merged[2]}},
    };
    for (const auto& [name, entries] : cases) {
        SCOPED_TRACE(name);
        // The limit of 2^30 bytes is far above what these small files need, so memory cannot
        // decide the outcome. The language deDE has to agree with the language a fixture's header
        // names, if it names one.
        const TranslationCatalog catalog(readFixture(name), name, "deDE", std::uint64_t{1} << 30);
        EXPECT_EQ(entriesOf(catalog), entries);
    }
}

TEST(TranslationCatalog, ReadsWhatPoAllows) {
    struct Case {
        const char* name;
        std::string text;
        // Written in the form of entriesOf. The header, an empty msgid without a context, is not
        // an entry, so a text that holds nothing else expects an empty list.
        std::vector<std::string> entries;
    };
    // Two cases need working out. In the escapes, an octal one takes at most three digits and a
    // hexadecimal one takes all that follow: \101 is A, \x42 is B, \x043 is C, \7 is the bell, and
    // \0101 is \010, a backspace, followed by the character 1. In the CR case the strings are
    // joined first: "A\r\r\n" and "B\r" give "A\nB", while the CRs before C and D stay, as neither
    // a line feed nor the end of the text follows them.
    const std::vector<Case> cases = {
        {"CR LF line ends and a byte-order mark",
         "\xEF\xBB\xBFmsgid \"\"\r\nmsgstr \"Content-Type: text/plain; charset=utf-8\\n\"\r\n\r\n"
         "msgctxt \"a/unam\"\r\nmsgid \"A\"\r\nmsgstr \"\"\r\n\"B\"\r\n",
         {"a/unam|A|B"}},
        {"every escape of C",
         "msgctxt \"e/unam\"\nmsgid \"\\a\\b\\f\\v\\?\\'\\\"\\\\\\n\\t\\rx\"\nmsgstr \"\\101\\x42\\x043\\7\\0101\"\n",
         {"e/unam|\a\b\f\v?'\"\\\n\t\rx|ABC\a\b1"}},
        {"CRs before a line feed and at the end, as earlier versions wrote a table's line ends: dropped; others kept",
         "msgctxt \"r/unam\"\nmsgid \"\"\n\"A\\r\\r\\n\"\n\"B\\r\"\nmsgstr \"\"\n\"\\rC\\rD\\r\\n\"\n\"E\\r\\r\"\n",
         {"r/unam|A\nB|\rC\rD\nE"}},
        {"comments of every kind, flags among others, blanks around keywords",
         "# translator\n#. extracted\n#: war3map.w3u\n#, c-format, fuzzy\n#| msgid \"old\"\n"
         "  msgctxt   \"f/unam\"  \n\tmsgid \"F\"\nmsgstr \"G\"\n\n#~ msgid \"gone\"\n#~ msgstr \"weg\"\n"
         "msgctxt \"h/unam\"\nmsgid \"H\"\nmsgstr \"I\"\n#, fuzzy\n#~ msgid \"old\"\n#~ msgstr \"alt\"\n\n"
         "msgctxt \"j/unam\"\nmsgid \"J\"\nmsgstr \"K\"\n",
         {"f/unam|F|G fuzzy", "h/unam|H|I", "j/unam|J|K"}},
        {"plural entries: their first translation that says something",
         "msgctxt \"p/unam\"\nmsgid \"one\"\nmsgid_plural \"many\"\nmsgstr[0] \"\"\nmsgstr[1] \"viele\"\n"
         "msgid \"x\"\nmsgid_plural \"xs\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n",
         {"p/unam|one|viele plural", "|x| plural no-context"}},
        {"entries without a context, untranslated, and the same source in two contexts",
         "msgid \"free\"\nmsgstr \"frei\"\nmsgctxt \"a/unam\"\nmsgid \"free\"\nmsgstr \"\"\nmsgctxt \"\"\nmsgid \"free\"\n"
         "msgstr \"leer\"\n",
         {"|free|frei no-context", "a/unam|free|", "|free|leer"}},
        {"strings on the line after their keyword, and two strings on a line",
         "msgctxt\n\"k/unam\"\nmsgid\n  \"K\" \"L\"\nmsgstr \"M\"\"N\"\n\"O\"\n", {"k/unam|KL|MNO"}},
        {"a header in the language alone, and no charset", "msgid \"\"\nmsgstr \"Language: de\\n\"\n", {}},
        {"a header whose Language has a codeset and a modifier",
         "msgid \"\"\nmsgstr \"Language: de-de.UTF-8@euro\\n\"\n", {}},
        {"nothing at all", "", {}},
        {"two entries of version 1.2 that only the CRs of a table's line ends tell apart: one, the first that "
         "translates",
         "msgctxt \"m/unam\"\nmsgid \"Footman\"\nmsgstr \"\"\n"
         "msgctxt \"m/unam\"\nmsgid \"Footman\\r\"\nmsgstr \"Soldat\\r\"\n"
         "msgctxt \"m/unam\"\nmsgid \"Footman\\r\\r\"\nmsgstr \"Krieger\"\n",
         {"m/unam|Footman|Soldat"}},
        {"a sequence of several bytes over strings, some of them empty",
         "msgctxt \"u/unam\"\nmsgid \"\\303\" \"\" \"\\237\"\nmsgstr \"\"\n\"\\342\"\n\"\"\n\"\\202\\254\"\n", {"u/unam|\xC3\x9F|\xE2\x82\xAC"}},
        {"a hundred thousand strings on one line", "msgctxt \"l/unam\"\nmsgid \"L\"\nmsgstr \"X\"" + [] {
             // Adds 300,000 bytes to the line but nothing to the text, so the translation stays X.
             // A parser that called itself once per string could run out of stack here.
             std::string strings;
             for (int i = 0; i < 100000; ++i) strings += " \"\"";
             return strings;
         }() + "\n",
         {"l/unam|L|X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TranslationCatalog catalog(c.text, "c.po", "deDE", std::uint64_t{1} << 30);
        EXPECT_EQ(entriesOf(catalog), c.entries);
    }
}

TEST(TranslationCatalog, RefusesWhatItCannotReadNamingTheLine) {
    struct Case {
        // A std::string and not a C string because one case holds a raw zero byte: its literal
        // carries the s suffix, without which the text would end at that byte.
        std::string text;
        std::string message;  // after "c.po:"
    };
    const std::string header = "msgid \"\"\nmsgstr \"\"\n";
    const std::vector<Case> cases = {
        {"msgstr \"x\"\n", "1: msgstr out of place: it follows an msgid"},
        {"msgctxt \"a\"\nmsgctxt \"b\"\nmsgid \"c\"\nmsgstr \"d\"\n", "2: msgctxt after the entry's msgid or a second msgctxt"},
        {"msgid \"a\"\nmsgctxt \"b\"\nmsgstr \"d\"\n", "2: msgctxt after the entry's msgid or a second msgctxt"},
        {"msgid \"a\"\nmsgid \"b\"\nmsgstr \"d\"\n", "2: a second msgid before the entry's msgstr"},
        {"msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n", "3: msgstr out of place: it follows an msgid"},
        {"msgid \"a\"\nmsgstr[0] \"b\"\n", "2: msgstr[0] out of place: it follows an msgid_plural"},
        {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr \"c\"\n",
         "3: msgstr in a plural entry, which has msgstr[0], msgstr[1] and so on"},
        {"msgid \"a\"\n", "1: the entry has no msgstr"},
        {"msgctxt \"a\"\n# note\nmsgid \"b\"\nmsgstr \"c\"\n", "2: a comment inside an entry, before its msgstr"},
        {"\"a\"\nmsgid \"b\"\nmsgstr \"c\"\n", "1: a string outside an entry"},
        {"msgid \"a\"\nmsgstr\n", "2: a keyword without its string"},
        {"msgid \"abc\nmsgstr \"\"\n", "1: a string without its closing quote"},
        {"msgid \"abc\\\"\nmsgstr \"\"\n", "1: a string without its closing quote"},
        {"msgid \"a\\qb\"\nmsgstr \"\"\n", "1: an unknown escape: \\q"},
        {"msgid \"a\\x\"\nmsgstr \"\"\n", "1: \\x without hexadecimal digits"},
        {"msgid \"a\\0\"\nmsgstr \"\"\n", "1: a string that holds a zero byte (\\0)"},
        {"msgid \"a\" x\nmsgstr \"\"\n", "1: text after a string: \"x\""},
        {"msgid \"a\" \"b\" \x01\xFF\nmsgstr \"\"\n", "1: text after a string: \"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"msgid \"a\0b\"\nmsgstr \"\"\n"s, "1: a string that holds a zero byte"},
        {"msgid\nmsgstr \"\"\n", "1: a keyword without its string"},
        {"msgid \"a\"\nmsgstr \"b\"\nhello \"c\"\n", "3: text outside a string, where a keyword or a comment should begin: \"hello\""},
        // The line where the first invalid sequence begins.
        {"msgid \"a\"\nmsgstr \"\"\n\"\\377\"\n", "3: a string that is not UTF-8"},
        {"msgid \"a\"\nmsgstr \"\"\n\"\\303\\237\"\n\"ok\"\n\"\\303\"\n\"\\237\"\n\"\\237\"\n", "7: a string that is not UTF-8"},
        {"msgid \"\xC3\"\nmsgstr \"\"\n", "1: a string that is not UTF-8"},
        // A sequence begun in one string and not finished by the next: the
        // line where it began.
        {"msgid \"a\"\nmsgstr \"\"\n\"ok\\342\"\n\"\"\n\"x\"\n", "3: a string that is not UTF-8"},
        {"msgid \"a\"\nmsgstr \"\\342\\202\"\nmsgctxt \"b\"\n", "2: a string that is not UTF-8"},
        // Entries told apart by what they say, not by a table's line ends.
        {"msgid \"a\\rb\"\nmsgstr \"\"\nmsgid \"a\\rb\"\nmsgstr \"c\"\n",
         "3: a second entry of the same msgctxt and msgid as the entry on line 1"},
        {"msgctxt \"a\"\nmsgid \"b\"\nmsgstr \"c\"\n\nmsgctxt \"a\"\nmsgid \"b\"\nmsgstr \"d\"\n",
         "5: a second entry of the same msgctxt and msgid as the entry on line 1"},
        {"msgid \"b\"\nmsgstr \"c\"\nmsgid \"b\"\nmsgstr \"d\"\n",
         "3: a second entry of the same msgctxt and msgid as the entry on line 1"},
        {header + "msgid \"\"\nmsgstr \"\"\n", "3: a second header (an entry of msgid \"\" without msgctxt)"},
        {"msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
         "2: the catalog's charset is ISO-8859-1, and the tool reads UTF-8: convert it with msgconv --to-code=UTF-8"},
        {"msgid \"\"\nmsgstr \"Language: fr_FR\\n\"\n", "2: the catalog is in fr_FR, not in deDE, the language asked for"},
        {"msgid \"\"\nmsgstr \"Language: de_AT\\n\"\n", "2: the catalog is in de_AT, not in deDE, the language asked for"},
    };
    for (const Case& c : cases) {
        // These cases have no name, so a failure is told by the catalog text itself.
        SCOPED_TRACE(c.text);
        try {
            const TranslationCatalog catalog(c.text, "c.po", "deDE", std::uint64_t{1} << 30);
            // Reached only if the constructor did not throw. It records a failure without leaving
            // the test, so the remaining cases still run.
            ADD_FAILURE() << "read without a fault";
        } catch (const unitnames::RunError& error) {
            // The whole list is compared, so exactly one message is expected even where a text has
            // more to object to: the case that breaks off inside a UTF-8 sequence also ends in an
            // unfinished entry, and only the first fault is reported.
            EXPECT_EQ(error.messages(), std::vector<std::string>{"c.po:" + c.message});
        }
    }
    // Without a language asked for, any language is read.
    EXPECT_NO_THROW(TranslationCatalog("msgid \"\"\nmsgstr \"Language: fr_FR\\n\"\n", "c.po", "", 1 << 20));
}

// A catalog is found by the context and source text a catalog of the map
// gives a name, as shown: a text that is not UTF-8 by its U+FFFD.
TEST(TranslationCatalog, FindsTheEntryOfAName) {
    // "Footman" stands here twice, under hfoo/unam and without a context, so the lookups below can
    // show whether the context counts. No header is needed for a catalog to be read.
    const TranslationCatalog catalog(
        "msgctxt \"hfoo/unam\"\nmsgid \"Footman\"\nmsgstr \"Fußsoldat\"\n"
        "msgctxt \"hfoo/upro/2:3\"\nmsgid \"A\\r\\nB\"\nmsgstr \"C\"\n"
        "msgctxt \"h\xEF\xBF\xBD/unam\"\nmsgid \"\xEF\xBF\xBD!\"\nmsgstr \"D\"\n"
        "msgid \"Footman\"\nmsgstr \"ohne\"\n"
        "msgctxt \"war3map.w3i\"\nmsgid \"Castle\"\nmsgstr \"Burg\"\n",
        "c.po", "", 1 << 20);
    // "none" is not a translation in this catalog, so it can only mean that find returned no
    // index.
    const auto found = [&](unitnames::CatalogKey key) -> std::string {
        const std::optional<std::size_t> index = catalog.find(key);
        return index ? std::string(catalog.entry(*index).translation) : "none";
    };
    // With both numbers zero the context is just "hfoo/unam", without a number part.
    EXPECT_EQ(found({"hfoo", "unam", 0, 0, {"Footman"}}), "Fußsoldat");
    // The source must match exactly; a trailing blank is enough to miss, unlike a trailing CR.
    EXPECT_EQ(found({"hfoo", "unam", 0, 0, {"Footman "}}), "none");
    // The entry without a context does not stand in for a context that is missing, or this would
    // give "ohne".
    EXPECT_EQ(found({"hpea", "unam", 0, 0, {"Footman"}}), "none");
    // The numbers 2 and 3 form the end of the context "hfoo/upro/2:3". The msgid was written as
    // "A\r\nB" but lost its CR on reading, so the key's "A\nB" meets it.
    EXPECT_EQ(found({"hfoo", "upro", 2, 3, {"A\nB", true}}), "C");
    // Same text and same first number, but the second number is part of the context too.
    EXPECT_EQ(found({"hfoo", "upro", 2, 0, {"A\nB", true}}), "none");
    // As the map shows it: lines of a table whose lines end in CR LF.
    EXPECT_EQ(found({"hfoo", "upro", 2, 3, {"A\r\nB\r", true, true}}), "C");
    // A text of the map's own, by its member.
    EXPECT_EQ(found({"war3map.w3i", "", 0, 0, {"Castle\r", false, true}}), "Burg");
    // Invalid bytes are replaced one by one before the comparison: \xFF in the id becomes U+FFFD,
    // and so does \xC3, which "!" cannot continue, while the "!" itself is kept.
    EXPECT_EQ(found({"h\xFF", "unam", 0, 0, {"\xC3!"}, false, false}), "D");
}

TEST(TranslationCatalog, RefusesToTakeMoreThanItsMemory) {
    std::string text;
    // Each entry takes about 42 bytes and has its own context, so none counts as a repetition.
    // With texts this short, what the catalog keeps per entry outweighs the text itself.
    for (int i = 0; i < 10000; ++i) text += "msgctxt \"o" + std::to_string(i) + "/unam\"\nmsgid \"x\"\nmsgstr \"y\"\n";
    try {
        // The limits are multiples of the text's size, about 84 bytes per entry here and about 335
        // in the check at the end. Reading must cost more than the first and no more than the
        // second, so a change to what is stored or counted per entry can move the result across
        // either bound.
        const TranslationCatalog catalog(text, "c.po", "", 2 * text.size());
        ADD_FAILURE() << "read within its memory";
    } catch (const unitnames::RunError& error) {
        // This fault belongs to the catalog as a whole, so no line number follows the name. The
        // byte count is the limit passed in, while the 480 MiB is fixed wording that does not
        // depend on it.
        EXPECT_EQ(error.messages(), std::vector<std::string>{"c.po: too large: reading it takes more than the " +
                                                             std::to_string(2 * text.size()) +
                                                             " bytes of memory that the map leaves of the limit of "
                                                             "480 MiB for a map's memory"});
    }
    EXPECT_NO_THROW(TranslationCatalog(text, "c.po", "", 8 * text.size()));
}

}  // namespace
