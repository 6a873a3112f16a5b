#include "app/command_line.h"

#include <optional>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "common/locale_code.h"

namespace unitnames {

const char* const kUsage =
    "usage: unitnames [-o FILE] [-f text|json|csv|po] [-l CODE|all] [--] MAP\n"
    "       unitnames -h | --help | --version\n";

const char* const kHelp =
    "Lists the names that a map gives to its units: every unit name (unam), proper\n"
    "name (upro) and name suffix (unsf) that the map's unit data (war3map.w3u,\n"
    "war3mapSkin.w3u) sets as text, with TRIGSTR_ references resolved through its\n"
    "trigger strings (war3map.wts). One line per name, each ending in CR LF, or\n"
    "a record per name in JSON Lines or CSV, or a translation catalog.\n"
    "\n"
    "MAP is a map archive (.w3x, .w3m) or a folder that holds the map's members\n"
    "as files side by side (war3map.w3u, war3map.wts, war3mapSkin.w3u), as map\n"
    "projects keep them; their names are matched without regard to letter case.\n"
    "\n"
    "  -o, --output FILE  write the report to FILE instead of out.txt in the\n"
    "                     working directory; - writes it to standard output\n"
    "  -f, --format FORMAT\n"
    "                     text (the default), json (JSON Lines: one object per\n"
    "                     name, with where it comes from), csv (RFC 4180,\n"
    "                     with a header row) or po (a gettext catalog for\n"
    "                     translation tools: an entry per name to translate,\n"
    "                     with the translation of the language of -l)\n"
    "  -l, --locale CODE  the names in the language CODE (deDE, de_DE or de-DE,\n"
    "                     any case), from its own trigger strings\n"
    "                     (_Locales/deDE.w3mod/war3map.wts, or war3map.wts\n"
    "                     stored under the language's locale ID); a name it\n"
    "                     does not translate keeps its default text. all: each\n"
    "                     name in the default texts, then in every language the\n"
    "                     map carries (json and csv only)\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "  --                 end of the options (for a map whose name begins with -)\n"
    "\n"
    "The report is replaced whole or not at all: a run that fails leaves an\n"
    "earlier one as it was. Exit status: 0 the report is complete, 1 it is not\n"
    "(a message says why), 2 the command line is wrong.\n";

namespace {

// Options are compared as UTF-8, whatever the platform's own form of the
// arguments; paths keep that form.
std::string asText(const std::filesystem::path& argument) {
    const std::u8string text = argument.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path fromText(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

constexpr const char* kNeedsFormat = "needs a format (text, json, csv or po)";
constexpr const char* kNeedsLocale = "needs a language code (such as deDE) or all";

// Options that cannot go together, once all are read.
void checkTogether(const CommandLine& line, const std::string& localeOption) {
    if (line.locales.kind == LocaleChoice::Kind::kAll && line.format == ReportFormat::kText) {
        throw UsageError(localeOption, "needs -f json or -f csv: a line of the text report cannot say its language");
    }
    if (line.locales.kind == LocaleChoice::Kind::kAll && line.format == ReportFormat::kPo) {
        throw UsageError(localeOption, "cannot go with -f po: a catalog holds one language; make one per language");
    }
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::filesystem::path>& arguments) {
    CommandLine line;
    std::string localeOption;  // as given, for messages
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string text = asText(arguments[at]);
        const auto takeFile = [&](const std::string& option) {
            if (at + 1 == arguments.size()) throw UsageError(option, "needs a file name");
            return arguments[++at];
        };
        const auto takeFormat = [&](const std::string& option, std::string_view name) {
            if (name.empty()) throw UsageError(option, kNeedsFormat);
            const std::optional<ReportFormat> format = reportFormatNamed(name);
            if (!format) throw UsageError(option, "unknown format; the formats are text, json, csv and po");
            line.format = *format;
        };
        const auto takeLocale = [&](const std::string& option, std::string_view code) {
            if (code.empty()) throw UsageError(option, kNeedsLocale);
            localeOption = option;
            if (equalIgnoringAsciiCase(code, "all")) {
                line.locales = {LocaleChoice::Kind::kAll, {}};
                return;
            }
            std::optional<std::string> normalised = normaliseLocaleCode(code);
            if (!normalised) {
                throw UsageError(option, "not a language code; give two letters and two, such as deDE, de_DE or "
                                         "de-DE, or all");
            }
            line.locales = {LocaleChoice::Kind::kOne, std::move(*normalised)};
        };
        if (text == "--") {
            if (at + 1 == arguments.size()) break;
            line.action = CommandLine::Action::kReport;
            line.mapPath = arguments[at + 1];
            checkTogether(line, localeOption);
            return line;
        }
        if (text == "-h" || text == "--help") {
            line.action = CommandLine::Action::kHelp;
            return line;
        }
        if (text == "--version") {
            line.action = CommandLine::Action::kVersion;
            return line;
        }
        // An option with a value: "-x VALUE", "-xVALUE", "--long VALUE" or
        // "--long=VALUE"; messages name it as given.
        const auto takeValue = [&](std::string_view shortName, std::string_view longName, const char* needs,
                                   const auto& take) {
            if (text == shortName || text == longName) {
                if (at + 1 == arguments.size()) throw UsageError(text, needs);
                const std::string value = asText(arguments[++at]);
                take(text + " " + value, value);
                return true;
            }
            const std::string longWithValue = std::string(longName) + "=";
            if (text.starts_with(longWithValue)) {
                take(text, std::string_view(text).substr(longWithValue.size()));
                return true;
            }
            if (!text.starts_with(shortName)) return false;
            take(text, std::string_view(text).substr(shortName.size()));
            return true;
        };
        if (takeValue("-f", "--format", kNeedsFormat, takeFormat)) continue;
        if (takeValue("-l", "--locale", kNeedsLocale, takeLocale)) continue;
        if (text == "-o" || text == "--output") {
            line.reportPath = takeFile(text);
        } else if (text.starts_with("--output=")) {
            line.reportPath = fromText(std::string_view(text).substr(9));
        } else if (text.starts_with("-o")) {
            line.reportPath = fromText(std::string_view(text).substr(2));
        } else if (text.size() > 1 && text.starts_with('-')) {
            throw UsageError(text, "unknown option");
        } else {
            // The map; whatever follows it is not read.
            line.action = CommandLine::Action::kReport;
            line.mapPath = arguments[at];
            checkTogether(line, localeOption);
            return line;
        }
        if (line.reportPath.empty()) throw UsageError(text, "needs a file name");
    }
    // Options, but no map to apply them to.
    if (!arguments.empty()) throw UsageError("MAP", "missing");
    return line;
}

}  // namespace unitnames
