/*
 * Builds object data, map information, trigger strings and scripts as plain byte strings and packs
 * them into MPQ archives through StormLib. Listings and generators fill the same structures, the
 * encoders turn those into bytes, and writeMapArchive stores the bytes as members. Another group
 * of functions reopens a finished archive to locate, read or check what was stored. The two
 * declare functions patch size fields directly in the file, so they have to run after
 * writeMapArchive has closed the archive. Errors leave as exceptions, with the library's error
 * code where a library call failed.
 */
#include "map_writer.h"

#include <StormLib.h>

#include "archive/library_signing.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace unitnames::mapwriter {

namespace {

// Writes the low byte first whatever the host's byte order, so 3 becomes 03 00 00 00. Counts,
// types and numbers of the encoded formats go through here.
void appendU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift & 0xFF));
}

// Layout of a list: the number of modifications, then for each one its field code, its type, with
// levels also the level and data pointer, its value, and a closing word. A numeric modification
// without levels takes 16 bytes, with levels 24.
void appendModifications(std::string& out, const std::vector<UnitModification>& modifications, bool withLevels) {
    appendU32(out, static_cast<std::uint32_t>(modifications.size()));
    for (const UnitModification& modification : modifications) {
        std::string field = modification.fieldCode;
        // The code takes exactly four bytes with no length before it: a shorter one is padded with
        // zeros and a longer one cut, or everything after it would shift.
        field.resize(4, '\0');
        out += field;
        appendU32(out, modification.valueType);
        if (withLevels) {
            appendU32(out, static_cast<std::uint32_t>(modification.level));
            appendU32(out, modification.dataPointer);
        }
        // Type 3 is the one with a text of variable length, ended by a zero byte; the other types
        // take one word, so real numbers must already be given as their bit pattern in `value`.
        if (modification.valueType == 3) {
            out += modification.text;
            out.push_back('\0');
        } else {
            appendU32(out, modification.value);
        }
        appendU32(out, 0);
    }
}

void appendObjects(std::string& out, std::uint32_t version, const std::vector<UnitObject>& objects, bool withLevels) {
    appendU32(out, static_cast<std::uint32_t>(objects.size()));
    for (const UnitObject& object : objects) {
        std::string codes = object.codes;
        // Two codes of four bytes each. "h000hfoo" fills both; "hfoo" is followed by four zero
        // bytes, which is how a changed standard object is told from a custom one.
        codes.resize(8, '\0');
        out += codes;
        if (version != 3) {
            appendModifications(out, object.modifications, withLevels);
            continue;
        }
        // Version 3 puts sets between an object and its modifications. An object without sets gets
        // a single set with flag 0 around its own modifications; one whose sets are present but
        // empty is written with a count of 0, and its own modifications are not written.
        const std::vector<ModificationSet> sets = object.sets.value_or(
            std::vector<ModificationSet>{{0, object.modifications}});
        appendU32(out, static_cast<std::uint32_t>(sets.size()));
        for (const ModificationSet& set : sets) {
            appendU32(out, set.flag);
            appendModifications(out, set.modifications, withLevels);
        }
    }
}

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " (library error " + std::to_string(GetLastError()) + ")");
}

struct FlagsAndCompression {
    DWORD flags;
    DWORD compression;
};

// The flags go to SFileCreateFile and the compression to SFileWriteFile, so the two have to agree
// for one member. MPQ_FILE_FIX_KEY makes the encryption key depend on the member's position and
// size too, not on its name alone.
FlagsAndCompression storage(Packing packing) {
    switch (packing) {
        case Packing::kStored: return {0, 0};
        case Packing::kZlib: return {MPQ_FILE_COMPRESS, MPQ_COMPRESSION_ZLIB};
        case Packing::kBzip2: return {MPQ_FILE_COMPRESS, MPQ_COMPRESSION_BZIP2};
        case Packing::kImplode: return {MPQ_FILE_IMPLODE, MPQ_COMPRESSION_PKWARE};
        case Packing::kZlibEncrypted:
            return {MPQ_FILE_COMPRESS | MPQ_FILE_ENCRYPTED | MPQ_FILE_FIX_KEY, MPQ_COMPRESSION_ZLIB};
        case Packing::kSingleUnitBzip2: return {MPQ_FILE_COMPRESS | MPQ_FILE_SINGLE_UNIT, MPQ_COMPRESSION_BZIP2};
    }
    // Reached only by a value outside the enumeration, which is then stored uncompressed.
    return {0, 0};
}

// A file that cannot be opened reads as an empty string; in the patching functions archiveStart
// then throws because it finds no header.
std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeWholeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t wordAt(const std::string& bytes, std::size_t at) {
    std::uint32_t word = 0;
    // Goes from the highest byte down, the reverse of appendU32. The cast keeps a byte such as
    // 0xFF from being sign-extended over the upper bits, and at() throws for a position past the
    // end, so a table that lies outside the file ends in an exception.
    for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return word;
}

void setWordAt(std::string& bytes, std::size_t at, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>(word >> (8 * i));
}

// Where the archive starts: at the file's start, or behind a map header.
std::size_t archiveStart(const std::string& bytes) {
    // An archive header lies at a multiple of 512 bytes, so the one behind writeMapArchive's map
    // header is found in the second step. All 32 bytes of the header must fit, as the callers go
    // on to use its fields up to offset 31.
    for (std::size_t at = 0; at + 32 <= bytes.size(); at += 512) {
        if (bytes.compare(at, 4, "MPQ\x1A") == 0) return at;
    }
    throw std::runtime_error("no archive header");
}

// The format's table cipher, to rewrite the encrypted block table.
const std::vector<std::uint32_t>& cryptTable() {
    // Built once, on first use. The table is five groups of 256 values, and the inner loop fills
    // the same index in each group before the outer one moves on. That order matters because a
    // single seed runs through all the values. Each value joins the low halves of two seed steps:
    // the first two give 0x55C6 and 0x36E2, so entry 0 is 0x55C636E2.
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> values(0x500);
        std::uint32_t seed = 0x00100001;
        for (std::uint32_t index = 0; index < 0x100; ++index) {
            for (std::uint32_t i = 0, at = index; i < 5; ++i, at += 0x100) {
                seed = (seed * 125 + 3) % 0x2AAAAB;
                const std::uint32_t high = (seed & 0xFFFF) << 16;
                seed = (seed * 125 + 3) % 0x2AAAAB;
                values[at] = high | (seed & 0xFFFF);
            }
        }
        return values;
    }();
    return table;
}

// Encrypts (or, `decrypt` true, decrypts) `words` words at `at` with `key`.
void cipherWords(std::string& bytes, std::size_t at, std::size_t words, std::uint32_t key, bool decrypt) {
    // The mix carries every earlier plain word forward, so a table must be processed from its
    // first word and in full; starting in the middle would give garbage. The key is a copy, which
    // lets a caller pass the same one for both directions.
    std::uint32_t mix = 0xEEEEEEEE;
    for (std::size_t i = 0; i < words; ++i) {
        mix += cryptTable()[0x400 + (key & 0xFF)];
        const std::uint32_t stored = wordAt(bytes, at + 4 * i);
        const std::uint32_t result = stored ^ (key + mix);
        setWordAt(bytes, at + 4 * i, result);
        // XOR undoes itself, so both directions compute `result` alike. They differ only in which
        // side is the plain word, and the mix must take the plain one or the two passes would
        // drift apart after the first word.
        const std::uint32_t plain = decrypt ? result : stored;
        key = ((~key << 0x15) + 0x11111111) | (key >> 0x0B);
        mix = plain + mix + (mix << 5) + 3;
    }
}

}  // namespace

// The leading value is both written and used as the version that selects the layout of the
// objects. Both tables are always written, original before custom: data without objects still
// takes 12 bytes, the version and two counts of 0.
std::string encodeUnitData(const UnitData& data) {
    std::string out;
    appendU32(out, data.leadingValue);
    appendObjects(out, data.leadingValue, data.originalObjects, data.withLevels);
    appendObjects(out, data.leadingValue, data.customObjects, data.withLevels);
    return out;
}

// Reads a listing line by line and keeps three things between lines: the current table, its last
// object and the current level. Lines that are no keyword are modifications such as "unam 3
// TRIGSTR_1" and go to the last object of the current table. Objects before any section heading
// count as original.
UnitData parseUnitListing(std::string_view listing) {
    UnitData data;
    std::vector<UnitObject>* table = &data.originalObjects;
    std::istringstream lines{std::string(listing)};
    std::string line;
    std::int32_t level = 0;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Throws, so the code after a call of it can rely on the condition that was checked, for
        // instance that table->back() exists.
        const auto bad = [&](const char* why) {
            throw std::runtime_error("unit listing line " + std::to_string(number) + ": " + why);
        };
        if (line == "levels") {
            data.withLevels = true;
        } else if (line == "[original]") {
            table = &data.originalObjects;
        } else if (line == "[custom]") {
            table = &data.customObjects;
        } else if (line.starts_with("version ")) {
            data.leadingValue = static_cast<std::uint32_t>(std::stoul(line.substr(8)));
        } else if (line.starts_with("object ")) {
            table->push_back({line.substr(7), {}, {}});
            // A level holds for the modifications that follow it until the next "level" or
            // "object" line; without this reset an object would start with the level of the one
            // before.
            level = 0;
        } else if (line.starts_with("level ")) {
            if (!data.withLevels) bad("a level in a listing without levels");
            level = static_cast<std::int32_t>(std::stol(line.substr(6)));
        } else if (line.starts_with("set ")) {
            if (table->empty()) bad("a set before the first object");
            auto& sets = table->back().sets;
            // The first "set" line switches the object to sets, and later modifications go to its
            // newest set. Modifications listed before that line stay in the object's own list,
            // which appendObjects leaves out once there are sets, so the "set" line has to come
            // first.
            if (!sets) sets.emplace();
            sets->push_back({static_cast<std::uint32_t>(std::stoul(line.substr(4))), {}});
        } else {
            if (table->empty()) bad("a modification before the first object");
            std::istringstream fields(line);
            UnitModification modification;
            modification.level = level;
            if (!(fields >> modification.fieldCode >> modification.valueType)) bad("expected FIELD TYPE VALUE");
            if (modification.valueType == 3) {
                // Skips the blanks after the type and takes the rest of the line, so a text may
                // contain spaces. A missing text stays empty.
                std::getline(fields >> std::ws, modification.text);
            } else if (!(fields >> modification.value)) {
                bad("expected a number");
            }
            UnitObject& object = table->back();
            (object.sets ? object.sets->back().modifications : object.modifications).push_back(std::move(modification));
        }
    }
    return data;
}

// The output depends on the arguments alone, so equal calls give equal bytes. Even indexes become
// changed standard objects and odd ones custom objects.
UnitData generateUnitData(unsigned long objects, unsigned long stringCount, bool withNames,
                          unsigned long distinct) {
    UnitData data;
    for (unsigned long copy = 0; copy < objects; ++copy) {
        // With `distinct` set, the indexes start over: 5 objects with 2 distinct ones use 0, 1, 0,
        // 1, 0, so codes and texts repeat as well. Zero makes every object its own.
        const unsigned long i = distinct == 0 ? copy : copy % distinct;
        const std::string n = std::to_string(i);
        // Custom objects carry their own code and the code they derive from;
        // changed standard objects only their own.
        std::string codes = "h000hfoo";
        // Writes the index in base 36 into characters 3 down to 1 and leaves the leading letter
        // and the base code alone: index 37 gives "h011hfoo". Three digits cover 46,656 indexes;
        // after that the codes start again at "h000".
        for (unsigned long rest = i, at = 3; at > 0 && rest > 0; rest /= 36, --at) {
            codes[at] = "0123456789abcdefghijklmnopqrstuvwxyz"[rest % 36];
        }
        const bool custom = i % 2 != 0;
        UnitObject object{custom ? codes : codes.substr(0, 4), {}};
        if (withNames) {
            // The reference advances by stringCount / objects, at least 1, and wraps at
            // stringCount: with 100 objects and 1000 strings object 7 refers to string 70, with 10
            // objects and 4 strings object 5 refers to string 1. The division is never by zero, as
            // this loop does not run without objects; no strings at all gives TRIGSTR_0.
            object.modifications = {
                {"unam", 3, "Footman Captain of the Watch " + n, 0},
                // References spread over the whole table.
                {"upro", 3, "TRIGSTR_" + std::to_string(stringCount == 0 ? 0 : i * std::max(1UL, stringCount / objects) % stringCount), 0},
                {"unsf", 3, "(Level " + std::to_string(i % 10 + 1) + " Veteran of Many Battles)", 0},
            };
        }
        object.modifications.insert(object.modifications.end(), {
            {"uhpm", 0, "", 420},
            {"umpm", 0, "", 200},
            {"ua1b", 0, "", 12},
            {"udef", 1, "", 0x40000000},
            {"uico", 3, "ReplaceableTextures\\CommandButtons\\BTNFootman" + n + ".blp", 0},
        });
        (custom ? data.customObjects : data.originalObjects).push_back(std::move(object));
    }
    return data;
}

CurrentUnitData generateCurrentUnitData(unsigned long objects, unsigned long stringCount) {
    // Starts from two equal copies and strips from each what belongs in the other, so both members
    // list the same objects in the same order and with the same codes.
    CurrentUnitData current{generateUnitData(objects, stringCount), generateUnitData(objects, stringCount)};
    current.unitData.leadingValue = 3;
    current.skinUnitData.leadingValue = 3;
    // The text fields go to the skin member, the rest stay.
    const auto keep = [](UnitData& data, bool texts) {
        for (std::vector<UnitObject>* table : {&data.originalObjects, &data.customObjects}) {
            for (UnitObject& object : *table) {
                // Erases where "is a text" differs from what this member keeps. The icon path is
                // of type 3 as well and so moves to the skin member with the names.
                std::erase_if(object.modifications,
                              [&](const UnitModification& m) { return (m.valueType == 3) != texts; });
            }
        }
    };
    keep(current.unitData, false);
    keep(current.skinUnitData, true);
    return current;
}

// Makes objects of a kind given by its text fields and a code letter: 'A' gives codes from
// "A000Afoo" on. The skin member gets an entry for each object even when the names stay in the
// main member; those entries are then empty, and it is up to the caller to leave that member out.
CurrentUnitData generateKindData(unsigned long objects, unsigned long stringCount,
                                 const std::vector<std::string>& nameFields, bool withLevels, int levels,
                                 bool namesInSkin, char codeLetter) {
    CurrentUnitData data;
    for (UnitData* member : {&data.unitData, &data.skinUnitData}) {
        member->leadingValue = 3;
        // The level words are a property of a whole member, so both members must agree with the
        // levels given to the modifications below.
        member->withLevels = withLevels;
    }
    const int levelCount = withLevels ? std::max(1, levels) : 1;
    for (unsigned long i = 0; i < objects; ++i) {
        const std::string n = std::to_string(i);
        std::string codes = std::string(1, codeLetter) + "000" + std::string(1, codeLetter) + "foo";
        for (unsigned long rest = i, at = 3; at > 0 && rest > 0; rest /= 36, --at) {
            codes[at] = "0123456789abcdefghijklmnopqrstuvwxyz"[rest % 36];
        }
        const bool custom = i % 2 != 0;
        std::vector<UnitModification> names;
        // With levels this runs from 1 to levelCount, without them once at level 0. Three fields
        // at two levels give six modifications.
        for (int level = withLevels ? 1 : 0; level < (withLevels ? levelCount + 1 : 1); ++level) {
            for (std::size_t f = 0; f < nameFields.size(); ++f) {
                UnitModification name{nameFields[f], 3, {}, 0, level, 0};
                // The first field gets a literal text and the others references that follow on
                // from the object's index: object 5 refers to string 6 in its second field, or to
                // string 0 if there are only 6 strings.
                name.text = f == 0 ? "Object " + n + " of the Watch, rank " + std::to_string(level)
                                   : "TRIGSTR_" + std::to_string(stringCount == 0 ? 0 : (i + f) % stringCount);
                names.push_back(std::move(name));
            }
        }
        const std::vector<UnitModification> others = {
            {"ahdu", 2, "", 0x40000000},
            {"acdn", 2, "", 0x41200000},
            {"aart", 3, "ReplaceableTextures\\CommandButtons\\BTNObject" + n + ".blp", 0},
        };
        UnitObject main{custom ? codes : codes.substr(0, 4), others, std::nullopt};
        // Takes its codes from `main`, so it has to be built before `main` is moved into its
        // table.
        UnitObject skin{main.codes, {}, std::nullopt};
        if (namesInSkin) {
            skin.modifications = std::move(names);
        } else {
            main.modifications.insert(main.modifications.begin(), names.begin(), names.end());
        }
        (custom ? data.unitData.customObjects : data.unitData.originalObjects).push_back(std::move(main));
        (custom ? data.skinUnitData.customObjects : data.skinUnitData.originalObjects).push_back(std::move(skin));
    }
    return data;
}

// Numbers run from 0 to count - 1, the range that the generators' references are wrapped to when
// they are given the same count.
std::string generateTriggerStrings(unsigned long count) {
    std::string strings;
    for (unsigned long i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        strings += "STRING " + n + "\r\n{\r\nCaptain " + n + " of the Watch\r\n}\r\n\r\n";
    }
    return strings;
}

namespace {

// A text of the map information: its bytes and a zero byte.
void appendText(std::string& out, const std::string& text) {
    out.append(text).push_back('\0');
}

}  // namespace

// The format has neither field names nor offsets: a reader finds each value by reading all those
// before it. An empty text must therefore still write its zero byte, and a field added, dropped or
// resized shifts everything behind it.
std::string encodeMapInfo(const MapInfo& info) {
    std::string out;
    appendU32(out, 25);    // format version
    appendU32(out, 7);     // saves
    appendU32(out, 6059);  // editor version
    appendText(out, info.name);
    appendText(out, info.author);
    appendText(out, info.description);
    appendText(out, info.players);
    out.append(8 * 4 + 4 * 4, '\0');  // camera bounds and their complements
    appendU32(out, 96);                // playable width and height
    appendU32(out, 96);
    appendU32(out, 0x8000);  // flags
    out.push_back('L');      // the main ground type: Lordaeron Summer
    appendU32(out, 0xFFFFFFFF);  // no loading screen of a campaign
    appendText(out, "");         // loading screen model
    appendText(out, info.loadingText);
    appendText(out, "");  // loading screen title and subtitle
    appendText(out, "");
    appendU32(out, 0);    // game data set
    for (int i = 0; i < 4; ++i) appendText(out, "");  // prologue screen
    out.append(4 + 3 * 4 + 4, '\0');  // terrain fog
    appendU32(out, 0);                // weather
    appendText(out, "");              // sound environment
    out.push_back('\0');              // light environment
    out.append("\xFF\xFF\xFF\xFF", 4);  // water tint
    // Each of these is the count of a list, so a zero means that no entries follow.
    for (int i = 0; i < 6; ++i) appendU32(out, 0);  // players, forces, upgrades, techs, random tables
    return out;
}

MapInfo parseMapInfoListing(std::string_view listing) {
    MapInfo info;
    std::istringstream lines{std::string(listing)};
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Only the first space separates key and text; further ones belong to the text. A key
        // without a space sets an empty text, and when a key is repeated the last line wins.
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string text = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "name") {
            info.name = text;
        } else if (key == "author") {
            info.author = text;
        } else if (key == "description") {
            info.description = text;
        } else if (key == "players") {
            info.players = text;
        } else if (key == "loading") {
            info.loadingText = text;
        } else {
            throw std::runtime_error("map information listing line " + std::to_string(number) + ": unknown key " + key);
        }
    }
    return info;
}

std::string generateScript(std::size_t size, unsigned long first, unsigned long count) {
    std::string script =
        "//===========================================================================\n"
        "// Trigger: the texts of the map, shown in turn\n"
        "//===========================================================================\n"
        "globals\n    trigger gg_trg_Texts = null\nendglobals\n\n";
    // Stops only when the size is reached and each of the `count` strings has been used once, and
    // only after a whole function. `size` is thus a lower bound, which many strings can push the
    // script well past.
    for (unsigned long i = 0; script.size() < size || (count > 0 && i < count); ++i) {
        const std::string n = std::to_string(i);
        script += "function Trig_Texts_Actions_" + n + " takes nothing returns nothing\n"
                  "    local integer index = " + n + "\n"
                  "    call SetUnitLifePercentBJ(GetTriggerUnit(), 100.00)\n";
        // With first = 100 and count = 10, function 12 shows TRIGSTR_102. The check also keeps the
        // modulo from dividing by zero.
        if (count > 0) {
            script += "    call DisplayTextToForce(GetPlayersAll(), \"TRIGSTR_" + std::to_string(first + i % count) + "\")\n";
        }
        script += "endfunction\n\n";
    }
    return script;
}

std::string generateDisplayScript(unsigned long calls, bool shown) {
    std::string script = "globals\n    quest gg_quest = null\nendglobals\n\n";
    // The "x" turns each call into one of another function, such as xDisplayTextToForce, while the
    // texts and the shape of the script stay the same and its size grows by one byte a call.
    const std::string call = shown ? "    call " : "    call x";
    for (unsigned long i = 0; i < calls; ++i) {
        const std::string n = std::to_string(i);
        script += "function Trig_Show_" + n + " takes nothing returns nothing\n";
        // Four forms in turn: a plain literal, a literal joined to an expression, one with an
        // escaped line break (a backslash and an n in the script) and one that begins with a plus
        // sign.
        switch (i % 4) {
            case 0:
                script += call + "DisplayTextToForce(GetPlayersAll(), \"The gate number " + n + " has fallen!\")\n";
                break;
            case 1:
                script += call + "DisplayTimedTextToPlayer(GetTriggerPlayer(), 0, 0, 10.00, \"Gold of " + n +
                          ": \" + I2S(GetPlayerState(GetTriggerPlayer(), PLAYER_STATE_RESOURCE_GOLD)))\n";
                break;
            case 2:
                script += call + "QuestSetDescription(gg_quest, \"Hold the gate " + n + "\\nuntil the snows melt.\")\n";
                break;
            default:
                script += call + "CreateTextTagUnitBJ(\"+" + n + " gold\", GetTriggerUnit(), 0, 10, 100, 80, 0, 0)\n";
                break;
        }
        script += "endfunction\n\n";
    }
    return script;
}

std::string generateLanguageStrings(unsigned long count, const std::string& code) {
    std::string strings;
    // Only even numbers are translated: a count of 5 gives 0, 2 and 4. The code in each text tells
    // the languages apart.
    for (unsigned long i = 0; i < count; i += 2) {
        const std::string n = std::to_string(i);
        strings += "STRING " + n + "\r\n{\r\nHauptmann " + n + " der Wache (" + code + ")\r\n}\r\n\r\n";
    }
    return strings;
}

std::vector<std::string> gameLanguageCodes(std::size_t count) {
    // German first: the language of the benchmark's single translation.
    static const std::vector<std::string> codes = {"deDE", "csCZ", "enGB", "enUS", "esES", "esMX", "frFR",
                                                   "huHU", "itIT", "jaJP", "koKR", "plPL", "ptBR", "ptPT",
                                                   "ruRU", "thTH", "trTR", "zhCN", "zhTW"};
    // Asking for more codes than the list has gives all 19, and asking for 0 gives none.
    return {codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(std::min(count, codes.size()))};
}

// Repeats small blocks up to `size` bytes without cutting one. At 2 MiB, kOneNumber gives 349,523
// blocks of 6 bytes and a last one of 9, which is 2,097,147 bytes in all.
std::string generateManyBlocks(ManyBlocks shape, std::size_t size) {
    const auto block = [shape](unsigned long i) -> std::string {
        switch (shape) {
            case ManyBlocks::kOneNumber: return "{\nA\n}\n";
            case ManyBlocks::kTwoNumbersInTurn: return i % 2 == 0 ? "STRING 1\n{\nA\n}\n" : "STRING 2\n{\nB\n}\n";
            case ManyBlocks::kCountingUp: break;
        }
        return "STRING " + std::to_string(i) + "\n{\n" + std::to_string(i % 1000) + "\n}\n";
    };
    // Differs from the texts before it under the same number, so a reader that keeps the first
    // text instead of the last one shows up. Counting up repeats no number and needs no such
    // block.
    const std::string last = shape == ManyBlocks::kOneNumber          ? "{\nLast\n}\n"
                             : shape == ManyBlocks::kTwoNumbersInTurn ? "STRING 1\n{\nLast\n}\n"
                                                                      : "";
    std::string text;
    text.reserve(size);
    for (unsigned long i = 0;; ++i) {
        const std::string next = block(i);
        // Reserves room for the closing block before taking another one; otherwise that block
        // would push the text past `size`.
        if (text.size() + next.size() + last.size() > size) break;
        text += next;
    }
    return text + last;
}

// The names must stay distinct and usable in file names, as make_fuzz_seeds names a seed after
// each. Options that are not listed keep their defaults.
const std::vector<ArchiveVariant>& archiveVariants() {
    static const std::vector<ArchiveVariant> variants = {
        {"stored", Packing::kStored, {}},
        {"zlib", Packing::kZlib, {}},
        {"bzip2", Packing::kBzip2, {}},
        {"implode", Packing::kImplode, {}},
        {"encrypted", Packing::kZlibEncrypted, {}},
        {"no_listfile", Packing::kZlib, {.listfile = false}},
        {"version4", Packing::kZlib, {.formatVersion = 4}},
        {"map_header", Packing::kZlib, {.mapHeader = true}},
        {"encrypted_no_listfile_map_header", Packing::kZlibEncrypted, {.listfile = false, .mapHeader = true}},
    };
    return variants;
}

namespace {

// Replaces each name of the archive's list of names, stored as it is, by a
// decoy of the same length that names no member.
void writeDecoyNames(const std::filesystem::path& path) {
    // Overwriting in place works because writeMapArchive stores this list uncompressed and
    // unencrypted when decoys are asked for. Line ends, backslashes and dots stay, so
    // "war3map.w3u" becomes "xxxxxxx.xxx" and the list keeps its length and number of lines.
    const StoredExtent list = findStoredMember(path, "(listfile)");
    std::string bytes = readWholeFile(path);
    for (std::size_t at = list.offset; at < list.offset + list.size; ++at) {
        const char c = bytes[at];
        if (c != '\r' && c != '\n' && c != '\\' && c != '.') bytes[at] = 'x';
    }
    writeWholeFile(path, bytes);
}

}  // namespace

void writeMapArchive(const std::filesystem::path& path, const std::vector<Member>& members,
                     const ArchiveOptions& options) {
    // With a map header the library first writes to a neighbouring ".mpq" file, whose bytes are
    // then copied behind the header into `path`.
    const std::filesystem::path archivePath =
        options.mapHeader ? std::filesystem::path(path.string() + ".mpq") : path;
    // Callers such as make_fuzz_seeds write to one path again and again, and each archive has to
    // start from no file. Removing a file that does not exist is no error here.
    std::filesystem::remove(archivePath);

    SFILE_CREATE_MPQ create{};
    create.cbSize = sizeof create;
    create.dwMpqVersion = options.formatVersion == 4   ? MPQ_FORMAT_VERSION_4
                          : options.formatVersion == 2 ? MPQ_FORMAT_VERSION_2
                                                       : MPQ_FORMAT_VERSION_1;
    create.dwStreamFlags = STREAM_PROVIDER_FLAT | BASE_PROVIDER_FILE;
    // A list of decoys replaces the list's bytes where they lie: stored as
    // they are.
    create.dwFileFlags1 = !options.listfile       ? 0
                          : options.decoyListfile ? MPQ_FILE_EXISTS
                                                  : MPQ_FILE_EXISTS | MPQ_FILE_COMPRESS | MPQ_FILE_ENCRYPTED | MPQ_FILE_FIX_KEY;
    create.dwFileFlags2 = 0;
    // These flags are for the archive's signature member; setting them makes the library sign the
    // archive when it is closed.
    create.dwFileFlags3 = options.signature ? MPQ_FILE_EXISTS : 0;
    create.dwAttrFlags = 0;
    create.dwSectorSize = 0x1000;
    create.dwRawChunkSize = options.formatVersion == 4 ? 0x4000 : 0;
    create.dwMaxFileCount = options.maxFiles;
    HANDLE archive = nullptr;
    if (!SFileCreateArchive2(archivePath.c_str(), &create, &archive)) fail("cannot create " + archivePath.string());
    unitnames::completeLibrarySigning();

    for (const Member& member : members) {
        const auto [flags, compression] = storage(member.packing);
        HANDLE file = nullptr;
        // A member replaces an earlier one only if name and locale both match, so war3map.wts can
        // be added once as neutral and once more under 0x0419.
        if (!SFileCreateFile(archive, member.name.c_str(), 0, static_cast<DWORD>(member.bytes.size()), member.locale,
                             flags | MPQ_FILE_REPLACEEXISTING, &file)) {
            SFileCloseArchive(archive);
            fail("cannot add " + member.name);
        }
        // An empty member has nothing to write but is still created and finished, so it exists
        // with size 0.
        const bool written = member.bytes.empty() ||
                             SFileWriteFile(file, member.bytes.data(), static_cast<DWORD>(member.bytes.size()),
                                            compression);
        // SFileFinishFile comes first in the condition so that it runs, and releases the file
        // handle, even after a failed write.
        if (!SFileFinishFile(file) || !written) {
            SFileCloseArchive(archive);
            fail("cannot write " + member.name);
        }
    }
    // Closing is what writes the tables and the list of names, so an error here means the archive
    // is incomplete even though every member was added.
    if (!SFileCloseArchive(archive)) fail("cannot finish " + archivePath.string());
    // Has to happen before the map header is put in front: the offset findStoredMember returns
    // counts from the archive's start, which equals the position in the file only until then.
    if (options.decoyListfile) writeDecoyNames(archivePath);

    if (options.mapHeader) {
        // The map header: a magic, then the rest of 512 bytes the archive
        // library skips while it searches for the archive header.
        std::string bytes = "HM3W";
        // Exactly 512 bytes, the step archiveStart searches in. Positions inside the archive count
        // from its own header, so they stay valid after the move.
        bytes.resize(512, '\0');
        bytes += readWholeFile(archivePath);
        std::filesystem::remove(archivePath);
        writeWholeFile(path, bytes);
    }
}

// Returns where the stored, possibly compressed bytes lie, how many they are and their key. The
// offset counts from the archive header, so behind a map header it is not the position in the
// file.
StoredExtent findStoredMember(const std::filesystem::path& path, const std::string& name) {
    HANDLE archive = nullptr;
    if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY, &archive)) fail("cannot open " + path.string());
    HANDLE file = nullptr;
    StoredExtent extent;
    const bool found = SFileOpenFileEx(archive, name.c_str(), SFILE_OPEN_FROM_MPQ, &file) &&
                       SFileGetFileInfo(file, SFileInfoByteOffset, &extent.offset, sizeof extent.offset, nullptr) &&
                       SFileGetFileInfo(file, SFileInfoCompressedSize, &extent.size, sizeof extent.size, nullptr) &&
                       SFileGetFileInfo(file, SFileInfoEncryptionKey, &extent.key, sizeof extent.key, nullptr);
    // The handle is still null if the open itself failed. Both handles are closed before fail()
    // throws, as nothing after it would run.
    if (file != nullptr) SFileCloseFile(file);
    SFileCloseArchive(archive);
    if (!found) fail("cannot find " + name);
    return extent;
}

std::optional<std::string> readArchiveMember(const std::filesystem::path& path, const std::string& name,
                                             std::uint16_t locale) {
    HANDLE archive = nullptr;
    if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY | MPQ_OPEN_FORCE_MPQ_V1, &archive)) {
        fail("cannot open " + path.string());
    }
    // The locale is a setting of the whole library, not of this archive, so it goes back to
    // neutral right after the one open that needs it.
    SFileSetLocale(locale);
    HANDLE file = nullptr;
    const bool found = SFileOpenFileEx(archive, name.c_str(), SFILE_OPEN_FROM_MPQ, &file);
    SFileSetLocale(0);
    std::optional<std::string> bytes;
    DWORD stored = 0;
    // The library may fall back to a member of another locale when the wanted one is missing.
    // Comparing the locale of what was opened turns that case into an empty result.
    if (found && SFileGetFileInfo(file, SFileInfoLocale, &stored, sizeof stored, nullptr) && stored == locale) {
        bytes.emplace(SFileGetFileSize(file, nullptr), '\0');
        DWORD read = 0;
        SFileReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr);
        // Cuts the buffer to what was actually read, so a short read leaves no zero bytes at the
        // end.
        bytes->resize(read);
    }
    if (file != nullptr) SFileCloseFile(file);
    SFileCloseArchive(archive);
    return bytes;
}

bool weakSignatureHolds(const std::filesystem::path& path) {
    HANDLE archive = nullptr;
    if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY, &archive)) fail("cannot open " + path.string());
    const DWORD verdict = SFileVerifyArchive(archive);
    SFileCloseArchive(archive);
    // An archive without a signature gives another verdict and so counts as false, like one whose
    // signature does not match.
    return verdict == ERROR_WEAK_SIGNATURE_OK;
}

std::vector<StoredMember> storedMembers(const std::filesystem::path& path) {
    HANDLE archive = nullptr;
    if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY | MPQ_OPEN_FORCE_MPQ_V1, &archive)) {
        fail("cannot open " + path.string());
    }
    const std::string bytes = readWholeFile(path);
    ULONGLONG headerOffset = 0;
    SFileGetFileInfo(archive, SFileMpqHeaderOffset, &headerOffset, sizeof headerOffset, nullptr);
    std::vector<StoredMember> members;
    SFILE_FIND_DATA found{};
    HANDLE search = SFileFindFirstFile(archive, "*", &found, nullptr);
    // An archive in which nothing is found gives a null search handle and an empty list. A found
    // name that cannot be opened is skipped; `continue` still moves on to the next one.
    for (bool more = search != nullptr; more; more = SFileFindNextFile(search, &found)) {
        HANDLE file = nullptr;
        if (!SFileOpenFileEx(archive, found.cFileName, SFILE_OPEN_FROM_MPQ, &file)) continue;
        StoredMember member;
        ULONGLONG offset = 0;
        DWORD size = 0;
        SFileGetFileInfo(file, SFileInfoNameHash1, &member.nameA, sizeof member.nameA, nullptr);
        SFileGetFileInfo(file, SFileInfoNameHash2, &member.nameB, sizeof member.nameB, nullptr);
        SFileGetFileInfo(file, SFileInfoByteOffset, &offset, sizeof offset, nullptr);
        SFileGetFileInfo(file, SFileInfoCompressedSize, &size, sizeof size, nullptr);
        SFileGetFileInfo(file, SFileInfoFlags, &member.flags, sizeof member.flags, nullptr);
        SFileCloseFile(file);
        member.locale = found.lcLocale;
        member.offset = offset;
        // The sum is cut to 32 bits, so an offset may wrap to a place before the header: a header
        // at 0x200 and an offset of 0xFFFFFF00 give 0x100. The raw bytes come from the file
        // itself, still compressed or encrypted.
        const std::size_t at = static_cast<std::uint32_t>(headerOffset + offset);
        // A member that starts past the end of the file keeps empty bytes, and one that runs over
        // the end is cut there.
        if (at < bytes.size()) member.storedBytes = bytes.substr(at, size);
        members.push_back(std::move(member));
    }
    if (search != nullptr) SFileFindClose(search);
    SFileCloseArchive(archive);
    return members;
}

// Changes only the counts in the header, at offsets 24 and 28, and leaves the tables as they are,
// so the header can declare far more entries than the file holds. A count of 0 leaves that field
// unchanged.
void declareTableSizes(const std::filesystem::path& path, std::uint32_t hashTableEntries,
                       std::uint32_t blockTableEntries) {
    std::string bytes = readWholeFile(path);
    const std::size_t header = archiveStart(bytes);
    if (hashTableEntries != 0) setWordAt(bytes, header + 24, hashTableEntries);
    if (blockTableEntries != 0) setWordAt(bytes, header + 28, blockTableEntries);
    writeWholeFile(path, bytes);
}

// Changes the unpacked size in the member's block table entry while its stored data stays the
// same. The library supplies the entry's index; the rest is done on the raw bytes.
void declareMemberSize(const std::filesystem::path& path, const std::string& name, std::uint32_t size) {
    DWORD index = 0;
    {
        HANDLE archive = nullptr;
        if (!SFileOpenArchive(path.c_str(), 0, STREAM_FLAG_READ_ONLY, &archive)) fail("cannot open " + path.string());
        HANDLE file = nullptr;
        const bool found = SFileOpenFileEx(archive, name.c_str(), SFILE_OPEN_FROM_MPQ, &file) &&
                           SFileGetFileInfo(file, SFileInfoFileIndex, &index, sizeof index, nullptr);
        if (file != nullptr) SFileCloseFile(file);
        // The archive is closed before the file is read and rewritten below, so that no open
        // handle gets in the way of the write.
        SFileCloseArchive(archive);
        if (!found) fail("cannot find " + name);
    }
    std::string bytes = readWholeFile(path);
    const std::size_t header = archiveStart(bytes);
    // Offset 20 of the header holds the table's position, counted from the header, and offset 28
    // its number of entries, each of four words.
    const std::size_t table = header + wordAt(bytes, header + 20);
    const std::size_t words = 4 * std::size_t{wordAt(bytes, header + 28)};
    // The whole table is decrypted and encrypted again, since changing one word alters the
    // encrypted form of all that follow. Entry 2 has its size at byte 40 of the table. If the
    // table reaches past the file's end, an exception leaves the file untouched.
    cipherWords(bytes, table, words, MPQ_KEY_BLOCK_TABLE, true);
    setWordAt(bytes, table + 16 * index + 8, size);  // the entry: position, stored size, size, flags
    cipherWords(bytes, table, words, MPQ_KEY_BLOCK_TABLE, false);
    writeWholeFile(path, bytes);
}

}  // namespace unitnames::mapwriter
