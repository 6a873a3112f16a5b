#include "objects/object_names.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "report/writers.h"

namespace unitnames {

namespace {

// The data holds two tables of object records with the same layout: the
// modified standard objects, then the custom ones.
constexpr std::array<ObjectTable, 2> kObjectTables = {ObjectTable::kStandard, ObjectTable::kCustom};
// From this format version on, an object's modifications come in sets
// (display variants), each with a flag and a count of its own. Earlier
// layouts hold one set without a header.
constexpr std::uint32_t kModificationSetsVersion = 3;
constexpr std::size_t kObjectCodesSize = 8;
constexpr std::size_t kFieldCodeSize = 4;
// Any value type but this one is a 4-byte value.
constexpr std::uint32_t kTextValueType = 3;
constexpr std::size_t kFixedValueSize = 4;

// Object codes are printed up to their first zero byte.
std::string_view printableObjectCodes(std::string_view codes) {
    return codes.substr(0, codes.find('\0'));
}

}  // namespace

void walkObjectTexts(DataCursor& data, const ObjectKind& kind, const AskedFields& fields, std::string_view member,
                     const TriggerStringTable& table, NameWriter& writer, StringUses* uses) {
    bool writing = true;  // until the writer can take no more
    const std::uint32_t formatVersion = data.readU32();
    const bool hasSetHeaders = formatVersion == kModificationSetsVersion;
    for (const ObjectTable objectTable : kObjectTables) {
        const std::uint32_t objectCount = data.readU32();
        for (std::uint32_t object = 0; object < objectCount && data && writing; ++object) {
            const std::string_view codes = printableObjectCodes(data.readBytes(kObjectCodesSize));
            const std::uint32_t setCount = hasSetHeaders ? data.readU32() : 1;
            for (std::uint32_t set = 0; set < setCount && data && writing; ++set) {
                if (hasSetHeaders) data.skip(4);  // set flag: not used
                const std::uint32_t modificationCount = data.readU32();
                for (std::uint32_t modification = 0; modification < modificationCount && data && writing;
                     ++modification) {
                    const std::string_view fieldCode = data.readBytes(kFieldCodeSize);
                    const std::uint32_t valueType = data.readU32();
                    std::optional<std::int32_t> level;
                    if (kind.hasLevels) {
                        level = static_cast<std::int32_t>(data.readU32());
                        data.skip(4);  // data pointer: not used
                    }
                    if (valueType == kTextValueType) {
                        const std::string_view text = data.readZeroTerminated();
                        if (uses != nullptr && data && text.starts_with(kTriggerStringPrefix)) {
                            uses->noteObjectData(triggerStringReferenceNumber(text));
                        }
                        const TextField* const field = data ? fields.find(fieldCode) : nullptr;
                        if (field != nullptr) {
                            NameRecord record{codes, objectTable, member, set, fieldCode, std::nullopt, {text}};
                            record.kind = &kind;
                            record.level = level;
                            record.label = field->label;
                            if (text.starts_with(kTriggerStringPrefix)) {
                                record.string = triggerStringReferenceNumber(text);
                                const std::optional<TriggerString> found = table.find(*record.string);
                                record.text = found.value_or(TriggerString{});
                                record.resolved = found ? Resolution::kDefault : Resolution::kMissing;
                            }
                            writing = writer.write(record);
                        }
                    } else {
                        data.skip(kFixedValueSize);
                    }
                    data.skip(4);  // closing value: not used
                }
            }
        }
    }
}

void writeUnitNameReport(DataCursor& unitData, std::ostream& report, const TriggerStringTable& table) {
    const std::unique_ptr<NameWriter> writer = makeTextWriter(report);
    walkObjectTexts(unitData, kUnitKind, AskedFields(kUnitKind), kUnitKind.member, table, *writer);
}

}  // namespace unitnames
