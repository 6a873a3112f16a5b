/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, which ends at
 * the map's path, at a request for help or the version, or at the first mistake, thrown as a
 * UsageError. During the pass, option values go into the run options, and the options as typed are
 * kept beside them for messages. What depends on several options waits until the map is reached:
 * the field list is then matched against the chosen kinds, and combinations that make no sense are
 * refused. Options may therefore stand in any order before the map. The usage and help texts that
 * the program prints are defined here too.
 */
#include "app/command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "common/locale_code.h"

namespace unitnames {

// The extern declaration in the included header gives this constant external linkage; a const at
// namespace scope would otherwise be local to this file, and main.cpp could not link to it. It
// ends in a line feed, since it is appended to error messages as it stands.
const char* const kUsage =
    "usage: unitnames [-o FILE] [-f text|json|csv|po] [-l CODE|all] [-k KINDS] [-F FIELDS | -a] [--] MAP\n"
    "       unitnames -f wts -c CATALOG [-o FILE] [-l CODE] [-k KINDS] [-F FIELDS | -a] [--] MAP\n"
    "       unitnames -f map -c CATALOG -o MAP [-l CODE] [-k KINDS] [-F FIELDS | -a] [--] MAP\n"
    "       unitnames -f check -c CATALOG [-o FILE] [-l CODE] [-k KINDS] [-F FIELDS | -a] [--] MAP\n"
    "       unitnames -h | --help | --version\n";

// Printed after kUsage and an empty line. The kinds and field codes below are written out by hand,
// whereas the messages of textFieldsOf are built from the table of kinds, so a change to that
// table has to be repeated here.
const char* const kHelp =
    "Lists the texts that a map shows: the names of its units, and with -k and\n"
    "-F those of its other objects, their tooltips, descriptions and hotkeys,\n"
    "and the map's own texts; every text field that the map's object data sets\n"
    "as text, with TRIGSTR_ references resolved through its trigger strings\n"
    "(war3map.wts). One line per text, each ending in CR LF, or a record per\n"
    "text in JSON Lines or CSV, or a translation catalog; or, with -f wts, the\n"
    "map's trigger strings with a translated catalog written into them, or with\n"
    "-f map the map itself, translated; or with -f check what in a translated\n"
    "catalog would show wrong in the game.\n"
    "\n"
    "MAP is a map archive (.w3x, .w3m) or a folder that holds the map's members\n"
    "as files side by side (war3map.w3u, war3map.wts, war3mapSkin.w3u, ...), as\n"
    "map projects keep them; their names are matched without regard to letter\n"
    "case.\n"
    "\n"
    "  -o, --output FILE  write the report to FILE instead of out.txt in the\n"
    "                     working directory; - writes it to standard output\n"
    "  -f, --format FORMAT\n"
    "                     text (the default), json (JSON Lines: one object per\n"
    "                     text, with where it comes from), csv (RFC 4180,\n"
    "                     with a header row), po (a gettext catalog for\n"
    "                     translation tools: an entry per text to translate,\n"
    "                     with the translation of the language of -l) or wts\n"
    "                     (a trigger-string table: the map's own, or that of\n"
    "                     the language of -l, with the translations of -c\n"
    "                     written into it) or map (the map itself, with the\n"
    "                     translations of -c written into its table of the\n"
    "                     language of -l, or into its default one; literal\n"
    "                     texts translated become references; -o names the\n"
    "                     map written: for an archive, a new one or the map\n"
    "                     itself; for a folder, the folder itself) or check\n"
    "                     (the translations of -c checked against the game's\n"
    "                     codes in their texts: colour codes, |n and line\n"
    "                     feeds, data references such as <AHbz,DataA1>, spaces\n"
    "                     at either end, hotkeys of one key, shown in their\n"
    "                     tooltips; a line per problem, CATALOG:LINE: CONTEXT:\n"
    "                     what is wrong; exit status 3 when it finds any)\n"
    "  -l, --locale CODE  the texts in the language CODE (deDE, de_DE or de-DE,\n"
    "                     any case), from its own trigger strings\n"
    "                     (_Locales/deDE.w3mod/war3map.wts, or war3map.wts\n"
    "                     stored under the language's locale ID); a text it\n"
    "                     does not translate keeps its default text. all: each\n"
    "                     text in the default texts, then in every language the\n"
    "                     map carries (json and csv only)\n"
    "  -k, --kinds KINDS  these kinds, separated by commas (the default: units),\n"
    "                     each read from its member, then from its skin twin\n"
    "                     (war3mapSkin.w3u, ...), in this order:\n"
    "                       units          war3map.w3u\n"
    "                       items          war3map.w3t\n"
    "                       destructables  war3map.w3b\n"
    "                       doodads        war3map.w3d\n"
    "                       abilities      war3map.w3a\n"
    "                       buffs          war3map.w3h\n"
    "                       upgrades       war3map.w3q\n"
    "                     all: these seven; map: the map's own texts, the\n"
    "                     blocks of war3map.wts that no object data uses (its\n"
    "                     name, description, trigger and script texts), each\n"
    "                     with the first of war3map.w3i, war3map.wtg,\n"
    "                     war3map.wct, war3map.j, scripts\\war3map.j and\n"
    "                     war3map.lua that uses it, after the objects' texts,\n"
    "                     then the texts that the scripts pass as literals to\n"
    "                     the game's display functions (DisplayTextToForce,\n"
    "                     QuestSetDescription, ...), each with its function\n"
    "                     and line\n"
    "  -F, --fields FIELDS\n"
    "                     these text fields of the kinds asked, separated by\n"
    "                     commas: names (the default), all, or field codes:\n"
    "                       units      unam Name, upro Proper names,\n"
    "                                  unsf Editor suffix, utip Tooltip,\n"
    "                                  utub Extended tooltip, ides Description,\n"
    "                                  uhot Hotkey, utpr Revive tooltip,\n"
    "                                  uawt Awaken tooltip, ucun Caster upgrade\n"
    "                                  names, ucut Caster upgrade tooltips\n"
    "                       items      unam, unsf, utip, utub, ides, uhot (as\n"
    "                                  units)\n"
    "                       destructables  bnam Name, bsuf Editor suffix\n"
    "                       doodads    dnam Name\n"
    "                       abilities  anam Name, ansf Editor suffix,\n"
    "                                  atp1 Tooltip, aub1 Extended tooltip,\n"
    "                                  aret Learn tooltip, arut Learn extended\n"
    "                                  tooltip, aut1 Turn-off tooltip,\n"
    "                                  auu1 Turn-off extended tooltip,\n"
    "                                  ahky Hotkey, arhk Learn hotkey,\n"
    "                                  auhk Turn-off hotkey\n"
    "                       buffs      fnam Name, fnsf Editor suffix,\n"
    "                                  ftip Tooltip, fube Extended tooltip\n"
    "                       upgrades   gnam Name, gnsf Editor suffix,\n"
    "                                  gtp1 Tooltip, gub1 Extended tooltip,\n"
    "                                  ghk1 Hotkey\n"
    "  -a, --all          every text the map shows: -k all,map -F all\n"
    "  -c, --catalog CATALOG\n"
    "                     with -f wts, -f map or -f check: the gettext catalog\n"
    "                     (.po) whose translations the table or the map takes,\n"
    "                     or that is checked, one per text as -f po writes it;\n"
    "                     - reads standard input\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "  --                 end of the options (for a map whose name begins with -)\n"
    "\n"
    "Texts of trigger strings are given as the map shows them in json, csv, po\n"
    "and wts: a block's lines without the CR of their CR LF line ends, joined\n"
    "by a line feed; the text report keeps the table's bytes.\n"
    "\n"
    "The report, and a map written, is replaced whole or not at all: a run that\n"
    "fails leaves an earlier one as it was. Exit status: 0 the report is\n"
    "complete, 1 it is not (a message says why), 2 the command line is wrong,\n"
    "3 -f check found problems (the report lists them).\n"
    "The reference has it all: man unitnames (unitnames.1.html on Windows).\n";

namespace {

// Options are compared as UTF-8, whatever the platform's own form of the
// arguments; paths keep that form.
std::string asText(const std::filesystem::path& argument) {
    // u8string() gives char8_t units, which do not convert to std::string by themselves, hence the
    // copy. On Windows the conversion from UTF-16 can throw; runCommandLine turns that into a
    // usage error.
    const std::u8string text = argument.u8string();
    return std::string(text.begin(), text.end());
}

// Needed where a path is glued to its option, as in -oFILE, and so has already become UTF-8. Going
// through char8_t makes the path read the bytes as UTF-8; from plain char, Windows would take them
// in its narrow code page.
std::filesystem::path fromText(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// These texts serve an option that is the last argument, with no value after it. Those for
// formats, locales and kinds also serve a value that is empty, as in "--format=".
constexpr const char* kNeedsFormat = "needs a format (text, json, csv, po, wts, map or check)";
constexpr const char* kNeedsLocale = "needs a language code (such as deDE) or all";
constexpr const char* kNeedsKinds =
    "needs kinds of object, separated by commas: units, items, destructables, doodads, abilities, buffs, "
    "upgrades, all, or map (the map's own texts)";
constexpr const char* kNeedsFields = "needs text fields, separated by commas: names, all, or field codes (utip, ...)";
// Ends the messages about an empty or unknown kind, where a list was given but one item of it is
// wrong.
constexpr const char* kTheKinds =
    "the kinds are units, items, destructables, doodads, abilities, buffs, upgrades, all and map";

// Calls `each(item)` for each item of a list separated by commas, an empty
// one included.
template <typename Each>
void forEachListItem(std::string_view list, Each each) {
    // The step that drops the item and its comma runs after the call, while `comma` still holds
    // the position found. "a,,b" gives "a", an empty item and "b".
    for (std::size_t comma; (comma = list.find(',')) != std::string_view::npos; list.remove_prefix(comma + 1)) {
        each(list.substr(0, comma));
    }
    // What is left after the last comma: the whole list if it has none, and an empty item if it
    // ends in one, so "units," is refused by the callers rather than read as "units".
    each(list);
}

// The text fields of the kinds asked, each code once, in the order of the
// table of kinds, for messages.
std::string textFieldsOf(const ObjectKindSet& kinds) {
    // A vector searched for each code, not a set, because a set would sort the codes and lose the
    // table's order. With units and items asked, unam is listed once, at its first place.
    std::vector<std::string_view> codes;
    for (const ObjectKind* kind : kinds.kinds()) {
        for (const TextField& field : kind->fields) {
            if (std::find(codes.begin(), codes.end(), field.code) == codes.end()) codes.push_back(field.code);
        }
    }
    // Kinds without text fields would otherwise give a sentence with an empty list. "names" and
    // "all" stay valid words even then.
    if (codes.empty()) return "the kinds asked have no text fields; the fields are names and all";
    std::string text = "the text fields of the kinds asked are ";
    for (const std::string_view code : codes) text.append(code).append(", ");
    return text + "names and all";
}

// The fields of -F, read once the kinds are known: names, all, or field
// codes, separated by commas, each a text field of a kind asked.
FieldChoice readFields(const std::string& option, std::string_view list, const ObjectKindSet& kinds) {
    // Reached for "--fields=" or an empty separate value. The message can list the valid codes
    // only because the kinds are settled by now.
    if (list.empty()) throw UsageError(option, "needs text fields, separated by commas; " + textFieldsOf(kinds));
    FieldChoice fields;
    forEachListItem(list, [&](std::string_view code) {
        if (code.empty()) throw UsageError(option, "an empty field; " + textFieldsOf(kinds));
        // The two words set flags and leave the code list alone, so they combine with codes:
        // "names,utip" sets `names` and adds one code. They are compared before the table is
        // searched.
        if (equalIgnoringAsciiCase(code, "names")) {
            fields.names = true;
        } else if (equalIgnoringAsciiCase(code, "all")) {
            fields.all = true;
        } else {
            // A code as the table writes it, whatever case it is given in.
            const TextField* known = nullptr;
            for (const ObjectKind* kind : kinds.kinds()) {
                for (const TextField& field : kind->fields) {
                    // The first match is kept and later ones are passed over; a code shared by two
                    // kinds, such as unam, is thus found once.
                    if (known == nullptr && equalIgnoringAsciiCase(field.code, code)) known = &field;
                }
            }
            if (known == nullptr) {
                throw UsageError(option, "\"" + std::string(code) + "\" is no text field of the kinds asked; " +
                                             textFieldsOf(kinds));
            }
            // Stores the table's spelling, not the user's: "UTIP" becomes "utip". A code given
            // twice is added twice.
            fields.codes.emplace_back(known->code);
        }
    });
    return fields;
}

// The options as given, for messages.
struct GivenOptions {
    // Each string holds an option as typed, with its value, such as "-l deDE" or "--locale=deDE",
    // and is empty if the option was not given. A repeated option overwrites both its string here
    // and its value in the run options, so messages name the one in force.
    std::string locale;
    std::string format;
    std::string catalog;
    std::string output;  // empty where -o was not given
};

// Where -f map writes: the map itself, or for an archive another file.
void checkMapWritten(const std::filesystem::path& mapPath, const RunOptions& run, const GivenOptions& given) {
    // Tests the option as typed and not reportPath, which has a default name for reports. Without
    // this, a run that forgot -o would go on with a name the user never chose for a map.
    if (given.output.empty()) {
        throw UsageError(given.format, "needs the map to write (-o MAP): the map itself, or for an archive a new one");
    }
    if (run.reportPath == "-") {
        throw UsageError(given.output, "-f map writes a map, not standard output: name the map to write");
    }
    // Receives the errors of both calls below, which then return false instead of throwing. So a
    // map that cannot be examined is not taken for a folder here, while a folder paired with an -o
    // path that does not exist is refused as a different place. equivalent() compares the files
    // themselves, so "maps/a" and "./maps/a" count as the same folder.
    std::error_code unknown;
    if (std::filesystem::is_directory(mapPath, unknown) && !std::filesystem::equivalent(mapPath, run.reportPath, unknown)) {
        throw UsageError(given.output, "a map folder is translated in place: with -f map, -o names the folder itself");
    }
}

// Options that cannot go together, once all are read.
void checkTogether(const std::filesystem::path& mapPath, const RunOptions& run, const GivenOptions& given) {
    // The formats that consume a catalog. For these -c is required, and for the others it is
    // refused further down, so a catalog is not silently ignored.
    const bool takesCatalog = run.format == ReportFormat::kWts || run.format == ReportFormat::kMap ||
                              run.format == ReportFormat::kCheck;
    // The checks run in order and the first that fails is the one reported: "-f wts -l all"
    // without -c complains about the catalog, not the language.
    if (run.format == ReportFormat::kWts && run.catalogPath.empty()) {
        throw UsageError(given.format, "needs a catalog (-c FILE) whose translations the table takes");
    }
    if (run.format == ReportFormat::kMap && run.catalogPath.empty()) {
        throw UsageError(given.format, "needs a catalog (-c FILE) whose translations the map takes");
    }
    if (run.format == ReportFormat::kCheck && run.catalogPath.empty()) {
        throw UsageError(given.format, "needs a catalog (-c FILE) whose translations it checks");
    }
    if (!takesCatalog && !run.catalogPath.empty()) {
        throw UsageError(given.catalog, "goes with -f wts, -f map and -f check only: a catalog is written into a "
                                        "trigger-string table or into the map, or checked");
    }
    if (run.locales.kind == LocaleChoice::Kind::kAll && run.format == ReportFormat::kWts) {
        throw UsageError(given.locale, "cannot go with -f wts: a table holds one language; write one per language");
    }
    if (run.locales.kind == LocaleChoice::Kind::kAll && run.format == ReportFormat::kMap) {
        throw UsageError(given.locale, "cannot go with -f map: a run writes one language into the map; write one "
                                       "language at a time");
    }
    if (run.locales.kind == LocaleChoice::Kind::kAll && run.format == ReportFormat::kCheck) {
        throw UsageError(given.locale, "cannot go with -f check: a catalog holds one language; check one per "
                                       "language");
    }
    // Comes after the checks of catalog and language, so those mistakes are reported before a
    // missing or unsuitable -o.
    if (run.format == ReportFormat::kMap) checkMapWritten(mapPath, run, given);
    // With the refusals above and the one below, json and csv are what remains for "-l all". Since
    // text is the default format, "-l all MAP" without -f ends here.
    if (run.locales.kind == LocaleChoice::Kind::kAll && run.format == ReportFormat::kText) {
        throw UsageError(given.locale, "needs -f json or -f csv: a line of the text report cannot say its language");
    }
    if (run.locales.kind == LocaleChoice::Kind::kAll && run.format == ReportFormat::kPo) {
        throw UsageError(given.locale, "cannot go with -f po: a catalog holds one language; make one per language");
    }
}

}  // namespace

// Options are matched exactly and one per argument; a mistake throws at once, so later arguments
// are not looked at. For the map, help and version the result is returned from inside the loop.
CommandLine parseCommandLine(const std::vector<std::filesystem::path>& arguments) {
    CommandLine line;
    GivenOptions given;
    std::string kindsOption;
    std::string fieldsOption;
    // An owned copy, because the text it comes from is gone by the time it is read.
    std::string fieldsList;  // read once the kinds are known
    std::string allOption;
    // Once every option is read: what -a and -F ask for, and what cannot go
    // together.
    const auto finish = [&] {
        // Tested here and not when -a is met, so that "-a -k items" and "-k items -a" are refused
        // alike. If both -k and -F were given with it, the message names -k.
        if (!allOption.empty()) {
            if (!kindsOption.empty() || !fieldsOption.empty()) {
                throw UsageError(kindsOption.empty() ? fieldsOption : kindsOption,
                                 "cannot go with " + allOption +
                                     ", which asks for every text of every kind of object and the map's own");
            }
            line.run.kinds = ObjectKindSet::all();
            // The map's own texts are a kind of their own, added on top of the object kinds to
            // match "-k all,map".
            line.run.kinds.add(kMapKind);
            line.run.fields = FieldChoice::every();
        } else if (!fieldsOption.empty()) {
            // By now the kinds are final. "-F bnam -k destructables" works although -F comes
            // first; checked on the spot, bnam would have been looked up among the default kinds.
            line.run.fields = readFields(fieldsOption, fieldsList, line.run.kinds);
        }
        // Last, because it judges the options in their final state. It throws or changes nothing.
        checkTogether(line.mapPath, line.run, given);
    };
    // An index and not a range loop, since an option whose value is a separate argument moves `at`
    // past it.
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string text = asText(arguments[at]);
        // The take... functions store one option's value. `option` is the option as typed, for
        // messages, and the second parameter is the bare value.
        const auto takeFormat = [&](const std::string& option, std::string_view name) {
            if (name.empty()) throw UsageError(option, kNeedsFormat);
            const std::optional<ReportFormat> format = reportFormatNamed(name);
            if (!format) {
                throw UsageError(option, "unknown format; the formats are text, json, csv, po, wts, map and check");
            }
            given.format = option;
            line.run.format = *format;
        };
        const auto takeLocale = [&](const std::string& option, std::string_view code) {
            if (code.empty()) throw UsageError(option, kNeedsLocale);
            given.locale = option;
            // Tested before normalising, since "all" is a word of the option and not a language
            // code.
            if (equalIgnoringAsciiCase(code, "all")) {
                line.run.locales = {LocaleChoice::Kind::kAll, {}};
                return;
            }
            std::optional<std::string> normalised = normaliseLocaleCode(code);
            if (!normalised) {
                throw UsageError(option, "not a language code; give two letters and two, such as deDE, de_DE or "
                                         "de-DE, or all");
            }
            // The normalised code is kept, so that the spellings deDE, de_DE and de-DE lead to the
            // same language.
            line.run.locales = {LocaleChoice::Kind::kOne, std::move(*normalised)};
        };
        const auto takeKinds = [&](const std::string& option, std::string_view list) {
            if (list.empty()) throw UsageError(option, kNeedsKinds);
            // A fresh set, put in place only once the whole list has been read: a second -k
            // replaces the first instead of adding to it.
            ObjectKindSet kinds;
            forEachListItem(list, [&](std::string_view name) {
                if (name.empty()) throw UsageError(option, std::string("an empty kind; ") + kTheKinds);
                if (equalIgnoringAsciiCase(name, "all")) {
                    // Adds the object kinds of the table; "all" in a list can be joined by other
                    // names, as in "all,map".
                    for (const ObjectKind& kind : kObjectKinds) kinds.add(kind);
                } else if (const ObjectKind* kind = objectKindNamed(name, equalIgnoringAsciiCase)) {
                    kinds.add(*kind);
                } else {
                    throw UsageError(option, "unknown kind \"" + std::string(name) + "\"; " + kTheKinds);
                }
            });
            line.run.kinds = kinds;
            kindsOption = option;
        };
        const auto takeFields = [&](const std::string& option, std::string_view list) {
            // Only noted here and read in finish. Even for an empty list the string is not empty,
            // as it holds the option itself, so finish still sees that -F was given and readFields
            // refuses it.
            fieldsOption = option;
            fieldsList = list;
        };
        if (text == "--") {
            // A "--" at the very end names no map; leaving the loop leads to the "MAP: missing"
            // error below.
            if (at + 1 == arguments.size()) break;
            line.action = CommandLine::Action::kReport;
            // Taken without looking at its first character, so a map named "-x.w3x" can be given.
            // Arguments after it are ignored.
            line.mapPath = arguments[at + 1];
            finish();
            return line;
        }
        if (text == "-h" || text == "--help") {
            line.action = CommandLine::Action::kHelp;
            // Returns without finish, so "-f wts -h" shows the help although the catalog is
            // missing. Mistakes in earlier arguments have already thrown: "-f nothing -h" is a
            // usage error.
            return line;
        }
        if (text == "--version") {
            line.action = CommandLine::Action::kVersion;
            return line;
        }
        if (text == "-a" || text == "--all") {
            // Compared as a whole: short options cannot be bundled, and "-ak" ends as an unknown
            // option.
            allOption = text;
            continue;
        }
        // An option with a value: "-x VALUE", "-xVALUE", "--long VALUE" or
        // "--long=VALUE"; messages name it as given.
        const auto takeValue = [&](std::string_view shortName, std::string_view longName, const char* needs,
                                   const auto& take) {
            if (text == shortName || text == longName) {
                if (at + 1 == arguments.size()) throw UsageError(text, needs);
                // The next argument is the value whatever it looks like, even if it begins with
                // "-". Advancing `at` keeps the loop from reading it again as an option or as the
                // map.
                const std::string value = asText(arguments[++at]);
                take(text + " " + value, value);
                return true;
            }
            const std::string longWithValue = std::string(longName) + "=";
            if (text.starts_with(longWithValue)) {
                // The part after "=" may be empty; the take functions, or later readFields, refuse
                // it.
                take(text, std::string_view(text).substr(longWithValue.size()));
                return true;
            }
            // A long option cannot match here by accident, since its second character is "-" and
            // that of a short name is a letter.
            if (!text.starts_with(shortName)) return false;
            // Everything after the two characters is the value, an "=" included: "-f=csv" asks for
            // a format called "=csv".
            take(text, std::string_view(text).substr(shortName.size()));
            return true;
        };
        // A file option, in the same four forms; a separate FILE is taken as
        // the system gave it. The option as given, or nothing where `text` is
        // not this option.
        const auto takePath = [&](std::string_view shortName, std::string_view longName,
                                  std::filesystem::path& into) -> std::optional<std::string> {
            // The option as typed, hiding the outer `given` within this function; the separate
            // form adds the file name to it below.
            std::string given = text;
            const std::string longWithValue = std::string(longName) + "=";
            if (text == shortName || text == longName) {
                if (at + 1 == arguments.size()) throw UsageError(text, "needs a file name");
                // Copied as a path, without the detour through UTF-8.
                into = arguments[++at];
                given.append(" ").append(asText(into));
            } else if (text.starts_with(longWithValue)) {
                into = fromText(std::string_view(text).substr(longWithValue.size()));
            } else if (text.starts_with(shortName)) {
                into = fromText(std::string_view(text).substr(shortName.size()));
            } else {
                return std::nullopt;
            }
            // Catches the empty path of all the forms, such as "--output=" or an empty separate
            // argument.
            if (into.empty()) throw UsageError(text, "needs a file name");
            return given;
        };
        // Each call returns true if it consumed the argument. The names are case-sensitive, so -f
        // and -F do not collide.
        if (takeValue("-f", "--format", kNeedsFormat, takeFormat)) continue;
        if (takeValue("-l", "--locale", kNeedsLocale, takeLocale)) continue;
        if (takeValue("-k", "--kinds", kNeedsKinds, takeKinds)) continue;
        if (takeValue("-F", "--fields", kNeedsFields, takeFields)) continue;
        if (const std::optional<std::string> catalog = takePath("-c", "--catalog", line.run.catalogPath)) {
            given.catalog = *catalog;
            continue;
        }
        if (const std::optional<std::string> output = takePath("-o", "--output", line.run.reportPath)) {
            given.output = *output;
            continue;
        }
        // A lone "-" is no option and falls through to be the map's path, as does an empty
        // argument.
        if (text.size() > 1 && text.starts_with('-')) throw UsageError(text, "unknown option");
        // The map; whatever follows it is not read.
        line.action = CommandLine::Action::kReport;
        line.mapPath = arguments[at];
        // Run before returning, so the caller gets a report request only with its fields resolved
        // and its options checked against each other.
        finish();
        return line;
    }
    // Options, but no map to apply them to.
    if (!arguments.empty()) throw UsageError("MAP", "missing");
    // Reached only when there were no arguments at all. The action is still kNothing, for which
    // runCommandLine ends with status 0 and prints nothing.
    return line;
}

}  // namespace unitnames
