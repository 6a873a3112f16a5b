// In-process throughput of the trigger-string parse, the unit-data walk and
// the scan of a script for the references of the map's own texts, in bytes of
// input per second, on the benchmark's large samples.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "map_writer/map_writer.h"
#include "objects/data_cursor.h"
#include "objects/object_names.h"
#include "script/script_texts.h"
#include "strings/string_uses.h"
#include "strings/trigger_string_table.h"

namespace mw = unitnames::mapwriter;
using unitnames::ByteBuffer;
using unitnames::DataCursor;
using unitnames::TriggerStringTable;

namespace {

constexpr unsigned long kObjects = 200000;
constexpr unsigned long kStrings = 1000000;

// Accepts every byte and keeps none.
class DiscardingBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

void parseTriggerStrings(benchmark::State& state) {
    const std::string text = mw::generateTriggerStrings(kStrings);
    for (auto _ : state) {
        // The member's bytes are moved into the table, as in a run; making
        // them and releasing the table is not the parse.
        state.PauseTiming();
        auto table = std::make_unique<std::optional<TriggerStringTable>>();
        ByteBuffer bytes = ByteBuffer::copyOf(text);
        state.ResumeTiming();
        table->emplace(std::move(bytes));
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void walk(benchmark::State& state, bool withNames) {
    const std::string unitData = mw::encodeUnitData(mw::generateUnitData(kObjects, kObjects, withNames));
    TriggerStringTable table(mw::generateTriggerStrings(kObjects));
    DiscardingBuffer discard;
    std::ostream report(&discard);
    for (auto _ : state) {
        state.PauseTiming();
        DataCursor cursor(ByteBuffer::copyOf(unitData));
        state.ResumeTiming();
        unitnames::writeUnitNameReport(cursor, report, table);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * unitData.size()));
}

// A script of 50 MB that references 100,000 texts of the map's own.
void scanScript(benchmark::State& state) {
    const std::string script = mw::generateScript(50000000, kObjects, kObjects / 2);
    const TriggerStringTable table(mw::generateTriggerStrings(kObjects + kObjects / 2));
    for (auto _ : state) {
        state.PauseTiming();
        unitnames::StringUses uses(table);
        state.ResumeTiming();
        uses.scan(script, 1);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}

// A script of 100,000 calls of the game's display functions, each showing a
// literal text: the texts found, and those with an escape decoded.
void readScriptTexts(benchmark::State& state) {
    const std::string script = mw::generateDisplayScript(100000);
    for (auto _ : state) {
        unitnames::DecodedTexts decoded;
        unitnames::ScriptTextReader reader(script, unitnames::ScriptLanguage::kJass, decoded);
        while (const std::optional<unitnames::ScriptText> text = reader.next()) benchmark::DoNotOptimize(text->text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}

void walkWithoutNames(benchmark::State& state) { walk(state, false); }
void walkWithNames(benchmark::State& state) { walk(state, true); }

}  // namespace

BENCHMARK(parseTriggerStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(walkWithoutNames)->Unit(benchmark::kMillisecond);
BENCHMARK(walkWithNames)->Unit(benchmark::kMillisecond);
BENCHMARK(scanScript)->Unit(benchmark::kMillisecond);
BENCHMARK(readScriptTexts)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
