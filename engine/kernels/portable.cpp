// The portable kernel: a chunk as eight words, in plain integer arithmetic and a few small
// tables, for any processor. Built everywhere; the reference the others are tested against.
#include "block_loop.h"
#include "prelude.h"

namespace {

using Word = std::uint64_t;
constexpr Word kEachByte = 0x0101010101010101;
constexpr Word kLowBits = 0x7F * kEachByte;
constexpr Word kTopBits = 0x80 * kEachByte;

struct Portable : PlainKernel {
  // Eight bytes, byte i in bits 8i to 8i + 7: each byte's low seven bits, and the top bit
  // of each byte below 0x80 (every byte looked for is one). A flag is a byte's top bit.
  struct Bytes {
    Word low;
    Word ascii;
  };
  using Flags = Word;
  static constexpr std::size_t kBytesAtOnce = sizeof(Word);
  static constexpr bool kOwnClassify = true;
  static constexpr Listing kListing = Listing::kRunningCount;

  static constexpr Bytes FromWord(Word word) { return {word & kLowBits, ~word & kTopBits}; }

  static Bytes Load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return FromWord(word);
  }

  // Each sum stays within its byte (seven bits and at most 0x7F): a byte equals `byte`
  // where their xor plus 0x7F stays below 0x80.
  static constexpr Flags Equal(const Bytes& loaded, char byte) {
    return ~((loaded.low ^ kEachByte * static_cast<unsigned char>(byte)) + kLowBits) & loaded.ascii;
  }

  // A byte is from `low` to `high` where adding 0x80 - low reaches 0x80 and adding
  // 0x80 - high - 1 does not.
  static constexpr Flags InRange(const Bytes& loaded, char low, char high) {
    return (loaded.low + kEachByte * static_cast<unsigned char>(0x80 - low)) &
           ~(loaded.low + kEachByte * static_cast<unsigned char>(0x80 - high - 1)) & loaded.ascii;
  }

  static constexpr Flags Or(Flags a, Flags b) { return a | b; }

  // The product moves each byte's top bit, byte i's into bit 56 + i, none colliding.
  static constexpr Mask Movemask(Flags flags) { return flags * 0x0002040810204081 >> 56; }

  // Where the processor may have no instruction for it, the library's would be a call.
  static unsigned Popcount(Mask bits) {
#if defined(__x86_64__) || defined(__i386__)
    return PopcountInArithmetic(bits);
#else
    return static_cast<unsigned>(std::popcount(bits));
#endif
  }

  static ChunkMasks<Mask> Classify(const char* bytes);
};

// Each byte value's classes, as the comparisons above find them: bit 0 whitespace, bit 1
// a zero, bit 2 a point.
constexpr unsigned ClassesOf(unsigned char byte) {
  const Portable::Bytes loaded = Portable::FromWord(kEachByte * byte);
  const Word whitespace = Portable::Equal(loaded, ' ') | Portable::InRange(loaded, '\t', '\r');
  return static_cast<unsigned>((Portable::Movemask(whitespace) & 1) |
                               (Portable::Movemask(Portable::Equal(loaded, '0')) & 1) << 1 |
                               (Portable::Movemask(Portable::Equal(loaded, '.')) & 1) << 2);
}

// For each place in a word and each byte value, the byte's classes at that place: bit
// `place` whitespace, 8 + `place` a zero, 16 + `place` a point; a word's are or-ed.
constexpr auto kClassesAt = [] {
  std::array<std::array<std::uint32_t, 256>, 8> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned classes = ClassesOf(static_cast<unsigned char>(byte));
    const std::uint32_t atPlaceZero =
        (classes & 1) | (classes >> 1 & 1) << 8 | (classes >> 2) << 16;
    for (unsigned place = 0; place < 8; ++place) table[place][byte] = atPlaceZero << place;
  }
  return table;
}();

// Two operations a byte, a load and an or, where comparing words takes some thirty a word.
[[gnu::always_inline]] inline ChunkMasks<Mask> Portable::Classify(const char* bytes) {
  ChunkMasks<Mask> chunk{0, 0, 0};
#pragma GCC unroll 8
  for (std::size_t at = 0; at < kChunkBytes; at += 8) {
    std::uint32_t classes = 0;
    for (std::size_t place = 0; place < 8; ++place) {
      classes |= kClassesAt[place][static_cast<unsigned char>(bytes[at + place])];
    }
    chunk.ends |= Mask{classes & 0xFF} << at;
    chunk.zeros |= Mask{classes >> 8 & 0xFF} << at;
    chunk.points |= Mask{classes >> 16} << at;
  }
  return chunk;
}

}  // namespace

VELMORA_KERNEL_ENTRIES(portable, Portable)

namespace portable {

bool RunsHere() { return true; }

}  // namespace portable
