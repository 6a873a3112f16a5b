/*
 * Has the translation turn the catalog's texts into new bytes for tables, object data and scripts,
 * then puts those bytes into the output map. Everything is computed and measured in memory before
 * writing starts, so a member that is too large throws while the output is still untouched. The
 * writing then takes the tables, the edited members and a closing finish, in that order. Names
 * gathered on the way end up in the notice that is returned.
 */
#include "app/translated_map.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/run_error.h"
#include "map/map_writing.h"

namespace unitnames {

std::string writeTranslatedMap(MapSource& map, MapTranslation& translation, const MapToTranslate& read,
                               const std::string& catalogName) {
    const bool toLanguage = !read.locale.empty();
    // The result of the search is used without a test for the end, so a name passed here must be
    // one of read.members. That holds both for the names the translation asks for and for those of
    // its edited members.
    const auto member = [&](std::string_view name) {
        const auto found = std::find_if(read.members.begin(), read.members.end(),
                                        [&](const auto& member) { return member.first == name; });
        return found->second;
    };
    // New numbers come after every number the map knows.
    const std::int64_t firstFreeNumber = std::int64_t{std::max<std::int32_t>(0, read.highestNumber.value_or(0))} + 1;
    // The default table goes in separately only with a language; without one, read.language
    // already is the default table. The first free number is 64-bit, so a highest number of
    // 2147483647 gives 2147483648 rather than overflowing; with no number, or a negative one, it
    // is 1.
    TranslatedMap translated =
        translation.translate(*read.language.table, toLanguage ? read.defaults.table : nullptr, firstFreeNumber,
                              [&](std::string_view name) { return member(name)->bytes()->view(); });

    // A member the tool could not read again is not written.
    const auto checkSize = [&](const std::string& bytes) {
        if (bytes.size() > MapSource::kMemberSizeLimit) {
            throw RunError(displayPath(read.output), "a member written would pass " +
                                                         std::to_string(MapSource::kMemberSizeLimit >> 20) +
                                                         " MiB, the most the tool reads of a member; nothing is written");
        }
    };
    if (translated.table) checkSize(*translated.table);
    if (translated.defaultTable) checkSize(*translated.defaultTable);
    for (const TranslatedMap::Member& edited : translated.members) checkSize(edited.bytes);

    std::vector<std::string> written;
    const bool changes = translated.table || translated.defaultTable || !translated.members.empty();
    std::error_code notTheSame;
    // Skipped only when nothing changed and the output is the map itself. An output that does not
    // exist yet makes equivalent return false, so an unchanged map is still written there.
    if (changes || !std::filesystem::equivalent(read.mapPath, read.output, notTheSame)) {
        const std::unique_ptr<MapWriting> writing = map.startWriting(read.output);
        // Replaces the table's member where the map holds one, else adds it under the given name,
        // which the notice marks "(new)".
        const auto put = [&](const ReadTable& table, const std::string& name, std::string bytes) {
            if (table.member != nullptr) {
                writing->replace(table.member->place(), std::move(bytes));
                written.push_back(table.member->place().shownName);
            } else {
                written.push_back(writing->add(name, std::move(bytes)) + " (new)");
            }
        };
        // The tables first: a map stopped between two members still has a
        // block for every reference.
        const std::string defaultMember = "war3map.wts";
        // For the locale "deDE" a table the map lacks is added as
        // "_Locales\deDE.w3mod\war3map.wts"; for the default texts, as "war3map.wts".
        if (translated.table) {
            put(read.language, toLanguage ? "_Locales\\" + read.locale + ".w3mod\\" + defaultMember : defaultMember,
                std::move(*translated.table));
        }
        if (translated.defaultTable) put(read.defaults, defaultMember, std::move(*translated.defaultTable));
        for (TranslatedMap::Member& edited : translated.members) {
            const MemberLoad* load = member(edited.name);
            writing->replace(load->place(), std::move(edited.bytes));
            written.push_back(load->place().shownName);
        }
        // Comes after the last replace and add, and is not reached if one of them throws.
        writing->finish();
    }

    std::string members;
    for (const std::string& name : written) members += (members.empty() ? "" : ", ") + name;
    return catalogName + ": " + counted(translated.blocks, "block", "blocks") + " of trigger strings written into " +
           displayPath(read.output) + ", " +
           counted(translated.literalsTurned, "literal text of the object data turned into a reference",
                   "literal texts of the object data turned into references") +
           ", " +
           counted(translated.scriptLiteralsTurned, "literal of the script turned into a reference",
                   "literals of the script turned into references") +
           "; members written: " + (members.empty() ? "none" : members) +
           "; not written: " + translation.notWritten(translated);
}

}  // namespace unitnames
