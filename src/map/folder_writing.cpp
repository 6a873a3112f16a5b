/*
 * Puts changed and new members into a map folder in two phases, so that a fault found in the first
 * changes no member. Staging writes each member's bytes to a temporary file; finishing closes and
 * reads back all of them, and only then commits them one by one in staging order. The list of
 * staged members carries both the temporary files and the expected bytes from one phase to the
 * next. Destruction without a completed finish also tries to remove the folders that adding had to
 * make.
 */
#include "map/folder_writing.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/run_error.h"
#include "map/map_folder.h"
#include "platform/input_file.h"
#include "platform/interrupts.h"
#include "platform/system_error.h"

namespace unitnames {

namespace {

std::string shown(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Whether the file at `path` holds exactly `bytes`.
bool holds(const std::filesystem::path& path, std::string_view bytes, std::string& why) {
    platform::InputFile file;
    if (!file.open(path, why)) return false;
    std::string read(64 << 10, '\0');
    // `at` grows only by chunks that matched in full, so it never passes bytes.size() and substr
    // cannot throw. A file that is too long fails the comparison, as 7 bytes read against 5
    // expected meet a substr of 5; one that is too short fails at its end, where `at` is still
    // below the size.
    for (std::size_t at = 0;;) {
        const long got = file.read(read.data(), read.size(), why);
        if (got < 0) return false;
        if (got == 0) return at == bytes.size();
        if (bytes.substr(at, static_cast<std::size_t>(got)) != std::string_view(read.data(), static_cast<std::size_t>(got))) {
            return false;
        }
        at += static_cast<std::size_t>(got);
    }
}

// "<member>, <member> and <member>", for messages.
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three names give "a, b and c": ", " before the second and " and " before the last. A
        // single name stands alone.
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

}  // namespace

FolderWriting::FolderWriting(std::filesystem::path folder) : folder_(std::move(folder)) {}

FolderWriting::~FolderWriting() {
    // Must come before the folders, since remove takes away a directory only when it is empty.
    staged_.clear();  // the temporary files, removed
    if (finished_) return;
    std::error_code ignored;
    // Newest first, so that a nested folder goes before its parent. A folder that already received
    // a committed member is not empty: it stays, and the error is ignored.
    for (auto made = madeFolders_.rbegin(); made != madeFolders_.rend(); ++made) std::filesystem::remove(*made, ignored);
}

std::string FolderWriting::interrupted(const std::vector<std::string>& written) const {
    const std::string map = displayPath(folder_);
    if (written.empty()) return "unitnames: " + map + ": interrupted before the translation was written; left as it was\n";
    return "unitnames: " + map + ": interrupted while the translation was put in place: " + listed(written) +
           " written, the rest left as it was\n";
}

void FolderWriting::stage(const std::filesystem::path& path, std::string shownName, std::string bytes) {
    const std::string what = displayPath(folder_) + ": " + shownName;
    const auto fail = [&](const std::string& why) { throw RunError(what, why + "; the map is left as it was"); };
    std::unique_ptr<ReplacedFile> file;
    try {
        // The caught message is cut after its path and the ": ", so that fail can name the map and
        // the member instead of the path of the file.
        file = std::make_unique<ReplacedFile>(path, interrupted({}));
    } catch (const RunError& error) {
        // "<path>: <why>"
        fail(error.messages().front().substr(displayPath(path).size() + 2));
    }
    // A member replaced keeps its permissions.
    std::error_code unknown;
    // A new member has no regular file here yet, so its temporary file keeps the permissions it
    // was created with. A failure to copy permissions does not stop the writing.
    const std::filesystem::file_status status = std::filesystem::status(path, unknown);
    if (!unknown && std::filesystem::is_regular_file(status)) {
        std::filesystem::permissions(file->temporaryPath(), status.permissions(), unknown);
    }
    if (const std::optional<std::string> why = file->write(bytes)) fail(*why);
    staged_.push_back({std::move(shownName), std::move(file), std::move(bytes)});
}

void FolderWriting::replace(const MemberPlace& place, std::string bytes) {
    stage(place.file, place.shownName, std::move(bytes));
}

std::string FolderWriting::add(const std::string& name, std::string bytes) {
    // Each folder of the name is found as a member's are, and made where
    // the map lacks it.
    std::filesystem::path relative;
    std::string_view rest = name;
    for (std::size_t separator; (separator = rest.find('\\')) != std::string_view::npos;
         rest.remove_prefix(separator + 1)) {
        const std::string_view part = rest.substr(0, separator);
        std::error_code error;
        // A folder that differs only in case is reused: "_locales" on disk serves for "_Locales",
        // and its spelling goes into the path and the returned name.
        std::filesystem::path entry = findFolderEntry(folder_ / relative, part, error);
        if (entry.empty()) {
            entry = std::filesystem::path(std::u8string(part.begin(), part.end()));
            const bool made = std::filesystem::create_directory(folder_ / relative / entry, error);
            if (error) {
                throw RunError(displayPath(folder_) + ": " + shown(relative / entry),
                               "cannot create: " + error.message() + "; the map is left as it was");
            }
            // create_directory returns false without an error for a directory that is already
            // there. Recording only those really made keeps the destructor away from folders the
            // map had before.
            if (made) madeFolders_.push_back(folder_ / relative / entry);
        }
        relative /= entry;
    }
    std::error_code error;
    std::filesystem::path file = findFolderEntry(folder_ / relative, rest, error);
    // A file already there under this name, whatever its ASCII case, is the one replaced.
    if (file.empty()) file = std::filesystem::path(std::u8string(rest.begin(), rest.end()));
    std::string shownName = shown(relative / file);
    stage(folder_ / relative / file, shownName, std::move(bytes));
    return shownName;
}

void FolderWriting::finish() {
    for (const Staged& member : staged_) {
        const std::string what = displayPath(folder_) + ": " + member.shownName;
        int error = 0;
        if (!member.file->close(error)) {
            throw RunError(what, "cannot write: " + platform::describeSystemError(error) + "; the map is left as it was");
        }
        std::string why;
        if (!holds(member.file->temporaryPath(), member.bytes, why)) {
            throw RunError(what, "cannot write: it does not read back as written" + (why.empty() ? "" : " (" + why + ")") +
                                     "; the map is left as it was");
        }
    }
    // Put in place in the order given: the tables before the object data
    // that references them.
    std::vector<std::string> written;
    for (const Staged& member : staged_) {
        // The interrupt text for this commit already counts the member, while `written` still
        // leaves it out for the error below. If A is in place and B fails, the error says "A
        // written, the rest left as it was".
        std::vector<std::string> inPlace = written;
        inPlace.push_back(member.shownName);
        if (const std::optional<std::string> why = member.file->commit(interrupted(inPlace))) {
            throw RunError(displayPath(folder_) + ": " + member.shownName,
                           *why + (written.empty() ? "; the map is left as it was"
                                                   : "; " + listed(written) + " written, the rest left as it was"));
        }
        written = std::move(inPlace);
    }
    finished_ = true;
}

}  // namespace unitnames
