#include "app/run.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/catalog_file.h"
#include "app/name_writers.h"
#include "app/open_map.h"
#include "app/report_file.h"
#include "app/translated_map.h"
#include "common/run_error.h"
#include "map/map_source.h"
#include "objects/data_cursor.h"
#include "objects/map_texts.h"
#include "objects/object_names.h"
#include "records/object_kinds.h"
#include "records/translated_names.h"
#include "strings/string_uses.h"
#include "strings/trigger_string_table.h"
#include "writeback/map_translation.h"

namespace unitnames {

namespace {

constexpr const char* kTriggerStringMember = "war3map.wts";

// One member of object data: its kind, its name, whether its texts are
// reported (else it is read for the numbers it uses only), its load, and the
// cursor its walk reads through.
struct ObjectDataMember {
    const ObjectKind* kind;
    std::string name;
    bool reported;
    MemberLoad load;
    DataCursor data;
};

// `outcome`: what the run makes of it.
std::string endedEarlyMessage(const ObjectDataMember& member, const std::string& outcome) {
    return member.load.what() + ": " + std::string(member.kind->data) + " ends at byte " +
           std::to_string(member.data.size()) + " before its counts are used up (a read at byte " +
           std::to_string(member.data.offset()) + " passes its end); " + outcome;
}

// The members that hold the object data of `kinds`, in the order their texts
// are reported: each kind's member, then its skin twin, kind after kind. The
// map's own texts are the numbers that no object data uses, and a map's
// texts translated take numbers that none uses: with `everyKind`, the
// members of every other kind too, to be read for the numbers they use.
struct WantedMember {
    const ObjectKind* kind;
    std::string name;
    bool reported;
    std::optional<MemberLoad> load = std::nullopt;  // once opened, where the map holds it
};
std::vector<WantedMember> wantedMembers(const ObjectKindSet& kinds, bool everyKind) {
    std::vector<WantedMember> members;
    for (const bool reported : {true, false}) {
        if (!reported && !everyKind) break;
        for (const ObjectKind& kind : kObjectKinds) {
            if (kinds.contains(kind) != reported) continue;
            members.push_back({&kind, std::string(kind.member), reported});
            members.push_back({&kind, std::string(kind.skinMember), reported});
        }
    }
    return members;
}

// Of the members wanted, those the map holds. A map needs at least one of
// those whose texts are reported, or, for its own texts, its trigger
// strings or a script.
std::vector<ObjectDataMember> objectDataMembers(const MapSource& map, std::vector<WantedMember> wanted,
                                                bool mapTexts, bool hasOwnTexts) {
    std::vector<ObjectDataMember> members;
    std::string names;
    bool found = mapTexts && hasOwnTexts;
    for (WantedMember& member : wanted) {
        if (member.reported) names += (names.empty() ? "" : ", ") + member.name;
        if (!member.load) continue;
        found = found || member.reported;
        DataCursor cursor(member.load->bytes());
        members.push_back({member.kind, std::move(member.name), member.reported, std::move(*member.load),
                           std::move(cursor)});
    }
    if (mapTexts) names += (names.empty() ? "" : ", ") + std::string(kTriggerStringMember);
    if (!found) throw RunError(map.describeMember(names), std::string("not found in the ") + map.kind());
    return members;
}

// A member whose references tell where each of the map's own texts is used,
// opened where the map holds it. One that cannot be
// opened or read fails the run as any member does, but the report keeps the
// texts of the objects, which come before the map's own: why it failed.
struct ScannedMember {
    std::optional<MemberLoad> load;
    // Whether it could not be opened: known before the walk begins.
    bool refused = false;
    // Why it could not be opened or read; written by the reading thread
    // alone, and read once the walk is done.
    std::vector<std::string> failure = {};
};

// What the report says when a member looked in for the map's own texts could
// not be read.
std::vector<std::string> withoutTheMapsTexts(std::vector<std::string> messages) {
    for (std::string& message : messages) message += "; the report holds the texts of the objects, not the map's own";
    return messages;
}

// All of a buffer's bytes, once every one has arrived.
std::string_view arrivedWhole(const ArrivingBuffer& bytes) {
    std::size_t arrived = 0;
    for (std::size_t more; (more = bytes.waitBeyond(arrived)) != arrived;) arrived = more;
    return bytes.view().substr(0, arrived);
}

// The map's file name: the last part of its path that names something.
std::string mapFileName(const std::filesystem::path& mapPath) {
    std::error_code unknown;
    std::filesystem::path path = std::filesystem::absolute(mapPath, unknown).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

// A language's trigger strings, as the run reads them: nothing when the map
// does not carry the language asked for.
struct LanguageStrings {
    std::string code;
    std::optional<MemberLoad> load;
};

// The game has 19 languages. Each language's trigger strings stay open until
// they are read, as every member does.
constexpr std::size_t kLanguageLimit = 100;

// The languages `locales` asks for, their trigger strings opened: the one
// asked for, opened or not, or every one the map carries that opens; with
// `everyOne`, every other one the map carries after the one asked for.
// `asked`: what the run takes besides the table of the one asked for.
std::vector<LanguageStrings> openLanguages(MapSource& map, const std::filesystem::path& mapPath,
                                           const LocaleChoice& locales, bool everyOne,
                                           MapSource::ExtraMemory asked) {
    std::vector<std::string> codes;
    if (locales.kind == LocaleChoice::Kind::kOne) codes.push_back(locales.code);
    if (locales.kind == LocaleChoice::Kind::kAll || everyOne) {
        for (std::string& code : map.locales()) {
            if (code != locales.code) codes.push_back(std::move(code));
        }
    }
    if (codes.size() > kLanguageLimit) {
        throw RunError(displayPath(mapPath), "too many languages: it carries " + std::to_string(codes.size()) +
                                                 ", more than the " + std::to_string(kLanguageLimit) +
                                                 " the tool reads at once");
    }
    std::vector<LanguageStrings> languages;
    for (std::string& code : codes) {
        const bool first = languages.empty();
        std::optional<MemberLoad> load =
            map.openLocaleStrings(code, first && locales.kind == LocaleChoice::Kind::kOne ? asked : &TriggerStringTable::memoryBound);
        if (load || (first && locales.kind == LocaleChoice::Kind::kOne)) {
            languages.push_back({std::move(code), std::move(load)});
        }
    }
    return languages;
}

// What the report's writer says once every record is in.
struct Written {
    std::optional<std::string> refusal;  // why the report cannot be whole
    std::vector<std::string> notices;
    bool problemsListed = false;
};

// The trigger strings a run reads, parsed as they arrive, and the numbers
// the map uses; kept to the run's end.
struct ParsedStrings {
    std::unique_ptr<TriggerStringTable> defaults;
    // By language, as the run reads them: null where the map carries none.
    std::vector<std::unique_ptr<TriggerStringTable>> languages;
    std::optional<StringUses> uses;
    // By member looked in for the map's own texts: the scripts' texts
    // decoded, which the records view.
    std::vector<DecodedTexts> scriptTexts;
};

// Parses the trigger strings, the default ones and then each language's, in
// the order they are read, into `parsed`, and walks the object data into a
// writer of the report's format on `report` (or into `given`), in the
// languages the run asks for; the writer finishes while the tables it may
// look into are there. With `notesUses`, every member that may use a number
// is walked or looked through for the numbers it uses.
Written writeNames(std::shared_ptr<const ArrivingBuffer> triggerStrings, const std::vector<LanguageStrings>& languages,
                   const RunOptions& options, bool notesUses, std::vector<ObjectDataMember>& objectData,
                   const std::vector<std::string>& mapTextMembers, const std::vector<ScannedMember>& scanned,
                   ParsedStrings& parsed, std::ostream& report, ReportContext context, NameWriter* given = nullptr) {
    parsed.defaults = std::make_unique<TriggerStringTable>(std::move(triggerStrings));
    const TriggerStringTable& table = *parsed.defaults;
    // The map's own texts are the numbers that no object data uses.
    std::optional<StringUses>& uses = parsed.uses;
    if (notesUses) uses.emplace(table);
    std::vector<TranslatedNames::Language> translations;
    for (const LanguageStrings& language : languages) {
        parsed.languages.push_back(language.load ? std::make_unique<TriggerStringTable>(language.load->bytes())
                                                 : nullptr);
        translations.push_back({language.code, parsed.languages.back().get()});
    }
    // A table of trigger strings starts from the language's own, a new one
    // where the map carries none, or without a language the default one.
    const TriggerStringTable noStrings{ByteBuffer()};
    const LocaleChoice& locales = options.locales;
    if (options.format == ReportFormat::kWts) {
        context.table = locales.kind == LocaleChoice::Kind::kDefault ? &table
                        : translations.front().table != nullptr ? translations.front().table
                                                                : &noStrings;
    }
    const std::unique_ptr<NameWriter> made = given == nullptr ? makeNameWriter(options.format, report, context) : nullptr;
    NameWriter& names = given == nullptr ? *made : *given;
    TranslatedNames translated(std::move(translations), locales.kind == LocaleChoice::Kind::kAll, names);
    // A table, a map and a check find each text's translation by its
    // default text.
    NameWriter& writer = locales.kind == LocaleChoice::Kind::kDefault || options.format == ReportFormat::kWts ||
                                 options.format == ReportFormat::kMap || options.format == ReportFormat::kCheck
                             ? names
                             : translated;
    // What the map's texts need is read in the first walk; a writer that
    // walks again is given the same records.
    bool firstWalk = true;
    bool scannedWhole = true;
    do {
        StringUses* const noting = firstWalk && uses ? &*uses : nullptr;
        for (ObjectDataMember& member : objectData) {
            if (!member.reported && noting == nullptr) continue;
            member.data = DataCursor(member.load.bytes());
            const AskedFields fields = member.reported ? AskedFields(*member.kind, options.fields)
                                                       : AskedFields(*member.kind, FieldChoice{});
            walkObjectTexts(member.data, *member.kind, fields, member.name, table, writer, noting);
        }
        if (uses) {
            // The map's texts are given only where every member that may use
            // them was read whole: a member cut short is damaged.
            for (std::size_t at = 0; noting != nullptr && at < scanned.size(); ++at) {
                const ScannedMember& member = scanned[at];
                scannedWhole = scannedWhole && !member.refused;
                if (!member.load || !scannedWhole) continue;
                const std::string_view bytes = arrivedWhole(*member.load->bytes());
                scannedWhole = bytes.size() == member.load->bytes()->view().size();
                if (scannedWhole) uses->scan(bytes, static_cast<std::uint8_t>(at + 1));
            }
            // Then the literal texts of the scripts, in their order.
            if (scannedWhole && options.kinds.mapTexts() && writeMapTexts(*uses, table, mapTextMembers, writer)) {
                parsed.scriptTexts.resize(scanned.size());
                for (std::size_t at = 0; at < scanned.size(); ++at) {
                    const ScannedMember& member = scanned[at];
                    if (!member.load || !isScriptMember(kMapTextMembers[at])) continue;
                    if (!writeScriptTexts(mapTextMembers[at + 1], member.load->bytes()->view(),
                                          parsed.scriptTexts[at], writer)) {
                        break;
                    }
                }
            }
        }
        firstWalk = false;
    } while (writer.walkAgain());
    Written written{writer.finish(), {}};
    if (!written.refusal) {
        written.notices = writer.notices();
        written.problemsListed = writer.listsProblems();
    }
    return written;
}

// The highest number that any table read names, or that the map references;
// nothing where there is none.
std::optional<std::int32_t> highestNumberKnown(const ParsedStrings& parsed) {
    std::optional<std::int32_t> highest = parsed.uses->highestReference();
    const auto note = [&](const TriggerStringTable* table) {
        if (table == nullptr || !table->highestIdNumber()) return;
        highest = std::max(highest.value_or(*table->highestIdNumber()), *table->highestIdNumber());
    };
    note(parsed.defaults.get());
    for (const std::unique_ptr<TriggerStringTable>& language : parsed.languages) note(language.get());
    return highest;
}

// What a translated map takes besides what the run reads: a member that it
// may write again, written anew (a table with the translations in it; object
// data with fields turned into references).
std::uint64_t tableWrittenAgain(std::uint64_t size) {
    return StringUses::tableMemoryBound(size) + size;
}
std::uint64_t languageTableWrittenAgain(std::uint64_t size) {
    return TriggerStringTable::memoryBound(size) + size;
}
std::uint64_t objectDataWrittenAgain(std::uint64_t size) {
    return size;
}
// A script whose literal texts are reported keeps those it decodes; written
// again, it is written anew.
std::uint64_t scriptTexts(std::uint64_t size) {
    return DecodedTexts::memoryBound(size);
}
std::uint64_t scriptWrittenAgain(std::uint64_t size) {
    return DecodedTexts::memoryBound(size) + size;
}

// Runs the parse and the walk on a thread of their own, so that they go on
// while the members are still being read (and, from an archive, inflated).
// Both wait for bytes that have not arrived yet.
class ReportWriter {
public:
    explicit ReportWriter(std::function<void()> work)
        : thread_([this, work = std::move(work)] {
              try {
                  work();
              } catch (...) {
                  failure_ = std::current_exception();
              }
          }) {}
    ~ReportWriter() {
        if (thread_.joinable()) thread_.join();
    }

    // Waits for the walk to end; throws what stopped it.
    void finish() {
        thread_.join();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace

RunOutcome runUnitNames(const std::filesystem::path& mapPath, const RunOptions& options) {
    const std::filesystem::path& reportPath = options.reportPath;
    const LocaleChoice& locales = options.locales;
    const bool table = options.format == ReportFormat::kWts;
    // -f map: the map itself is what the run writes.
    const bool translating = options.format == ReportFormat::kMap;
    const std::unique_ptr<MapSource> map = openMap(mapPath);
    map->reserveMemory(writerMemoryLimit(options.format));
    // A catalog is read whole first, within what the map leaves.
    std::unique_ptr<TranslationCatalog> catalog;
    if (!options.catalogPath.empty()) {
        catalog = readCatalog(options.catalogPath, locales.code, map->memoryLeft());
        // A translated map holds its translations a second time.
        map->reserveMemory(catalog->memoryHeld() * (translating ? 2 : 1));
    }
    // The members are opened in this order, then read, the trigger strings
    // first, while the report is written: the first member of object data,
    // the trigger strings, the other members of object data, the languages',
    // and for the map's own texts, the members that tell where each is used.
    // A map translated takes new numbers for its literal texts: it reads
    // every member that may use a number, and every language's table.
    const bool mapTexts = options.kinds.mapTexts();
    const bool notesUses = mapTexts || translating;
    std::vector<WantedMember> wanted = wantedMembers(options.kinds, notesUses);
    if (wanted.empty()) throw RunError(displayPath(mapPath), "no kind of object asked for");
    const auto openObjectData = [&](WantedMember& member) {
        member.load = map->openMember(member.name.c_str(),
                                      translating && member.reported ? &objectDataWrittenAgain : nullptr);
    };
    openObjectData(wanted.front());
    // The trigger strings' index counts with their member, and so, for the
    // map's own texts, what their numbers' uses take.
    std::optional<MemberLoad> triggerStrings =
        map->openMember(kTriggerStringMember, translating ? &tableWrittenAgain
                                              : mapTexts  ? &StringUses::tableMemoryBound
                                                          : &TriggerStringTable::memoryBound);
    for (WantedMember& member : wanted) {
        if (&member != &wanted.front()) openObjectData(member);
    }
    std::vector<LanguageStrings> languages =
        openLanguages(*map, mapPath, locales, translating,
                      translating ? &languageTableWrittenAgain : &TriggerStringTable::memoryBound);
    std::vector<std::string> mapTextMembers;
    std::vector<ScannedMember> scanned;
    if (notesUses) {
        mapTextMembers.push_back(map->shownName(kTriggerStringMember));
        for (const std::string_view member : kMapTextMembers) {
            mapTextMembers.push_back(map->shownName(member));
            scanned.emplace_back();
            try {
                const MapSource::ExtraMemory extra = !mapTexts || !isScriptMember(member) ? nullptr
                                                     : translating                        ? &scriptWrittenAgain
                                                                                          : &scriptTexts;
                scanned.back().load = map->openMember(std::string(member).c_str(), extra);
            } catch (const RunError& error) {
                scanned.back().refused = true;
                scanned.back().failure = error.messages();
            }
        }
    }
    // The tool never writes to the map, not even by replacing it, or a
    // member of it, with its report; but for the trigger strings a table
    // starts from, in a map folder: they are read whole before the table
    // replaces them. A map translated is written whole, once read.
    const std::optional<MemberLoad>& startsFrom =
        locales.kind == LocaleChoice::Kind::kOne ? languages.front().load : triggerStrings;
    if (!translating && map->isPartOfTheMap(reportPath) &&
        !(table && startsFrom && startsFrom->isHeldIn(reportPath))) {
        throw RunError(displayPath(reportPath), "cannot replace: it is the map being read");
    }
    bool hasScript = false;
    for (std::size_t at = 0; at < scanned.size(); ++at) {
        hasScript = hasScript || (scanned[at].load && isScriptMember(kMapTextMembers[at]));
    }
    std::vector<ObjectDataMember> objectData =
        objectDataMembers(*map, std::move(wanted), mapTexts, triggerStrings.has_value() || hasScript);
    // A map without trigger strings (protected maps drop them) still names
    // its objects in plain text; its references resolve to empty texts.
    std::shared_ptr<ArrivingBuffer> triggerStringBytes =
        triggerStrings ? triggerStrings->bytes()
                       : std::make_shared<ArrivingBuffer>(ByteBuffer(), ArrivingBuffer::Arrival::kComplete);
    // Nobody should take the default texts for a translation. A check
    // reads the default texts whatever the language.
    std::vector<std::string> notices;
    if (locales.kind == LocaleChoice::Kind::kOne && !languages.front().load && !translating &&
        options.format != ReportFormat::kCheck) {
        notices.push_back(displayPath(mapPath) + ": carries no trigger strings in " + locales.code +
                          (table ? "; the table written is a new one" : "; the report gives its default texts"));
    }

    // Begun now, in a temporary file that replaces an earlier report only
    // once it is written: a run that fails before leaves that report as it
    // was. A map translated is written once everything is read.
    std::optional<ReportFile> report;
    std::ostream noReport(nullptr);
    if (!translating) report.emplace(reportPath);
    ReportContext context{mapFileName(mapPath), locales.code, "unitnames " UNITNAMES_VERSION};
    // Each text takes some bytes of what holds it.
    for (const ObjectDataMember& member : objectData) {
        if (member.reported) context.objectDataBytes += member.load.bytes()->view().size();
    }
    if (mapTexts && triggerStrings) context.objectDataBytes += triggerStrings->bytes()->view().size();
    context.catalog = catalog.get();
    if (report && report->rewindable()) context.rewind = [&report] { return report->rewind(); };
    std::optional<MapTranslation> translation;
    if (translating) translation.emplace(*catalog);
    ParsedStrings parsed;
    Written written;
    {
        ReportWriter writer([&] {
            written = writeNames(triggerStringBytes, languages, options, notesUses, objectData, mapTextMembers,
                                 scanned, parsed, report ? report->stream() : noReport, context,
                                 translation ? &*translation : nullptr);
        });
        try {
            if (triggerStrings) triggerStrings->load();
            for (LanguageStrings& language : languages) {
                if (language.load) language.load->load();
            }
            for (ObjectDataMember& member : objectData) member.load.load();
            for (ScannedMember& member : scanned) {
                if (!member.load) continue;
                try {
                    member.load->load();
                } catch (const RunError& error) {
                    member.failure = error.messages();
                }
            }
        } catch (...) {
            // The run fails. The parse and the walk end where the bytes stop,
            // and must not wait for a member that will not be read.
            triggerStringBytes->close();
            for (LanguageStrings& language : languages) {
                if (language.load) language.load->bytes()->close();
            }
            for (ObjectDataMember& member : objectData) member.load.bytes()->close();
            for (ScannedMember& member : scanned) {
                if (member.load) member.load->bytes()->close();
            }
            throw;
        }
        writer.finish();
    }
    map->close();  // nothing more is read from the map

    if (translating) {
        // Only a map read whole is written: a member cut short is damaged,
        // and a number it uses might be taken again.
        std::vector<std::string> failures;
        for (const ObjectDataMember& member : objectData) {
            if (!member.data) failures.push_back(endedEarlyMessage(member, "nothing is written"));
        }
        for (const ScannedMember& member : scanned) {
            for (const std::string& message : member.failure) failures.push_back(message + "; nothing is written");
        }
        if (written.refusal) failures.push_back(displayPath(reportPath) + ": " + *written.refusal + "; nothing is written");
        if (!failures.empty()) throw RunError(std::move(failures));
        const ReadTable defaults{parsed.defaults.get(), triggerStrings ? &*triggerStrings : nullptr};
        MapToTranslate read{mapPath, reportPath, locales.code, defaults, defaults, highestNumberKnown(parsed), {}};
        // Into the language's table, a new one where the map carries none.
        const TriggerStringTable noStrings{ByteBuffer()};
        if (locales.kind == LocaleChoice::Kind::kOne) {
            const TriggerStringTable* own = parsed.languages.front().get();
            read.language = {own != nullptr ? own : &noStrings,
                             languages.front().load ? &*languages.front().load : nullptr};
        }
        for (const ObjectDataMember& member : objectData) read.members.emplace_back(member.name, &member.load);
        for (std::size_t at = 0; at < scanned.size(); ++at) {
            if (scanned[at].load) read.members.emplace_back(mapTextMembers[at + 1], &*scanned[at].load);
        }
        return {{writeTranslatedMap(*map, *translation, read, catalog->name())}};
    }

    if (written.refusal) report->refuse(*written.refusal);
    // Object data that ends early still gives a report: every line before
    // the damage; so does a member looked in for the map's own texts that
    // could not be read: the texts of the objects.
    report->commit();
    notices.insert(notices.end(), written.notices.begin(), written.notices.end());
    std::vector<std::string> failures;
    for (const ObjectDataMember& member : objectData) {
        if (!member.data) failures.push_back(endedEarlyMessage(member, "the report holds the lines before that point"));
    }
    for (const ScannedMember& member : scanned) {
        const std::vector<std::string> messages = withoutTheMapsTexts(member.failure);
        failures.insert(failures.end(), messages.begin(), messages.end());
    }
    if (!failures.empty()) {
        failures.insert(failures.begin(), notices.begin(), notices.end());
        throw RunError(std::move(failures));
    }
    return {notices, written.problemsListed};
}

}  // namespace unitnames
