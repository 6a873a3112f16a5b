// Base64 with padding, for the exact bytes of texts that a report can only
// show replaced (see utf8.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "report/report_output.h"

namespace unitnames {

// Base64 with padding, fed in pieces.
class Base64 {
public:
    explicit Base64(ReportOutput& output) : output_(output) {}
    void add(std::string_view bytes) {
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            group_ = group_ << 8 | static_cast<unsigned char>(bytes[at]);
            if (++count_ == 3) emit(4);
            if (at % ReportOutput::kSlice == ReportOutput::kSlice - 1) output_.flushIfLong();
        }
        output_.flushIfLong();
    }
    void finish() {
        if (count_ == 0) return;
        const int have = count_;
        group_ <<= 8 * (3 - count_);
        emit(have + 1);
        output_.buffer().append(static_cast<std::size_t>(3 - have), '=');
    }

private:
    void emit(int characters) {
        static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < characters; ++i) output_.buffer().append(1, kAlphabet[(group_ >> (18 - 6 * i)) & 0x3F]);
        group_ = 0;
        count_ = 0;
    }

    ReportOutput& output_;
    std::uint32_t group_ = 0;
    int count_ = 0;
};

}  // namespace unitnames
