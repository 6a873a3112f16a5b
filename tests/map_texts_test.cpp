// The map's own texts: the numbers of the table that no object data uses,
// each given the first member whose bytes reference it.
#include "objects/map_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;
using unitnames::StringUses;
using unitnames::TriggerStringTable;

namespace {

// The records a writer takes: "<member> <number>=<text>", a line each.
class MapTextLines : public unitnames::NameWriter {
public:
    // Records are checked with EXPECT, since ASSERT returns without a value and so can't be used
    // in a function that returns bool. After a failed check the line is still appended, so the
    // test also shows which record was wrong.
    bool write(const unitnames::NameRecord& record) override {
        EXPECT_TRUE(record.isMapText());
        EXPECT_EQ(record.kind, &unitnames::kMapKind);
        EXPECT_EQ(record.resolved, unitnames::Resolution::kDefault);
        // A record without a number is written as -1, which the table doesn't hold, so it shows up
        // as a mismatch instead of reading an empty optional. A text with a line break, such as
        // that of 123, spans two lines here.
        lines += std::string(record.member) + ' ' + std::to_string(record.string.value_or(-1)) + '=' +
                 record.text.shown() + '\n';
        return true;
    }
    std::string lines;
};

TEST(MapTexts, TakeTheFirstMemberThatReferencesEachNumber) {
    struct Case {
        const char* name;
        std::vector<std::string> members;  // the bytes of war3map.w3i, war3map.j, ... in turn
        std::vector<std::int32_t> objectData;  // numbers object data uses
        std::string lines;
    };
    // Numbers 1, 7, 12, 123, -4 and the most there is, each text its number
    // in words.
    const std::string strings =
        "STRING 1\r\n{\r\nOne\r\n}\r\nSTRING 7\r\n{\r\nSeven\r\n}\r\nSTRING 12\r\n{\r\nTwelve\r\n}\r\n"
        "STRING 123\r\n{\r\nA hundred\r\nand twenty-three\r\n}\r\nSTRING -4\r\n{\r\nMinus four\r\n}\r\n"
        "STRING 2147483647\r\n{\r\nMost\r\n}\r\n";
    // The object data numbers mostly keep a case short: those noted drop out, and the rest must
    // all be accounted for. In the range case 2147483648 is one past the largest number and must
    // not be clamped to it, so 2147483647 stays with war3map.wts, while the thirteen digits of
    // 0000000000012 still give 12. Expected lines ascend by number, not by member.
    const std::vector<Case> cases = {
        {"no member references any: the table's own member, in ascending order",
         {},
         {},
         "war3map.wts -4=Minus four\nwar3map.wts 1=One\nwar3map.wts 7=Seven\nwar3map.wts 12=Twelve\n"
         "war3map.wts 123=A hundred\nand twenty-three\nwar3map.wts 2147483647=Most\n"},
        {"leading zeros, a longer number that begins with the same digits, the prefix at the very end",
         {"\x19\0\0\0TRIGSTR_007\0TRIGSTR_0012x\0end TRIGSTR_"s},
         {1, 123, -4, 2147483647},
         "war3map.w3i 7=Seven\nwar3map.w3i 12=Twelve\n"},
        {"a number in two members: the first; a reference that ends the bytes",
         {"", "call SetMapName(\"TRIGSTR_12\")", "TRIGSTR_12\nTRIGSTR_7"},
         {1, 123, -4, 2147483647},
         "war3map.j 7=Seven\nwar3map.wtg 12=Twelve\n"},
        {"a value past the numbers' range is no number of the table, whatever its leading zeros",
         {"TRIGSTR_2147483648 TRIGSTR_99999999999 TRIGSTR_0000000000012"},
         {1, 7, 123, -4},
         "war3map.w3i 12=Twelve\nwar3map.wts 2147483647=Most\n"},
        {"no digits, a sign, a blank, small letters, a prefix within a prefix: only digits right after it",
         {"TRIGSTR_x TRIGSTR_-4 TRIGSTR_ 7 trigstr_12 TRIGSTR_TRIGSTR_123"},
         {1, 2147483647},
         "war3map.wts -4=Minus four\nwar3map.wts 7=Seven\nwar3map.wts 12=Twelve\nwar3map.w3i 123=A hundred\n"
         "and twenty-three\n"},
        {"a number that object data uses is none of the map's texts, wherever else it is referenced",
         {"TRIGSTR_1 TRIGSTR_7 TRIGSTR_999"},
         {7, 12, 123, -4, 5, 2147483647},
         "war3map.w3i 1=One\n"},
    };
    // Index 0 is the table's own member, named when nothing references a number. The texts of a
    // case begin at index 1: the first stands for war3map.w3i, the second for war3map.wtg, the
    // third for war3map.j.
    const std::vector<std::string> names = {"war3map.wts", "war3map.w3i", "war3map.wtg", "war3map.j"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TriggerStringTable table(strings);
        StringUses uses(table);
        for (const std::int32_t number : c.objectData) uses.noteObjectData(number);
        for (std::size_t member = 0; member < c.members.size(); ++member) {
            // The index is shifted by one to skip the table's own member: in the case of two
            // members, 12 is first seen at index 2, war3map.wtg, and 7 at index 3, war3map.j.
            uses.scan(c.members[member], static_cast<std::uint8_t>(member + 1));
        }
        MapTextLines records;
        EXPECT_TRUE(unitnames::writeMapTexts(uses, table, names, records));
        // Comparing one joined string also catches a wrong order, a repeated number or an extra
        // record.
        EXPECT_EQ(records.lines, c.lines);
    }
}

}  // namespace
