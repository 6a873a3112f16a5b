/*
 * Builds the cipher's number table on first use and derives both name hashes and block decryption
 * from it. A name hash runs over one of the table's first four rounds, while decryption draws on
 * the fifth. Both keep two running numbers that each byte or word changes, so the result depends
 * on the order of the input.
 */
#include "archive/archive_cipher.h"

#include <array>
#include <cstring>

namespace unitnames {

namespace {

// Five rounds of 0x100 numbers: the four kinds of name hash, then the mix of
// a block's key.
std::array<std::uint32_t, 0x500> makeCipherTable() {
    std::array<std::uint32_t, 0x500> table{};
    std::uint32_t seed = 0x00100001;
    for (std::uint32_t index = 0; index < 0x100; ++index) {
        for (std::uint32_t round = 0; round < 5; ++round) {
            // The seed stays below 0x2AAAAB, so the product fits 32 bits. Each entry takes two
            // steps, high half first: 0x00100001 becomes 0x2555C6, then 0x1036E2, which makes
            // entry 0 0x55C636E2. The loops must stay nested this way, since the seed runs through
            // the five rounds before the next index.
            seed = (seed * 125 + 3) % 0x2AAAAB;
            const std::uint32_t high = (seed & 0xFFFF) << 16;
            seed = (seed * 125 + 3) % 0x2AAAAB;
            table[round * 0x100 + index] = high | (seed & 0xFFFF);
        }
    }
    return table;
}

const std::array<std::uint32_t, 0x500>& cipherTable() {
    static const std::array<std::uint32_t, 0x500> table = makeCipherTable();
    return table;
}

constexpr std::size_t kBlockKeyRound = 0x400;

unsigned char asArchiveCompares(char c) {
    if (c == '/') return '\\';
    // The unsigned result keeps bytes from 0x80 up as 128 to 255; a negative char would index
    // outside the round.
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : static_cast<unsigned char>(c);
}

}  // namespace

std::uint32_t hashMemberName(std::string_view name, NameHash kind) {
    const std::array<std::uint32_t, 0x500>& table = cipherTable();
    const auto round = static_cast<std::uint32_t>(kind) << 8;
    std::uint32_t seed1 = 0x7FED7FED;
    std::uint32_t seed2 = 0xEEEEEEEE;
    for (const char c : name) {
        const std::uint32_t byte = asArchiveCompares(c);
        seed1 = table[round + byte] ^ (seed1 + seed2);
        seed2 = byte + seed1 + seed2 + (seed2 << 5) + 3;
    }
    return seed1;
}

std::uint32_t cipherFirstWord(std::uint32_t word, std::uint32_t key) {
    // The first step of BlockDecryption::decrypt, with the same starting number. The mask depends
    // on the key alone, so the XOR undoes itself.
    const std::uint32_t mixedKey = 0xEEEEEEEE + cipherTable()[kBlockKeyRound + (key & 0xFF)];
    return word ^ (key + mixedKey);
}

void BlockDecryption::decrypt(char* bytes, std::size_t length) {
    const std::array<std::uint32_t, 0x500>& table = cipherTable();
    for (std::size_t at = 0; at + 4 <= length; at += 4) {
        mixedKey_ += table[kBlockKeyRound + (key_ & 0xFF)];
        std::uint32_t word;
        std::memcpy(&word, bytes + at, 4);  // the format's words are little-endian, as are the tool's platforms
        word ^= key_ + mixedKey_;
        std::memcpy(bytes + at, &word, 4);
        key_ = ((~key_ << 0x15) + 0x11111111) | (key_ >> 0x0B);
        // Mixes in the word after decryption, so each word's mask depends on all those before it
        // and no word can be skipped.
        mixedKey_ = word + mixedKey_ + (mixedKey_ << 5) + 3;
    }
}

void decryptBlock(char* bytes, std::size_t length, std::uint32_t key) {
    BlockDecryption(key).decrypt(bytes, length);
}

}  // namespace unitnames
