/*
 * Turns texts into records for a writer from two sources, table blocks that object data leaves
 * unused and literals in a script; both stop at the first record the writer refuses.
 */
#include "objects/map_texts.h"

namespace unitnames {

bool writeMapTexts(const StringUses& uses, const TriggerStringTable& table, std::span<const std::string> members,
                   NameWriter& writer) {
    bool writing = true;
    uses.forEachUnused([&](std::size_t place, std::uint8_t member) {
        // The callback cannot end the walk, so after a refusal its remaining calls do nothing.
        if (!writing) return;
        NameRecord record{{}, ObjectTable::kStandard, members[member], 0, {}, table.numberAt(place), table.textAt(place)};
        record.resolved = Resolution::kDefault;
        record.kind = &kMapKind;
        writing = writer.write(record);
    });
    return writing;
}

bool writeScriptTexts(std::string_view member, std::string_view script, DecodedTexts& decoded, NameWriter& writer) {
    // An earlier walk may have left it advanced, so it starts over here.
    decoded.rewind();
    ScriptTextReader reader(script, scriptLanguageOf(member), decoded);
    while (const std::optional<ScriptText> text = reader.next()) {
        NameRecord record{{}, ObjectTable::kStandard, member, 0, {}, std::nullopt, TriggerString{text->text}};
        record.kind = &kMapKind;
        record.label = text->function->name;
        record.function = text->function->name;
        record.literal = text->literal;
        record.line = text->line;
        if (!writer.write(record)) return false;
    }
    return true;
}

}  // namespace unitnames
