// Object data with the literal texts of its text fields turned into
// references, as a translated map writes it: for every kind and version,
// the member's bytes as the editor would have saved the data with those
// references, every other byte kept.
#include "writeback/object_data_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "map_writer/map_writer.h"
#include "objects/object_names.h"
#include "records/object_kinds.h"
#include "writeback/map_translation.h"

using namespace std::string_literals;
namespace mw = unitnames::mapwriter;

namespace {

// The literal texts of every text field the walk gives, in its order.
class LiteralTexts : public unitnames::NameWriter {
public:
    bool write(const unitnames::NameRecord& record) override {
        // A record that carries a number is already a reference, so it is left out, as "TRIGSTR_1"
        // in the first case must be.
        if (!record.string) texts.push_back(record.text.text);
        return true;
    }
    // These are views, not copies: the test subtracts addresses to find where each text stands, so
    // the walked member has to outlive them.
    std::vector<std::string_view> texts;
};

// Builds a modification of value type 3, the type that referenced() treats as text. A level above
// 0 also sets the data pointer to 1; level 0 leaves both at 0.
mw::UnitModification text(std::string field, std::string value, std::int32_t level = 0) {
    mw::UnitModification modification{std::move(field), 3, std::move(value), 0};
    modification.level = level;
    modification.dataPointer = level == 0 ? 0 : 1;
    return modification;
}

struct EditCase {
    const char* name;
    const unitnames::ObjectKind* kind;
    mw::UnitData data;
};

// Each literal text of a text field replaced by a reference, numbered from 7
// in the order of the data.
void referenced(std::vector<mw::UnitModification>& modifications, const unitnames::ObjectKind& kind, int& number) {
    // The number is taken by reference so that counting runs on across objects, sets and both
    // tables. Equal texts aren't shared: the doodad's two "Lamp" texts become 7 and 8. A value of
    // another type, such as the 150 of "ugol", uses up no number.
    for (mw::UnitModification& modification : modifications) {
        // An empty text is no catalog's: it stays as it is.
        if (modification.valueType == 3 && kind.field(modification.fieldCode) != nullptr &&
            !modification.text.empty() && !modification.text.starts_with("TRIGSTR_")) {
            modification.text = unitnames::triggerStringReference(number++);
        }
    }
}
// Builds the expected data on its own copy, so the case's data stays literal. It goes through the
// original objects before the custom ones, and an object's own modifications before its sets. This
// order must match the walk's, because the test numbers the walk's texts separately and a
// different order would swap references.
mw::UnitData referenced(mw::UnitData data, const unitnames::ObjectKind& kind) {
    int number = 7;
    for (std::vector<mw::UnitObject>* table : {&data.originalObjects, &data.customObjects}) {
        for (mw::UnitObject& object : *table) {
            referenced(object.modifications, kind, number);
            if (object.sets) {
                for (mw::ModificationSet& set : *object.sets) referenced(set.modifications, kind, number);
            }
        }
    }
    return data;
}

TEST(ObjectDataEdit, TurnsLiteralTextsIntoReferencesKeepingEveryOtherByte) {
    using unitnames::kObjectKinds;
    // Makes an object whose modifications sit only in sets, leaving its direct list empty, as the
    // version 3 cases need.
    const auto sets = [](std::string codes, std::vector<mw::ModificationSet> each) {
        mw::UnitObject object{std::move(codes), {}};
        object.sets = std::move(each);
        return object;
    };
    const std::vector<EditCase> cases = {
        {"units, version 2: standard and custom objects, data fields, a reference, a field at the very end",
         &kObjectKinds[0],
         {2,
          {{"hfoo", {text("unam", "Footman"), {"ugol", 0, "", 150}, text("uico", "BTNFootman.blp"), text("upro", "TRIGSTR_1")}},
           {"hpea", {}}},
          {{"h000hkni", {text("utub", "Strong.\nArmored."), text("unam", "")}}}}},
        {"units, version 1", &kObjectKinds[0], {1, {{"hfoo", {text("unam", "Footman"), text("uhot", "F")}}}, {}}},
        {"the skin twin of units, version 3: sets, one without modifications",
         &kObjectKinds[0],
         {3, {}, {sets("h000hkni", {{0, {text("unam", "Knight")}}, {1, {}}, {2, {text("unam", "Knight of the Watch")}}})}}},
        {"items, version 2", &kObjectKinds[1], {2, {{"rin1", {text("utip", "Buy Ring"), text("ides", "A ring.")}}}, {}}},
        {"destructables, version 1", &kObjectKinds[2], {1, {{"LTlt", {text("bnam", "Tree")}}}, {}}},
        {"doodads, version 3: variations",
         &kObjectKinds[3],
         {3, {sets("YOlb", {{0, {text("dnam", "Lamp", 1), text("dnam", "Lamp", 2)}}})}, {}, true}},
        {"abilities, version 2: levels",
         &kObjectKinds[4],
         {2, {}, {{"A000AHfn", {text("anam", "Frost", 0), text("atp1", "Frost - [Level 1]", 1), text("atp1", "Frost - [Level 2]", 2)}}}, true}},
        {"buffs, version 2", &kObjectKinds[5], {2, {{"BHbn", {text("ftip", "Banished"), text("fube", "Banished.")}}}, {}}},
        {"upgrades, version 3: levels in sets",
         &kObjectKinds[6],
         {3, {sets("Rhme", {{0, {text("gnam", "Iron Swords", 1), text("gnam", "Steel Swords", 2)}}})}, {}, true}},
    };
    // The s suffix keeps the zero byte; a plain literal would end there when made into a string.
    // These bytes belong to no object, so they must come through the edit unchanged.
    const std::string after = "bytes after the last object\0\x01"s;
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Encoded from the untouched data and held by a shared pointer, because both the cursor
        // and the later offset arithmetic use this same buffer.
        const auto member = std::make_shared<unitnames::ArrivingBuffer>(
            unitnames::ByteBuffer::copyOf(mw::encodeUnitData(c.data) + after), unitnames::ArrivingBuffer::Arrival::kComplete);
        unitnames::DataCursor cursor(member);
        const unitnames::TriggerStringTable table("");
        LiteralTexts literals;
        unitnames::walkObjectTexts(cursor, *c.kind, unitnames::AskedFields(*c.kind, unitnames::FieldChoice::every()),
                                   c.kind->member, table, literals);
        // A walk that failed partway would give too few texts and a confusing byte mismatch, so
        // the test stops here, leaving the remaining cases unrun.
        ASSERT_TRUE(cursor);
        // The walk's texts are views of the member it walked: where they
        // stand.
        std::vector<unitnames::TextReplacement> replacements;
        // Starts at 7 as referenced() does and also skips empty texts, so the two counts stay in
        // step.
        int number = 7;
        for (const std::string_view literal : literals.texts) {
            if (literal.empty()) continue;
            // The offset is the distance from the start of the member, and the length is that of
            // the old text: "Footman" gives 7 bytes to be replaced. All offsets refer to the
            // member before any replacement, however much a reference changes the size.
            replacements.push_back({static_cast<std::size_t>(literal.data() - member->view().data()), literal.size(),
                                    unitnames::triggerStringReference(number++)});
        }
        // The expected bytes come from encoding the changed data afresh, not from patching, so a
        // shifted offset, a lost byte or a misnumbered reference makes the two sides differ.
        EXPECT_EQ(unitnames::withTextsReplaced(member->view(), replacements),
                  mw::encodeUnitData(referenced(c.data, *c.kind)) + after);
    }
}

}  // namespace
