#include "objects/map_texts.h"

namespace unitnames {

bool writeMapTexts(const StringUses& uses, const TriggerStringTable& table, std::span<const std::string> members,
                   NameWriter& writer) {
    bool writing = true;
    uses.forEachUnused([&](std::size_t place, std::uint8_t member) {
        if (!writing) return;
        NameRecord record{{}, ObjectTable::kStandard, members[member], 0, {}, table.numberAt(place), table.textAt(place)};
        record.resolved = Resolution::kDefault;
        record.kind = &kMapKind;
        writing = writer.write(record);
    });
    return writing;
}

}  // namespace unitnames
