// The trigger-string parse and the unit-data walk over bytes that arrive in
// steps from another thread, as a run feeds them while the archive library
// inflates the members: the same results as over the whole text, whatever
// the steps, and a text whose arrival stops short reads as one that ends
// there.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/arriving_buffer.h"
#include "map_writer/map_writer.h"
#include "objects/data_cursor.h"
#include "objects/object_names.h"
#include "strings/trigger_string_table.h"

using namespace std::string_literals;
using unitnames::ArrivingBuffer;
using unitnames::ByteBuffer;
using unitnames::DataCursor;
using unitnames::TriggerStringTable;
namespace mw = unitnames::mapwriter;

namespace {

// Feeds `bytes` into a new arriving buffer in steps of `step` bytes from a
// thread of its own, stopping after `stopAt` bytes; the buffer has the size
// of all of `bytes`.
class Feeder {
public:
    Feeder(const std::string& bytes, std::size_t step, std::size_t stopAt)
        : buffer_(std::make_shared<ArrivingBuffer>(ByteBuffer::copyOf(bytes), ArrivingBuffer::Arrival::kToCome)),
          thread_([this, step, stopAt] {
              for (std::size_t arrived = 0; arrived < stopAt;) {
                  arrived = std::min(arrived + step, stopAt);
                  buffer_->arrive(arrived);
                  std::this_thread::yield();
              }
              buffer_->close();
          }) {}
    ~Feeder() { thread_.join(); }

    std::shared_ptr<const ArrivingBuffer> buffer() const { return buffer_; }

private:
    std::shared_ptr<ArrivingBuffer> buffer_;
    std::thread thread_;
};

const std::vector<std::size_t> kSteps = {1, 2, 3, 7, 63, 64, 65, 1000};

TEST(ArrivingData, TriggerStringsParseAsTheyArrive) {
    const std::vector<std::string> texts = {
        "\xEF\xBB\xBFSTRING 1\r\n{\r\nSir Aldric\r\n}\r\n\r\nSTRING 2\r\n{\r\nFirst\r\nSecond\r\n}\r\n",
        "{\nbefore any id\n}\nSTRING\n{\n\n}\nSTRING12\n {\n{ dropped\nSTRING 3\n }\n\0zero\n} x\n"
        "STRING -4\n{\nA\0B\n}\nSTRING 5\n{\nopen"s,
        "\xEF\xBB",
        mw::generateTriggerStrings(40),
    };
    for (const std::string& text : texts) {
        const TriggerStringTable whole(text);
        for (const std::size_t step : kSteps) {
            const Feeder feeder(text, step, text.size());
            const TriggerStringTable arrived(feeder.buffer());
            for (std::int32_t number = -5; number < 45; ++number) {
                EXPECT_EQ(arrived.entry(number).str(), whole.entry(number).str()) << "step " << step << ", number " << number;
            }
        }
    }
}

TEST(ArrivingData, UnitDataIsWalkedAsItArrives) {
    const std::string strings = "STRING 1\n{\nOne\n}\n";
    const TriggerStringTable table(strings);
    const auto walk = [&](DataCursor cursor) {
        std::ostringstream report;
        unitnames::writeUnitNameReport(cursor, report, table);
        return std::pair{report.str(), static_cast<bool>(cursor)};
    };
    const mw::UnitData data = {
        3,
        {{"hfoo", {}, std::vector<mw::ModificationSet>{{0, {{"unam", 3, "Alpha", 0}, {"uhpm", 0, "", 5}}},
                                                      {1, {{"upro", 3, "TRIGSTR_1", 0}}}}}},
        {{"h000hfoo", {{"uico", 3, "icon", 0}, {"unsf", 3, "Gamma", 0}}}}};
    const std::string unitData = mw::encodeUnitData(data);
    for (const std::size_t stopAt : {unitData.size(), unitData.size() / 2, std::size_t{0}}) {
        const auto expected = walk(DataCursor(ByteBuffer::copyOf(unitData.substr(0, stopAt))));
        for (const std::size_t step : kSteps) {
            const Feeder feeder(unitData, step, stopAt);
            const auto result = walk(DataCursor(feeder.buffer()));
            EXPECT_EQ(result.first, expected.first) << "step " << step << ", stop at " << stopAt;
            EXPECT_EQ(result.second, expected.second) << "step " << step << ", stop at " << stopAt;
        }
    }
}

}  // namespace
