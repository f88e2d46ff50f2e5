// The scan of a block, written once for every processor. Each scan kernel includes this
// inside a namespace of its own, built for its processor, after defining:
//   Stretch Load(const char* bytes)           the 64 bytes from `bytes`;
//   Flags Equal(const Stretch&, char byte)    a flag on each byte equal to `byte`;
//   Flags InRange(const Stretch&, char low, char high)
//                                             a flag on each byte from `low` to `high`;
//   Flags operator|(const Flags&, const Flags&);
//   std::uint64_t Bits(const Flags&)          the flags as a mask, byte i's in bit i;
//   std::size_t BitsSet(std::uint64_t bits)   how many of `bits` are set.
// It has no include guard: a file that builds several kernels includes it once for each.

// Whitespace and NUL end a token.
inline Flags TokenEnds(const Stretch& bytes, const Flags& nuls) {
  return nuls | Equal(bytes, ' ') | InRange(bytes, '\t', '\r');
}

inline std::size_t ClassifyBlock(const char* bytes, std::size_t stretches, ByteMasks* masks,
                                 std::uint64_t* stopWordStarts) {
  for (std::size_t stretch = 0; stretch < stretches; ++stretch, bytes += kStretchBytes) {
    const Stretch input = Load(bytes);
    const Flags nuls = Equal(input, '\0');
    const std::uint64_t ends = Bits(TokenEnds(input, nuls));
    masks[stretch] = {ends, Bits(Equal(input, '0')), Bits(Equal(input, '.'))};
    stopWordStarts[stretch] = Bits(Equal(input, kStopWord[0])) & (ends << 1 | 1);
    const std::uint64_t nulBits = Bits(nuls);
    if (nulBits != 0) [[unlikely]] {
      return stretch * kStretchBytes + static_cast<std::size_t>(std::countr_zero(nulBits));
    }
  }
  return stretches * kStretchBytes;
}

// Room for the answers to every token that can end in one stretch: one in two bytes.
inline constexpr std::size_t kRoomForAStretch = kStretchBytes / 2 * kRoomForAnAnswer;

inline void AnswerBlock(InputBlock& block, RunningToken& running, Writer& writer) {
  StretchCount count = MarkBlock(running, block.masks, block.size, block.end != InputEnd::kNotYet,
                                 block.significant);
  for (std::size_t stretch = 0; stretch < StretchesOf(block.size); ++stretch) {
    char* next = Room(writer, kRoomForAStretch);
    CountStretch(
        block.masks[stretch], block.significant[stretch], count, BitsSet,
        [&next](unsigned, std::int32_t tokenCount) { next = WriteAnswer(next, tokenCount); });
    Wrote(writer, next);
  }
}
