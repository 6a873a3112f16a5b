#include "map/map_folder.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/run_error.h"
#include "platform/input_file.h"

namespace unitnames {

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

// A name's bytes: as stored on Linux, UTF-8 on Windows.
std::string nameText(const std::filesystem::path& name) {
    const std::u8string text = name.u8string();
    return std::string(text.begin(), text.end());
}

// A member file of the folder, read as it lies.
class FolderMemberFile : public MemberFile {
public:
    explicit FolderMemberFile(platform::InputFile file) : file_(std::move(file)) {}

    std::uint64_t size() const override { return file_.size(); }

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
        return "cannot read: it ends after " + std::to_string(loaded) + " of its " + std::to_string(size) +
               " bytes (it changed while it was read)";
    }

private:
    platform::InputFile file_;
    std::string error_;
};

}  // namespace

MapFolder::MapFolder(std::filesystem::path folderPath) : MapSource(std::move(folderPath)) {
    std::error_code error;
    std::filesystem::directory_iterator listing(path(), error);
    if (error) throw RunError(displayPath(path()), "cannot open as a map folder: " + error.message());
}

std::filesystem::path MapFolder::findMemberName(std::string_view memberName) const {
    std::filesystem::path found;
    std::string foundText;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(path(), error), end; !error && entry != end;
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

bool MapFolder::isPartOfTheMap(const std::filesystem::path& other) const {
    return std::any_of(openedMembers_.begin(), openedMembers_.end(), [&](const std::filesystem::path& member) {
        std::error_code notTheSame;
        return std::filesystem::equivalent(member, other, notTheSame);
    });
}

std::unique_ptr<MemberFile> MapFolder::openMemberFile(const char* memberName, const std::string& what) {
    const std::filesystem::path name = findMemberName(memberName);
    if (name.empty()) return nullptr;
    const std::filesystem::path memberPath = path() / name;
    platform::InputFile file;
    if (std::string why; !file.open(memberPath, why)) throw RunError(what, "cannot open: " + why);
    openedMembers_.push_back(memberPath);
    return std::make_unique<FolderMemberFile>(std::move(file));
}

}  // namespace unitnames
