#include "strings/trigger_string_table.h"

#include <algorithm>
#include <limits>

namespace unitnames {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kIdLinePrefix = "STRING";
// An id line is "STRING", one separator byte of any value, then the id text.
constexpr std::size_t kIdTextOffset = kIdLinePrefix.size() + 1;
// Body lines are joined by CR LF; the body collects each line behind its
// join, so the stored text drops the first one.
constexpr std::string_view kBodyLineJoin = "\r\n";

bool isAtoiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int32_t parseTriggerStringNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isAtoiSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude toward the sign's own end of the range; once
    // it is passed, further digits cannot bring it back.
    constexpr std::int64_t kMaxMagnitude = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kMaxMagnitude);
    }
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kMaxMagnitude - 1));
}

TriggerStringTable::TriggerStringTable(std::string_view text) {
    // Editors commonly save the file with a UTF-8 byte-order mark; left in
    // place it would hide the first id line.
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());

    std::string_view idText;
    std::string body;
    bool inBlock = false;
    // Lines end at LF only; a CR before it stays part of the line.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        if (!inBlock) {
            if (line.starts_with(kIdLinePrefix)) {
                idText = line.size() > kIdTextOffset ? line.substr(kIdTextOffset) : std::string_view{};
            } else if (line.starts_with('{')) {
                inBlock = true;
            }
        } else if (line.starts_with('}')) {
            // A block without lines stores nothing, not even an empty entry.
            if (!body.empty()) {
                const std::string_view stored = std::string_view(body).substr(kBodyLineJoin.size());
                entry(parseTriggerStringNumber(idText)).assign(stored.substr(0, stored.find('\0')));
                body.clear();
            }
            inBlock = false;
        } else {
            body.append(kBodyLineJoin).append(line);
        }
    }
    // A block still open here is dropped with `body`.
}

std::string& TriggerStringTable::entry(std::int32_t number) {
    return texts_[number];
}

std::string resolveTriggerString(std::string_view reference, TriggerStringTable& table) {
    reference.remove_prefix(std::min(reference.size(), kTriggerStringPrefix.size()));
    return table.entry(parseTriggerStringNumber(reference));
}

}  // namespace unitnames
