/*
 * Turns a member found by a concrete source into a load whose cost has been checked before its
 * buffer is allocated. Both ways of opening a member end in admit, which applies the size and
 * memory limits and keeps the running totals that later members are measured against. The
 * resulting MemberLoad owns the open file and shares the buffer, and its load fills that buffer
 * step by step for readers that may already be taking from it.
 */
#include "map/map_source.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "common/run_error.h"

namespace unitnames {

MemberLoad::MemberLoad(MemberPlace place, std::string what, std::unique_ptr<MemberFile> file,
                       std::shared_ptr<ArrivingBuffer> bytes)
    : place_(std::move(place)), what_(std::move(what)), file_(std::move(file)), bytes_(std::move(bytes)) {}

bool MemberLoad::isHeldIn(const std::filesystem::path& path) const {
    std::error_code notTheSame;
    // An archive member has an empty file path, so it never matches here.
    return !place_.file.empty() && std::filesystem::equivalent(place_.file, path, notTheSame);
}

// Meant to run once: the member's file is released at the end, on failure too. With the default
// step, a member of 2.5 MiB arrives in steps of 1, 1 and 0.5 MiB.
void MemberLoad::load() {
    ArrivingBuffer& bytes = *bytes_;
    const std::size_t size = bytes.view().size();
    std::size_t loaded = 0;
    while (loaded < size) {
        const std::size_t step = std::min(file_->preferredStep(), size - loaded);
        const std::size_t count = std::min(file_->read(bytes.data() + loaded, step), step);
        loaded += count;
        // Announced before the check for a short read, so that the bytes read ahead of a failure
        // still reach the readers.
        bytes.arrive(loaded);
        if (count != step) {
            // Asked for while the file is still held, since the reset below destroys it.
            const std::string why = file_->whyShort(loaded, size);
            bytes.close();
            file_.reset();
            throw RunError(what_, why);
        }
    }
    bytes.close();
    file_.reset();
}

std::string MapSource::describeMember(std::string_view memberName) const {
    return displayPath(path_) + ": " + std::string(memberName);
}

std::optional<MemberLoad> MapSource::openMember(const char* memberName, ExtraMemory extra) {
    std::string shown = shownName(memberName);
    std::unique_ptr<MemberFile> file = openMemberFile(memberName, describeMember(shown));
    return admit({memberName, std::move(shown), 0, {}}, std::move(file), extra);
}

std::optional<MemberLoad> MapSource::openLocaleStrings(const std::string& code, ExtraMemory extra) {
    FoundMember found = openLocaleStringsFile(code);
    return admit({std::move(found.name), std::move(found.shownName), 0, {}}, std::move(found.file), extra);
}

std::optional<MemberLoad> MapSource::admit(MemberPlace place, std::unique_ptr<MemberFile> file, ExtraMemory extra) {
    if (!file) return std::nullopt;
    const std::string what = describeMember(place.shownName);
    place.locale = file->locale();
    place.file = file->filePath();

    // Refused before anything is allocated: a few bytes of compressed data
    // can declare, and inflate to, gigabytes.
    const std::uint64_t size = file->size();
    if (size > kMemberSizeLimit) {
        throw RunError(what, "too large: its " + std::to_string(size) + " bytes pass the limit of " +
                                 std::to_string(kMemberSizeLimit >> 20) + " MiB for a member");
    }
    // Both terms are at most 256 MiB here, so the sum cannot overflow. After 200 MiB of members,
    // one of 60 MiB is refused although it would pass alone.
    if (openedBytes_ + size > kMemberSizeLimit) {
        throw RunError(what, "too large: its " + std::to_string(size) + " bytes and the " +
                                 std::to_string(openedBytes_) + " of the members read before it pass the limit of " +
                                 std::to_string(kMemberSizeLimit >> 20) + " MiB for a map's members together");
    }
    file->checkBeforeReading();
    // Members are read one at a time: what reading one takes meanwhile is
    // given back before the next.
    const std::uint64_t held = size + (extra != nullptr ? extra(size) : 0);
    // The largest need counts, not the sum: members that take 8 and then 3 MiB while they are read
    // leave this at 8.
    const std::uint64_t transient = std::max(transientMemory_, file->transientBytes());
    if (heldMemory_ + held + transient > kMemoryLimit) {
        throw RunError(what, "too large: reading it takes " + std::to_string(held + file->transientBytes()) +
                                 " bytes of memory, which with the " + std::to_string(heldMemory_) +
                                 " that the map takes already pass the limit of " +
                                 std::to_string(kMemoryLimit >> 20) + " MiB for a map's memory");
    }

    std::shared_ptr<ArrivingBuffer> bytes;
    try {
        // Left uninitialised because load writes the bytes before it announces them.
        bytes = std::make_shared<ArrivingBuffer>(ByteBuffer::uninitialised(static_cast<std::size_t>(size)),
                                                 ArrivingBuffer::Arrival::kToCome);
    } catch (const std::bad_alloc&) {
        throw RunError(what, "not enough memory for its " + std::to_string(size) + " bytes");
    }
    // The totals change only after every check and the allocation have passed, so a refused member
    // uses up none of the limits.
    openedBytes_ += size;
    heldMemory_ += held;
    transientMemory_ = transient;
    return MemberLoad(std::move(place), what, std::move(file), std::move(bytes));
}

}  // namespace unitnames
