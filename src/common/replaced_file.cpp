#include "common/replaced_file.h"

#include <chrono>
#include <random>
#include <system_error>
#include <utility>

#include "common/run_error.h"
#include "platform/interrupts.h"
#include "platform/system_error.h"

namespace unitnames {

namespace {

// The temporary file is named after the file, so that one left behind by a
// run that was killed outright shows what it is.
std::filesystem::path temporaryPathFor(const std::filesystem::path& path) {
    static std::mt19937_64 random = [] {
        std::random_device device;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return std::mt19937_64((std::uint64_t{device()} << 32) ^ device() ^ static_cast<std::uint64_t>(now));
    }();
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix = ".unitnames-";
    for (int i = 0; i < 8; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    suffix += ".tmp";
    std::filesystem::path temporary = path;
    temporary += suffix;
    return temporary;
}

}  // namespace

ReplacedFile::ReplacedFile(std::filesystem::path path, const std::string& interrupted) : path_(std::move(path)) {
    // Systems differ in what they say of a directory in the way.
    std::error_code ignored;
    if (std::filesystem::is_directory(path_, ignored)) throw RunError(displayPath(path_), "cannot create: Is a directory");
    if (!platform::mayReplace(path_)) throw RunError(displayPath(path_), "cannot replace: Permission denied");
    platform::failWritesPastFileSizeLimit();
    platform::installInterruptHandlers();
    for (int attempt = 0; file_ == platform::kNoFile; ++attempt) {
        temporaryPath_ = temporaryPathFor(path_);
        int error = 0;
        {
            const platform::InterruptsHeldBack heldBack;
            file_ = platform::createExclusive(temporaryPath_, error);
            if (file_ != platform::kNoFile) {
                interruptPlace_ = platform::prepareInterruption(temporaryPath_, interrupted);
                platform::armInterruption(interruptPlace_, true);
            }
        }
        if (file_ == platform::kNoFile && (!platform::alreadyExists(error) || attempt == 100)) {
            throw RunError(displayPath(path_), "cannot create: " + platform::describeSystemError(error));
        }
    }
}

ReplacedFile::~ReplacedFile() {
    if (committed_) return;
    // Removed before it is disarmed, so that an interrupt in between cannot
    // leave it behind.
    const platform::InterruptsHeldBack heldBack;
    if (file_ != platform::kNoFile) platform::closeFile(file_);
    platform::removeFile(temporaryPath_);
    platform::armInterruption(interruptPlace_, false);
}

std::optional<std::string> ReplacedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const long written = platform::writeSome(file_, bytes.data(), bytes.size());
        if (written <= 0) {
            const int error = written < 0 ? platform::lastSystemError() : platform::noProgressError();
            return "cannot write: " + platform::describeSystemError(error);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

bool ReplacedFile::close(int& error) {
    if (file_ == platform::kNoFile) return true;
    const bool closed = platform::closeFile(std::exchange(file_, platform::kNoFile));
    if (!closed) error = platform::lastSystemError();
    return closed;
}

std::optional<std::string> ReplacedFile::commit(const std::string& interruptedOnceInPlace) {
    const auto cannotWrite = [] { return "cannot write: " + platform::describeSystemError(platform::lastSystemError()); };
    // Closed to let another write it: opened again to flush it.
    if (file_ == platform::kNoFile) {
        int error = 0;
        file_ = platform::openExisting(temporaryPath_, error);
        if (file_ == platform::kNoFile) return "cannot write: " + platform::describeSystemError(error);
    }
    // On the disk before it takes the file's place, so that a crash just
    // after cannot leave an empty file.
    if (!platform::flushToDisk(file_)) return cannotWrite();
    if (!platform::closeFile(std::exchange(file_, platform::kNoFile))) return cannotWrite();
    {
        // An interrupt now would say the file was left as it was.
        const platform::InterruptsHeldBack heldBack;
        int error = 0;
        if (!platform::replaceFile(temporaryPath_, path_, error)) {
            return "cannot replace: " + platform::describeSystemError(error);
        }
        committed_ = true;
        platform::armInterruption(interruptPlace_, false);
        if (!interruptedOnceInPlace.empty()) platform::setInterruptionMessage(interruptedOnceInPlace);
    }
    platform::flushDirectory(path_.has_parent_path() ? path_.parent_path() : std::filesystem::path("."));
    return std::nullopt;
}

}  // namespace unitnames
