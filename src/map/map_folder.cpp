/*
 * Reads a map whose members are plain files, matching archive names with backslashes against the
 * directory entries really present. Names are resolved one part at a time through findFolderEntry,
 * so the spelling on disk is what gets opened. Each member opened has its path recorded, which
 * later decides whether some other path belongs to the map. The languages are searched for once,
 * and the result serves both the list of codes and the opening of their strings. Writing is handed
 * to FolderWriting on the same folder.
 */
#include "map/map_folder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "common/ascii.h"
#include "common/locale_code.h"
#include "common/run_error.h"
#include "map/folder_writing.h"
#include "platform/input_file.h"

namespace unitnames {

namespace {

// A name's bytes: as stored on Linux, UTF-8 on Windows.
std::string nameText(const std::filesystem::path& name) {
    const std::u8string text = name.u8string();
    return std::string(text.begin(), text.end());
}

// A member file of the folder, read as it lies.
class FolderMemberFile : public MemberFile {
public:
    FolderMemberFile(platform::InputFile file, std::filesystem::path path)
        : file_(std::move(file)), path_(std::move(path)) {}

    std::uint64_t size() const override { return file_.size(); }

    // A short total can mean the end of the file or a failed read. Only error_ tells the two
    // apart, and whyShort chooses its message by it.
    std::size_t read(char* into, std::size_t count) override {
        std::size_t total = 0;
        // A file gives fewer bytes than asked only at its end.
        while (total < count) {
            const long got = file_.read(into + total, count - total, error_);
            if (got <= 0) break;
            total += static_cast<std::size_t>(got);
        }
        return total;
    }

    std::string whyShort(std::uint64_t loaded, std::uint64_t size) const override {
        if (!error_.empty()) return "cannot read: " + error_;
        // A member opened at 100 bytes and cut to 60 before it is read ends up here, as "it ends
        // after 60 of its 100 bytes".
        return "cannot read: it ends after " + std::to_string(loaded) + " of its " + std::to_string(size) +
               " bytes (it changed while it was read)";
    }

    std::filesystem::path filePath() const override { return path_; }

private:
    platform::InputFile file_;
    std::filesystem::path path_;
    std::string error_;
};

}  // namespace

// Directory order is unspecified, so without an exact match the whole folder is scanned and the
// smallest name kept: for "war3map.wts", "WAR3MAP.WTS" wins over "War3Map.wts" because "A" sorts
// before "a". The result is the bare entry name, which the caller appends to the folder. A listing
// that fails partway can set `error` and still return a match, so a caller that must not miss an
// entry has to look at `error` first.
std::filesystem::path findFolderEntry(const std::filesystem::path& folder, std::string_view memberName,
                                      std::error_code& error) {
    std::filesystem::path found;
    std::string foundText;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::filesystem::path name = entry->path().filename();
        std::string text = nameText(name);
        if (text == memberName) return name;
        if (equalIgnoringAsciiCase(text, memberName) && (found.empty() || text < foundText)) {
            found = std::move(name);
            foundText = std::move(text);
        }
    }
    return found;
}

namespace {

constexpr std::string_view kLocalesFolder = "_Locales";
constexpr std::string_view kLocaleFolderSuffix = ".w3mod";
constexpr std::string_view kTriggerStringMember = "war3map.wts";

bool isDirectory(const std::filesystem::path& path) {
    std::error_code unknown;
    // A path that cannot be examined counts as no directory.
    return std::filesystem::is_directory(path, unknown);  // a link to one counts
}

}  // namespace

MapFolder::MapFolder(std::filesystem::path folderPath) : MapSource(std::move(folderPath)) {
    std::error_code error;
    // Opened only to learn whether the folder can be listed, then dropped. It takes path() because
    // the parameter has been moved from.
    std::filesystem::directory_iterator listing(path(), error);
    if (error) throw RunError(displayPath(path()), "cannot open as a map folder: " + error.message());
}

bool MapFolder::isPartOfTheMap(const std::filesystem::path& other) const {
    return std::any_of(openedMembers_.begin(), openedMembers_.end(), [&](const std::filesystem::path& member) {
        std::error_code notTheSame;
        // Compares the files themselves, not their spelling, so a link or a relative path to an
        // opened member matches too. A comparison that fails counts as no match.
        return std::filesystem::equivalent(member, other, notTheSame);
    });
}

std::string MapFolder::shownName(std::string_view memberName) const {
    std::string name(memberName);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::unique_ptr<MemberFile> MapFolder::openMemberFile(const char* memberName, const std::string& what) {
    // Each part of the name is matched as a member's name is.
    std::string_view rest = memberName;
    std::filesystem::path name;  // the folders matched so far
    while (true) {
        // For "scripts\war3map.j" the first pass finds the separator at 7 and matches "scripts";
        // the second finds none, so substr takes all of "war3map.j" and the file is opened.
        const std::size_t separator = rest.find('\\');
        std::error_code unlisted;
        const std::filesystem::path entry = findFolderEntry(path() / name, rest.substr(0, separator), unlisted);
        // A folder of the map's that cannot be listed might hold the member:
        // said, not passed over (the map folder itself was listed when it
        // was opened).
        if (unlisted && !name.empty()) {
            const std::u8string shown = name.generic_u8string();
            throw RunError(describeMember(std::string(shown.begin(), shown.end())), "cannot list: " + unlisted.message());
        }
        if (entry.empty()) return nullptr;
        if (separator == std::string_view::npos) return openFile(name / entry, what);
        // A plain file where the name needs a folder means that the map lacks the member, which is
        // no error.
        if (!isDirectory(path() / name / entry)) return nullptr;
        name /= entry;
        rest.remove_prefix(separator + 1);
    }
}

std::unique_ptr<MemberFile> MapFolder::openFile(const std::filesystem::path& name, const std::string& what) {
    const std::filesystem::path memberPath = path() / name;
    platform::InputFile file;
    if (std::string why; !file.open(memberPath, why)) throw RunError(what, "cannot open: " + why);
    // Recorded only once the open has succeeded, so a failed open leaves no path for
    // isPartOfTheMap to compare.
    openedMembers_.push_back(memberPath);
    return std::make_unique<FolderMemberFile>(std::move(file), memberPath);
}

const std::map<std::string, std::filesystem::path>& MapFolder::localeMembers() {
    if (localeMembers_) return *localeMembers_;
    // Set before the search, so that finding no languages is remembered as well and not searched
    // for again.
    localeMembers_.emplace();
    std::error_code error;
    const std::filesystem::path locales = findFolderEntry(path(), kLocalesFolder, error);
    if (locales.empty() || !isDirectory(path() / locales)) return *localeMembers_;
    // A folder that cannot be listed might hold a language: said, not passed
    // over.
    const auto cannotList = [&](const std::filesystem::path& folder) {
        const std::u8string name = folder.generic_u8string();
        throw RunError(describeMember(std::string(name.begin(), name.end())), "cannot list: " + error.message());
    };

    // The language folders, by code: those named exactly as the code is
    // written first, then in byte order. Other entries are passed over by
    // their names alone.
    struct Candidate {
        bool exact;
        std::string text;
        std::filesystem::path name;
        bool operator<(const Candidate& other) const {
            // Where just one of the two is exact, that one sorts first; otherwise the text
            // decides. "deDE.w3mod" thus comes before "DEDE.w3mod", although "D" is the smaller
            // byte.
            return exact != other.exact ? exact : text < other.text;
        }
    };
    std::map<std::string, std::vector<Candidate>> candidates;
    for (std::filesystem::directory_iterator entry(path() / locales, error), end; !error && entry != end;
         entry.increment(error)) {
        std::filesystem::path name = entry->path().filename();
        std::string text = nameText(name);
        // "<four letters>.w3mod"
        if (text.size() != 4 + kLocaleFolderSuffix.size() ||
            !equalIgnoringAsciiCase(std::string_view(text).substr(4), kLocaleFolderSuffix)) {
            continue;
        }
        const std::optional<std::string> code = normaliseLocaleCode(std::string_view(text).substr(0, 4));
        if (!code) continue;
        const bool exact = text == *code + std::string(kLocaleFolderSuffix);
        candidates[*code].push_back({exact, std::move(text), std::move(name)});
    }
    // A failed increment ends the loop just as the last entry does, so the error has to be looked
    // at here. cannotList reads the same `error` by reference.
    if (error) cannotList(locales);

    // A language folder without trigger strings is no language.
    for (auto& [code, folders] : candidates) {
        std::sort(folders.begin(), folders.end());
        for (const Candidate& folder : folders) {
            const std::filesystem::path folderPath = locales / folder.name;
            if (!isDirectory(path() / folderPath)) continue;
            const std::filesystem::path member = findFolderEntry(path() / folderPath, kTriggerStringMember, error);
            if (error) cannotList(folderPath);
            // A better-named folder without trigger strings does not hide the next candidate for
            // its code; the first one that has them ends the search.
            if (member.empty()) continue;
            localeMembers_->emplace(code, folderPath / member);
            break;
        }
    }
    return *localeMembers_;
}

// The output argument is not used: the bytes go to the folder this map was opened from.
std::unique_ptr<MapWriting> MapFolder::startWriting(const std::filesystem::path&) {
    return std::make_unique<FolderWriting>(path());
}

std::vector<std::string> MapFolder::locales() {
    std::vector<std::string> codes;
    // The map's keys are sorted and unique, which gives the ascending codes, each once, that the
    // base class promises.
    for (const auto& [code, member] : localeMembers()) codes.push_back(code);
    return codes;
}

MapSource::FoundMember MapFolder::openLocaleStringsFile(const std::string& code) {
    const auto& members = localeMembers();
    const auto found = members.find(code);
    // `code` is looked up as given, so it must be normalised already. The empty result carries a
    // null file, which admit turns into no member.
    if (found == members.end()) return {};
    // Named alike on every platform, as in an archive but for the separator.
    const std::u8string shown = found->second.generic_u8string();
    std::string shownName(shown.begin(), shown.end());
    std::string name = shownName;
    std::replace(name.begin(), name.end(), '/', '\\');
    std::unique_ptr<MemberFile> file = openFile(found->second, describeMember(shownName));
    return {std::move(name), std::move(shownName), std::move(file)};
}

}  // namespace unitnames
