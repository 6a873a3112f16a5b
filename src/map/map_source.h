// A map as the run reads it: its members, found by name, each read in steps
// into a buffer that its readers may take from while it fills. A map comes
// as an archive (MPQ) or as a folder of member files, as map projects keep
// maps under version control; what reads the members does not know which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/arriving_buffer.h"

namespace unitnames {

class MapWriting;

// One member of a map, opened: the source's own access to its bytes.
class MemberFile {
public:
    virtual ~MemberFile() = default;
    // The size the member declares, before anything is read.
    virtual std::uint64_t size() const = 0;
    // Throws RunError for a member the source cannot read safely; called
    // once the size has passed the limits.
    virtual void checkBeforeReading() {}
    // The memory the source takes while it reads the member, besides the
    // member's own buffer.
    virtual std::uint64_t transientBytes() const { return 0; }
    // How many bytes a read should ask for: few enough that readers can start
    // on the first ones early.
    virtual std::size_t preferredStep() const { return std::size_t{1} << 20; }
    // Reads up to `count` bytes into `into`, where the previous read ended.
    // Fewer than `count` means the member could not be read on (it is
    // damaged, or the file ended early): `whyShort` then says why.
    virtual std::size_t read(char* into, std::size_t count) = 0;
    // Why a member of `size` bytes could not be read past `loaded`.
    virtual std::string whyShort(std::uint64_t loaded, std::uint64_t size) const = 0;
    // The file that holds the member, where it is one of its own (in a map
    // folder); empty in an archive.
    virtual std::filesystem::path filePath() const { return {}; }
    // The locale ID it is stored under, in an archive (0, neutral, for
    // most).
    virtual std::uint16_t locale() const { return 0; }
};

// Where a member lies in its map, to write it back there.
struct MemberPlace {
    std::string name;       // as an archive names it: "_Locales\deDE.w3mod\war3map.wts"
    std::string shownName;  // as messages name it: "_Locales/deDE.w3mod/war3map.wts" in a folder
    std::uint16_t locale = 0;    // in an archive, the locale ID it is stored under
    std::filesystem::path file;  // in a folder, its file
};

// A member opened for loading: its size checked and its buffer allocated.
// Its bytes arrive in the buffer when it is loaded: the member text, exactly
// the bytes it holds, nothing converted.
class MemberLoad {
public:
    MemberLoad(MemberPlace place, std::string what, std::unique_ptr<MemberFile> file,
               std::shared_ptr<ArrivingBuffer> bytes);

    const std::shared_ptr<ArrivingBuffer>& bytes() const { return bytes_; }
    // How messages name the member: "<map path>: <member>".
    const std::string& what() const { return what_; }
    const MemberPlace& place() const { return place_; }
    // Whether `path` names the file that holds the member, where it is one
    // of its own (in a map folder).
    bool isHeldIn(const std::filesystem::path& path) const;
    // Reads the whole member into the buffer in steps, each step's bytes
    // readable as soon as it is read, and closes the buffer and the member.
    // Throws RunError when the member cannot be read in full; the buffer
    // then ends where the readable bytes do.
    void load();

private:
    MemberPlace place_;
    std::string what_;
    std::unique_ptr<MemberFile> file_;
    std::shared_ptr<ArrivingBuffer> bytes_;
};

class MapSource {
public:
    // The most the tool reads of one member, and of all members together.
    // Real maps stay far below it.
    static constexpr std::uint64_t kMemberSizeLimit = std::uint64_t{256} << 20;
    // The most memory a map may take: the archive's tables, the members'
    // buffers, what reading them takes meanwhile, and what the caller builds
    // from them (the trigger strings' index). With what the run takes
    // besides, a few MiB, a run stays under 512 MiB.
    static constexpr std::uint64_t kMemoryLimit = std::uint64_t{480} << 20;

    // The memory that what the caller builds from a member of that size can
    // take.
    using ExtraMemory = std::uint64_t (*)(std::uint64_t memberSize);

    virtual ~MapSource() = default;
    MapSource(const MapSource&) = delete;
    MapSource& operator=(const MapSource&) = delete;

    // How messages name one of its members: "<map path>: <member>".
    std::string describeMember(std::string_view memberName) const;
    // How the map names a member of that name in an archive: the same in an
    // archive; in a folder, with "/" between its folders
    // ("scripts\war3map.j" is "scripts/war3map.j").
    virtual std::string shownName(std::string_view memberName) const { return std::string(memberName); }

    // Opens one member, named as in an archive ("scripts\war3map.j");
    // nothing when the map has no such member (a map may lack some). Throws RunError when the member cannot be opened, is too
    // large, would take the map past its memory (with `extra`, what the
    // caller will build from it), or its buffer cannot be had.
    std::optional<MemberLoad> openMember(const char* memberName, ExtraMemory extra = nullptr);

    // The languages whose own trigger strings the map carries: normalised
    // codes ("deDE"), ascending, each once.
    virtual std::vector<std::string> locales() = 0;

    // Opens the trigger strings of the language `code` (normalised), as
    // openMember opens a member; nothing when the map carries none in it.
    std::optional<MemberLoad> openLocaleStrings(const std::string& code, ExtraMemory extra = nullptr);

    // Memory that the run holds besides the map's for its whole length (the
    // report's writer, a catalog), counted with the map's against
    // kMemoryLimit.
    void reserveMemory(std::uint64_t bytes) { holdMemory(bytes); }
    // What the map leaves of kMemoryLimit so far.
    std::uint64_t memoryLeft() const {
        const std::uint64_t taken = heldMemory_ + transientMemory_;
        return taken < kMemoryLimit ? kMemoryLimit - taken : 0;
    }

    // Whether writing to `path` would change the map: it is the archive, or
    // one of the members opened from the folder.
    virtual bool isPartOfTheMap(const std::filesystem::path& path) const = 0;

    // Starts writing the map, with members replaced or added, to `output`:
    // for an archive, a new archive there (the archive itself, or another
    // file); for a folder, the folder itself. Every member to read must have
    // been loaded, and the map closed.
    virtual std::unique_ptr<MapWriting> startWriting(const std::filesystem::path& output) = 0;

    // What the map is, for messages: "archive" or "map folder".
    virtual const char* kind() const = 0;

    // Releases what the map holds open; nothing can be opened afterwards,
    // and every member opened must have been loaded.
    virtual void close() {}

protected:
    explicit MapSource(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& path() const { return path_; }
    // Memory the map holds from its opening to its end (an archive's tables).
    void holdMemory(std::uint64_t bytes) { heldMemory_ += bytes; }

    // The member's own access, or null when the map has no such member.
    // Throws RunError, naming `what`, when it exists but cannot be opened.
    virtual std::unique_ptr<MemberFile> openMemberFile(const char* memberName, const std::string& what) = 0;

    // The member that holds the trigger strings of `code`, opened, and how
    // messages name it; no file when the map carries none in that language.
    // Throws RunError, naming the member, when it exists but cannot be
    // opened.
    struct FoundMember {
        std::string name;       // as an archive names it
        std::string shownName;  // as messages name it
        std::unique_ptr<MemberFile> file;
    };
    virtual FoundMember openLocaleStringsFile(const std::string& code) = 0;

    // Checks an opened member against the limits and makes its buffer.
    std::optional<MemberLoad> admit(MemberPlace place, std::unique_ptr<MemberFile> file, ExtraMemory extra);

private:

    std::filesystem::path path_;
    std::uint64_t openedBytes_ = 0;  // of the members opened so far
    std::uint64_t heldMemory_ = 0;   // by the map, for the whole run
    std::uint64_t transientMemory_ = 0;  // the most that reading one member takes meanwhile
};

}  // namespace unitnames
