// A map archive written with members replaced or added (see map_writing.h),
// through the archive library's writing functions, as a new archive that
// replaces the one at the output path whole or not at all: the archive is
// copied to a temporary file beside the output, the library writes the
// members into the copy, and the copy is read back and checked against the
// archive before it is renamed into place. The archive itself is never
// written to.
//
// The copy is written as the game reads maps, in format 1: a header that
// names a later format says format 1 in the copy before the library opens
// it, so that the library reads it, and writes it, as the game and the tool
// read it (its later tables, which the game never reads, are left as dead
// bytes). The library replaces a member in place, once the member has been
// opened by its name: a member that the archive's list of names does not name
// has no name in the library until then, and the library's checks stop the
// process on replacing a member without one; removing it first and adding
// it again would stop it on an archive with the tables of format 3 and 4.
//
// Checked before the copy replaces anything: the bytes before the archive's
// header are the same; every member the tool did not write (by every name
// hash and locale the hash table holds, named or not) still has the same
// entry, stored bytes and place; only the members written, the list of
// names, the attributes and the signature differ; and each member written
// reads back, as the tool reads archives, as the bytes written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/header_guard.h"
#include "common/replaced_file.h"
#include "map/map_writing.h"

namespace unitnames {

class ArchiveWriting : public MapWriting {
public:
    // Copies the archive at `archive` to a temporary file beside `output`
    // (which may be the archive itself). Throws RunError when the copy
    // cannot be made.
    ArchiveWriting(std::filesystem::path archive, std::filesystem::path output);
    ~ArchiveWriting() override;

    void replace(const MemberPlace& place, std::string bytes) override;
    std::string add(const std::string& name, std::string bytes) override;
    void finish() override;

private:
    // Copies the archive; `asFormatOne`: its header saying format 1.
    void copyArchive(bool asFormatOne);
    // Opens the copy for writing, once: refuses an archive the library would
    // read otherwise than the game, or could not write.
    void openForWriting();
    void write(const std::string& name, std::uint16_t locale, std::string bytes, bool replacing);
    // Reads the copy back and compares it with the archive.
    void check();
    // The run fails: `why` the translated map cannot be written.
    [[noreturn]] void refuse(const std::string& why) const;
    // The output cannot be written: `why`.
    [[noreturn]] void failOutput(const std::string& why) const;

    std::filesystem::path archive_;
    std::filesystem::path output_;
    DeclaredTables header_;
    std::unique_ptr<ReplacedFile> copy_;
    void* library_ = nullptr;  // the library's handle of the copy, open for writing
    struct Written {
        std::string name;
        std::uint16_t locale;
        std::string bytes;
    };
    std::vector<Written> written_;
};

}  // namespace unitnames
