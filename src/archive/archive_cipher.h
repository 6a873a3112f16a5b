// The archive format's cipher and name hashes, as the game computes them:
// one table of 0x500 numbers, made from a fixed seed, that keys the block
// cipher (members, and the hash and block tables) and hashes member names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace unitnames {

// The hashes of a member's name: where the hash table looks for it first,
// and the two that it stores to tell names apart.
enum class NameHash : std::uint32_t { kTableIndex = 0, kNameA = 1, kNameB = 2, kFileKey = 3 };
// A name hashed as the archive does: without regard to the case of ASCII
// letters, "/" as "\".
std::uint32_t hashMemberName(std::string_view name, NameHash kind);

// The keys of the hash table and of the block table.
inline constexpr std::uint32_t kHashTableKey = 0xC3AF3770;   // the name "(hash table)" hashed as a file key
inline constexpr std::uint32_t kBlockTableKey = 0xEC83B3A3;  // "(block table)"

// The format's cipher applied to the first 32-bit word of a block encrypted
// with `key`; applying it twice gives the word back.
std::uint32_t cipherFirstWord(std::uint32_t word, std::uint32_t key);

// Decrypts the whole 32-bit little-endian words of `bytes` in place, as a
// block encrypted with `key`; bytes after the last whole word stay as they
// are.
void decryptBlock(char* bytes, std::size_t length, std::uint32_t key);

// The same for a long block taken a part at a time: each part a whole
// number of words, in order.
class BlockDecryption {
public:
    explicit BlockDecryption(std::uint32_t key) : key_(key) {}
    void decrypt(char* bytes, std::size_t length);

private:
    std::uint32_t key_;
    std::uint32_t mixedKey_ = 0xEEEEEEEE;
};

}  // namespace unitnames
