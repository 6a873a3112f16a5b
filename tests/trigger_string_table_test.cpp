/*
 * Checks how the text of a trigger string table becomes numbered texts, and how references find
 * them. A number is read from an id line, the lines of the block that follows are joined and
 * stored under it, and a TRIGSTR_ reference is read by the same number rules to fetch that text.
 * The tests build their tables from strings and read them through entry(), which gives an empty
 * text for a number without a block.
 */
#include "strings/trigger_string_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;
using unitnames::parseTriggerStringNumber;
using unitnames::resolveTriggerString;
using unitnames::TriggerStringTable;

namespace {

TEST(TriggerStringNumber, ReadsAsAtoiAndSaturatesOutOfRange) {
    // One sign at most is taken, and without a digit right after it the result is 0, as for "+-3"
    // and "- 3". The literal "1\0" "2" is split so that the escape does not take in the 2, and the
    // s suffix keeps the zero byte in the string.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"12", 12},
        {"12\r", 12},
        {"007", 7},
        {"-4", -4},
        {"+9", 9},
        {" \t\n\v\f\r12", 12},
        {"12 // note", 12},
        {"12abc", 12},
        {"1\0" "2"s, 1},
        {"", 0},
        {"x", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"-99999999999999999999999999", -2147483647 - 1},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(parseTriggerStringNumber(text), number) << "text: " << text;
    }
}

// The id line decides the number its block is stored under.
TEST(TriggerStringTable, IdLinesGiveTheirNumbers) {
    // The number is read from the eighth character on, whatever the seventh is: "STRING12" leaves
    // "2", and "STRINGS 5" leaves " 5". A bare "STRING" leaves nothing, which gives 0 and replaces
    // the 5 of the line before.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"STRING 12", 12},
        {"STRING 12\r", 12},
        {"STRING12", 2},
        {"STRING  12", 12},
        {"STRING 12 // note", 12},
        {"STRINGS 5", 5},
        {"STRING x", 0},
        {"STRING -4", -4},
        {"STRING 007", 7},
        {"STRING\r", 0},
        {"STRING 3000000000", 2147483647},
        // A bare "STRING" empties the id text as a seven-byte line does.
        {"STRING 5\nSTRING", 0},
    };
    for (const auto& [idLines, number] : cases) {
        TriggerStringTable table(idLines + "\n{\nText\n}\n");
        EXPECT_EQ(table.entry(number).str(), "Text") << "id lines: " << idLines;
    }
}

// Only the numbers in entries are looked up. An expected "" fits a stored empty text as well as a
// number with no block.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<std::pair<std::int32_t, std::string>> entries;
};

TEST(TriggerStringTable, ParsesBlocks) {
    // Lines end at the LF alone, so with CR LF the lines are "First\r" and "Second\r", joined by a
    // further "\r\n". A zero byte drops the later lines of its block too. After a late byte-order
    // mark the line does not begin with STRING, so the id stays 1 and B replaces A.
    const std::vector<ParseCase> cases = {
        {"LF line ends join lines with CR LF",
         "STRING 1\n{\nAlpha\n}\n\nSTRING 2\n// comment\n{\nFirst\nSecond\n}\n",
         {{1, "Alpha"}, {2, "First\r\nSecond"}}},
        {"CR LF line ends keep each line's CR",
         "STRING 1\r\n{\r\nAlpha\r\n}\r\n\r\nSTRING 2\r\n// comment\r\n{\r\nFirst\r\nSecond\r\n}\r\n",
         {{1, "Alpha\r"}, {2, "First\r\r\nSecond\r"}}},
        {"empty text", "", {{0, ""}, {1, ""}}},
        {"a block without lines keeps the earlier text", "STRING 1\n{\nOld\n}\n{\n}\n", {{1, "Old"}}},
        {"a block of one empty line stores an empty text", "STRING 1\n{\nOld\n}\n{\n\n}\n", {{1, ""}}},
        {"a block of one empty CR LF line stores a CR", "STRING 1\r\n{\r\n\r\n}\r\n", {{1, "\r"}}},
        {"indented braces are not recognised", "STRING 1\n {\n{\nA\n }\nB\n}\n", {{1, "A\r\n }\r\nB"}}},
        {"text after the braces is dropped", "STRING 1\n{ dropped\nA\n} dropped\n", {{1, "A"}}},
        {"an id line inside a block is body text", "STRING 1\n{\nSTRING 2\n}\n", {{1, "STRING 2"}, {2, ""}}},
        {"a block without its own id line reuses the last id", "STRING 1\n{\nA\n}\n{\nB\n}\n", {{1, "B"}}},
        {"a block before any id line goes under 0", "{\nA\n}\nSTRING 1\n", {{0, "A"}}},
        {"the later block under a number wins", "STRING 1\n{\nA\n}\nSTRING 1\n{\nB\n}\n", {{1, "B"}}},
        {"numbers out of order, one of them twice",
         "STRING 5\n{\nE\n}\nSTRING 1\n{\nA\nB\n}\nSTRING 5\n{\nF\nG\n}\nSTRING 3\n{\nC\n}\n",
         {{1, "A\r\nB"}, {3, "C"}, {5, "F\r\nG"}, {4, ""}}},
        {"the same number twice, apart",
         "STRING 1\n{\nA\n}\nSTRING 2\n{\nB\n}\nSTRING 3\n{\nC\n}\n{\nD\n}\nSTRING 1\n{\nE\nF\n}\nSTRING 4\n{\nG\n}\n",
         {{1, "E\r\nF"}, {2, "B"}, {3, "D"}, {4, "G"}}},
        {"many blocks, one number", "STRING 9\n" + [] {
             std::string blocks;
             // Block i holds the number i. As there is one id line for them all, each replaces the
             // text before it under 9.
             for (int i = 0; i < 1000; ++i) blocks += "{\n" + std::to_string(i) + "\n}\n";
             return blocks;
         }(), {{9, "999"}, {0, ""}}},
        {"a block open at the end is dropped", "STRING 1\n{\nA\n}\nSTRING 1\n{\nB\n", {{1, "A"}}},
        {"a last closing line without LF still closes", "STRING 1\n{\nA\n}", {{1, "A"}}},
        {"a zero byte cuts the text", "STRING 1\n{\nA\0B\nC\n}\nSTRING 2\n{\n\0A\n}\n"s, {{1, "A"}, {2, ""}}},
        {"a lone CR does not end a line", "STRING 1\r{\nA\n}\n", {{1, ""}}},
        {"a leading UTF-8 byte-order mark is skipped", "\xEF\xBB\xBFSTRING 7\n{\nA\n}\n", {{7, "A"}, {0, ""}}},
        {"a byte-order mark later is ordinary bytes",
         "STRING 1\n{\nA\n}\n\xEF\xBB\xBFSTRING 2\n{\nB\n}\n",
         {{1, "B"}, {2, ""}}},
    };
    for (const ParseCase& c : cases) {
        TriggerStringTable table(c.text);
        for (const auto& [number, text] : c.entries) {
            EXPECT_EQ(table.entry(number).str(), text) << c.name << ", number " << number;
        }
    }
}

// Line ends fall at every offset of the blocks in which the parse looks for
// them, and texts span several blocks.
TEST(TriggerStringTable, ParsesLinesOfEveryLength) {
    std::string text;
    std::vector<std::string> expected;
    for (int length = 0; length < 200; ++length) {
        const std::string line(static_cast<std::size_t>(length), static_cast<char>('a' + length % 26));
        // The second line is one character longer than the first, so the line ends keep shifting
        // against each other. Length 0 gives an empty first line and the text "\r\nx".
        text += "STRING " + std::to_string(length) + "\n{\n" + line + "\n" + line + "x\n}\n";
        expected.push_back(line + "\r\n" + line + "x");
    }
    TriggerStringTable table(text);
    for (int length = 0; length < 200; ++length) {
        EXPECT_EQ(table.entry(length).str(), expected[static_cast<std::size_t>(length)]) << "length " << length;
    }
    // The last line without its line feed still closes its block.
    text += "STRING 999\n{\n" + std::string(70, 'z') + "\n}";
    EXPECT_EQ(TriggerStringTable(text).entry(999).str(), std::string(70, 'z'));
}

// Blocks under numbers stored before, as many as fill the index several
// times over: the last text of each number wins wherever it stands.
TEST(TriggerStringTable, KeepsTheLastTextOfEachNumberAcrossManyBlocks) {
    constexpr int kNumbers = 1000;
    constexpr int kRounds = 2300;  // 2.3 million blocks
    std::string text;
    // 20 is the length of the longest block: "STRING 999\n" has 11 characters, "{\n" 2, "2299\n" 5
    // and "}\n" 2. The string therefore does not have to grow as it fills.
    text.reserve(std::size_t{kNumbers} * kRounds * 20);
    for (int round = 0; round < kRounds; ++round) {
        for (int number = 0; number < kNumbers; ++number) {
            // Every other number in descending order, so that the index is
            // never sorted as it fills.
            const int id = number % 2 == 0 ? number : kNumbers - number;
            text += "STRING " + std::to_string(id) + "\n{\n" + std::to_string(round) + "\n}\n";
        }
    }
    TriggerStringTable table(text);
    // Goes one past the numbers stored: 1000 has no block and must be empty, the others hold 2299
    // from the last round.
    for (int number = 0; number <= kNumbers; ++number) {
        EXPECT_EQ(table.entry(number).str(), number == kNumbers ? "" : std::to_string(kRounds - 1)) << number;
    }
}

TEST(TriggerStringTable, ResolvesReferences) {
    TriggerStringTable table("STRING 0\n{\nZero\n}\nSTRING 2\n{\nFirst\nSecond\n}\n"
                             "STRING 99999999999\n{\nBig\n}\nSTRING -3\n{\nMinus\n}\n");
    // "002", " 2" and "2abc" are all read as 2, and a reference without digits as 0, hence "Zero".
    // 5000000000 saturates to 2147483647, as the id 99999999999 did, and so finds "Big".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TRIGSTR_2", "First\r\nSecond"},
        {"TRIGSTR_002", "First\r\nSecond"},
        {"TRIGSTR_2abc", "First\r\nSecond"},
        {"TRIGSTR_ 2", "First\r\nSecond"},
        {"TRIGSTR_3", ""},
        {"TRIGSTR_", "Zero"},
        {"TRIGSTR_x", "Zero"},
        {"TRIGSTR_-3", "Minus"},
        {"TRIGSTR_2147483647", "Big"},
        {"TRIGSTR_5000000000", "Big"},
    };
    for (const auto& [reference, text] : cases) {
        EXPECT_EQ(resolveTriggerString(reference, table).str(), text) << reference;
    }
    // Looking up a missing number leaves the stored texts as they were.
    EXPECT_EQ(resolveTriggerString("TRIGSTR_2", table).str(), "First\r\nSecond");
}

// The highest number an id line names, a block stored under it or not: where
// a translated map's new numbers begin.
TEST(TriggerStringTable, KnowsTheHighestNumberItsIdLinesName) {
    // Id lines count outside blocks only. "Inside }" does not begin with the brace, so its block
    // stays open and "STRING 40" is body text: 3 remains the highest. Without an id line there is
    // no value, which is not the same as 0.
    const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
        {"", std::nullopt},
        {"STRING 5\n{\nFive\n}\nSTRING 9\nSTRING 7\n{\nSeven\n}\n", 9},
        {"STRING 3\n{\nThree\n}\nSTRING 12\n", 12},
        {"STRING 3\n{\nThree\n}\n{\nInside }\nSTRING 40\n}\n", 3},
        {"STRING 99999999999\n{\nBig\n}\n", 2147483647},
    };
    for (const auto& [text, highest] : cases) {
        EXPECT_EQ(TriggerStringTable(text).highestIdNumber(), highest) << text;
    }
}

}  // namespace
