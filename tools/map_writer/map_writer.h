// Builds unit data and real map archives for the tests, the sample map and the
// benchmarks, through the archive library's writing functions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace unitnames::mapwriter {

// A modification: value type 3 carries `text`, any other type `value`.
struct UnitModification {
    std::string fieldCode;  // four bytes
    std::uint32_t valueType = 3;
    std::string text;
    std::uint32_t value = 0;
    // In the kinds with levels (doodads, abilities, upgrades) only: the level
    // (a doodad's variation) and the data pointer.
    std::int32_t level = 0;
    std::uint32_t dataPointer = 0;
};

// Format version 3 groups an object's modifications in sets, each with a
// flag; earlier versions hold one set without a header.
struct ModificationSet {
    std::uint32_t flag = 0;
    std::vector<UnitModification> modifications;
};

struct UnitObject {
    std::string codes;  // up to eight bytes, padded with zero bytes
    std::vector<UnitModification> modifications;
    // Version 3 only: the object's sets, any number, none included. Left
    // out, the object has one set with flag 0 holding `modifications`.
    std::optional<std::vector<ModificationSet>> sets = std::nullopt;
};

// Object data of any kind in the unit data's format (the name is the first
// kind's, units).
struct UnitData {
    std::uint32_t leadingValue = 2;  // the format version
    std::vector<UnitObject> originalObjects;
    std::vector<UnitObject> customObjects;
    // Every modification carries a level and a data pointer after its value
    // type: the layout of doodads, abilities and upgrades.
    bool withLevels = false;
};

std::string encodeUnitData(const UnitData& data);

// Reads the fixture listing of object data, a line each:
//   # comment            ignored, as are blank lines
//   levels                the layout of the kinds with levels (doodads,
//                         abilities, upgrades)
//   [original] / [custom]  the table the following objects go to
//   version N             the format version (default 2)
//   object CODES          a new object record
//   set FLAG              version 3: a new set of the object's modifications
//                         (without one, the object has one set with flag 0)
//   level N               with levels: the level of the object's
//                         modifications that follow (from 0 at each object)
//   FIELD 3 TEXT          a text modification (TEXT is the rest of the line)
//   FIELD TYPE NUMBER     any other modification
// Throws std::runtime_error naming the line when a line does not fit.
UnitData parseUnitListing(std::string_view listing);

// Synthetic data for measurements. Every object sets a name, a proper name
// through a reference to one of `stringCount` trigger strings, and a suffix,
// among fields the report passes over, as real maps do; `withNames` false
// leaves the three name fields out. With `distinct` objects (0: as many as
// there are), the objects repeat, codes and names, as objects copied in the
// editor do: each name comes objects / distinct times.
UnitData generateUnitData(unsigned long objects, unsigned long stringCount, bool withNames = true,
                          unsigned long distinct = 0);
// The same objects as current editors save them: "war3map.w3u" of version 3
// without the name fields, and "war3mapSkin.w3u" of version 3 holding them.
struct CurrentUnitData {
    UnitData unitData;
    UnitData skinUnitData;
};
CurrentUnitData generateCurrentUnitData(unsigned long objects, unsigned long stringCount);
// Object data of another kind as current editors save it, version 3, for
// measurements: `objects` objects, each setting the text fields
// `nameFields` (literal text in the first, references to the `stringCount`
// trigger strings in the others) among fields the report passes over; in the kinds
// `withLevels`, the names of `levels` levels from 1. `namesInSkin`: the
// names in the skin twin, the other fields in the main member (as every kind
// but doodads keeps them); else all in the main member and the twin empty.
// `codeLetter` begins each custom object's code.
CurrentUnitData generateKindData(unsigned long objects, unsigned long stringCount,
                                 const std::vector<std::string>& nameFields, bool withLevels, int levels,
                                 bool namesInSkin, char codeLetter);
// `count` trigger strings numbered from 0, with CR LF line ends.
std::string generateTriggerStrings(unsigned long count);

// The map information ("war3map.w3i") as the editor saves it (format version
// 25), with these texts (TRIGSTR_ references, as editors write them, or
// literal text) and the rest of its header zero: what the tool looks in for
// references.
struct MapInfo {
    std::string name;
    std::string author;
    std::string description;
    std::string players;  // the recommended players
    std::string loadingText;
};
std::string encodeMapInfo(const MapInfo& info);
// Reads the fixture listing of map information, a line each: `name TEXT`,
// `author TEXT`, `description TEXT`, `players TEXT`, `loading TEXT`; `#`
// begins a comment. Throws std::runtime_error naming a line that does not
// fit.
MapInfo parseMapInfoListing(std::string_view listing);
// A script (war3map.j) of at least `size` bytes, as the editor writes one:
// functions that show the texts of the numbers from `first`, `count` of
// them in turn, and code that uses no trigger string between them.
std::string generateScript(std::size_t size, unsigned long first, unsigned long count);
// A script of `calls` calls of the game's display functions, each with a
// text of its own as a literal (some with an escape, some concatenated), as
// maps whose triggers show literal texts hold them. Not `shown`: each
// function's name with an "x" before it, so that no call is of a display
// function.
std::string generateDisplayScript(unsigned long calls, bool shown = true);
// A language's own trigger strings for a map of `count`: every other number,
// from 0, translated into the language `code`.
std::string generateLanguageStrings(unsigned long count, const std::string& code);
// The codes of `count` of the game's languages (at most 19), German first.
std::vector<std::string> gameLanguageCodes(std::size_t count);

// Trigger strings of many small blocks, as hostile maps make them to grow
// the index of a reader that keeps an entry per block, of at most `size`
// bytes:
enum class ManyBlocks {
    kOneNumber,         // blocks of one line "A" and no id line (all under 0), the last "Last"
    kTwoNumbersInTurn,  // "A" under "STRING 1" and "B" under "STRING 2" in turn, the last "Last" under 1
    kCountingUp,        // under numbers counting up from 0, each the number modulo 1000
};
std::string generateManyBlocks(ManyBlocks shape, std::size_t size);

// How a member is stored in the archive.
enum class Packing { kStored, kZlib, kBzip2, kImplode, kZlibEncrypted, kSingleUnitBzip2 };

struct Member {
    std::string name;
    std::string bytes;
    Packing packing = Packing::kZlib;
    // The Windows locale ID it is stored under; 0, neutral, for most.
    // Older editors store a language's "war3map.wts" under its ID.
    std::uint16_t locale = 0;
};

struct ArchiveOptions {
    int formatVersion = 1;     // 1, 2 or 4
    bool listfile = true;      // without one, members are found by name only
    bool mapHeader = false;    // a 512-byte map header in front of the archive
    // A weak signature ("(signature)"), as some maps carry: the archive
    // library signs the archive again whenever it writes it.
    bool signature = false;
    // A list of names that names other members than those the archive
    // holds (decoys, of the same lengths), the real members unnamed there,
    // as map protectors write it. Needs the listfile.
    bool decoyListfile = false;
    // The room of the hash table, at the least: the library rounds it up to
    // a power of two, and keeps entries for its own members.
    unsigned maxFiles = 16;
};

// The ways of storing a map that the tests and the fuzz seeds cover: every
// packing, no listfile, format version 4, a map header in front, and the
// hardest combination.
struct ArchiveVariant {
    const char* name;  // usable as a file name
    Packing packing;
    ArchiveOptions options;
};
const std::vector<ArchiveVariant>& archiveVariants();

// Throws std::runtime_error when the library fails.
void writeMapArchive(const std::filesystem::path& path, const std::vector<Member>& members,
                     const ArchiveOptions& options = {});

// Where a member's stored bytes lie in the archive file (for an archive at
// the start of its file), to damage them, and the key they are encrypted
// with, if they are.
struct StoredExtent {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t key = 0;
};
StoredExtent findStoredMember(const std::filesystem::path& path, const std::string& name);

// A member as the archive's hash table holds it: the hashes of its name, its
// locale, and its bytes as they are stored, with their place and how they
// are stored (for the members the tool writes, what it reads instead).
struct StoredMember {
    std::uint32_t nameA = 0;
    std::uint32_t nameB = 0;
    std::uint16_t locale = 0;
    std::uint64_t offset = 0;
    std::uint32_t flags = 0;
    std::string storedBytes;
    bool operator==(const StoredMember&) const = default;
};
// The bytes of the member `name` stored under `locale` in the archive at
// `path`, as the archive library reads it; nothing where it holds none.
std::optional<std::string> readArchiveMember(const std::filesystem::path& path, const std::string& name,
                                             std::uint16_t locale = 0);
// Whether the weak signature of the archive at `path` holds: the archive
// library's verdict.
bool weakSignatureHolds(const std::filesystem::path& path);
// Every member of the archive at `path`, named or not, by its hash table
// entries in their order, as the archive library reads the archive (format
// 1).
std::vector<StoredMember> storedMembers(const std::filesystem::path& path);

// Damage for the tests of hostile archives, in an archive written above
// (with or without a map header). Sets the numbers of hash and block table
// entries that the archive header declares; 0 keeps a number as it is.
void declareTableSizes(const std::filesystem::path& path, std::uint32_t hashTableEntries,
                       std::uint32_t blockTableEntries);
// Sets the size a member declares in the block table, which the archive
// library takes as the number of bytes to give: a few bytes of compressed
// data can declare gigabytes.
void declareMemberSize(const std::filesystem::path& path, const std::string& name, std::uint32_t size);

}  // namespace unitnames::mapwriter
