// The trigger-string parse over arbitrary text, then resolution of the
// references and ids that the same text names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "strings/trigger_string_table.h"

using unitnames::resolveTriggerString;
using unitnames::TriggerStringTable;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// No stored text may hold a zero byte, whatever the input held; the view of
// a text of one line holds no line feed.
void checkResolved(const TriggerStringTable& table, std::string_view reference) {
    const unitnames::TriggerString found = resolveTriggerString(reference, table);
    check(found.text.find('\0') == std::string_view::npos);
    check(found.linesJoined || found.text.find('\n') == std::string_view::npos);
    // A lookup never changes what it finds.
    const unitnames::TriggerString again = resolveTriggerString(reference, table);
    check(again.text.data() == found.text.data() && again.text.size() == found.text.size() &&
          again.linesJoined == found.linesJoined);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TriggerStringTable table(text);

    // Every "TRIGSTR_" in the input, up to the end of its line, as a reference.
    for (std::size_t at = text.find(unitnames::kTriggerStringPrefix); at != std::string_view::npos;
         at = text.find(unitnames::kTriggerStringPrefix, at + 1)) {
        checkResolved(table, text.substr(at, text.find('\n', at) - at));
    }
    // Every id written in the input, as the reference to it.
    for (std::size_t at = text.find("STRING"); at != std::string_view::npos; at = text.find("STRING", at + 1)) {
        const std::string_view id = text.substr(std::min(text.size(), at + 7));
        checkResolved(table, std::string(unitnames::kTriggerStringPrefix).append(id.substr(0, id.find('\n'))));
    }
    return 0;
}
