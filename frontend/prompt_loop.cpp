#include "prompt_loop.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string_view>

#include "counting/count.h"

namespace {

constexpr std::string_view kBanner = "Epic Velmora Solver\n";
constexpr std::string_view kPrompt = "> ";
constexpr std::string_view kStopWord = "exit";

constexpr std::size_t kInputBlockSize = 64 * 1024;
constexpr std::size_t kOutputBlockSize = 64 * 1024;
// A count of up to ten digits, its line break and the next prompt.
constexpr std::size_t kLongestAnswer = 10 + 1 + kPrompt.size();

enum ByteClass : unsigned char { kFigure, kSpace, kNul };

constexpr std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> classes{};
  for (const char space : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    classes[static_cast<unsigned char>(space)] = kSpace;
  }
  classes[0] = kNul;
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = MakeByteClasses();

ByteClass ClassOf(const char* byte) { return kByteClasses[static_cast<unsigned char>(*byte)]; }

// Figures are skipped two words of eight bytes at a time, which takes in nearly every
// token at once. Every byte that can end a token is below '!', so a word with no such
// byte is all figures.
using Word = std::uint64_t;
constexpr std::size_t kWordBytes = sizeof(Word);
constexpr Word kEachByte = 0x0101010101010101;
constexpr Word kTopBits = 0x80 * kEachByte;
constexpr Word kLowBits = 0x7F * kEachByte;

Word LoadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, kWordBytes);
  return word;
}

// Where in memory the first marked byte of a word lies.
std::size_t FirstMarked(Word marks) {
  const int bits = std::endian::native == std::endian::little ? std::countr_zero(marks)
                                                              : std::countl_zero(marks);
  return static_cast<std::size_t>(bits) / 8;
}

// Sets the top bit of each byte below '!'. The sum cannot carry between bytes.
Word MarkBytesBelowBang(Word word) {
  return ~(((word & kLowBits) + (0x80 - '!') * kEachByte) | word) & kTopBits;
}

struct Output {
  std::ostream* sink = nullptr;
  std::size_t used = 0;
  bool failed = false;
  char block[kOutputBlockSize];
};

void Flush(Output& output) {
  output.sink->write(output.block, static_cast<std::streamsize>(output.used));
  output.sink->flush();
  output.used = 0;
  output.failed = output.failed || !*output.sink;
}

void Write(Output& output, std::string_view text) {
  if (output.used + text.size() > kOutputBlockSize) Flush(output);
  std::memcpy(output.block + output.used, text.data(), text.size());
  output.used += text.size();
}

void WriteAnswer(Output& output, std::int32_t count) {
  if (output.used + kLongestAnswer > kOutputBlockSize) Flush(output);
  char* const end = output.block + output.used;
  // Most counts are a single digit.
  char* next = count < 10 ? (*end = static_cast<char>('0' + count), end + 1)
                          : std::to_chars(end, end + 10, count).ptr;
  *next++ = '\n';
  std::memcpy(next, kPrompt.data(), kPrompt.size());
  output.used += static_cast<std::size_t>(next + kPrompt.size() - end);
}

// Input is read in large blocks; tokens are counted where they lie in the block. A NUL
// byte after the last byte read stops every scan, so the scans need no bounds check.
// Past it there is room for the scans' two-word reads and the counter's padding.
struct Input {
  std::istream* stream = nullptr;
  const char* next = block;
  const char* end = block;
  bool ended = false;
  char block[kInputBlockSize + std::max(2 * kWordBytes, kTokenPadding)] = {};
};

// Reads the next block, returning false at the end of input or on a read error. Only
// what is already buffered is taken without a wait; everything written so far goes out
// before any read that may have to wait for the user. The stream's own calls are used
// because they turn a failed read into a state, where the buffer would throw.
bool ReadBlock(Input& input, Output& output) {
  if (input.ended) return false;
  std::streamsize got = input.stream->readsome(input.block, kInputBlockSize);
  if (got == 0) {
    Flush(output);
    if (std::istream::traits_type::eq_int_type(input.stream->peek(),
                                               std::istream::traits_type::eof())) {
      input.ended = true;
      return false;
    }
    got = input.stream->readsome(input.block, kInputBlockSize);
  }
  if (got <= 0) {
    input.ended = true;
    return false;
  }
  input.next = input.block;
  input.end = input.block + got;
  input.block[got] = '\0';
  return true;
}

// Holds a token that crosses a block boundary. Bytes past `limit`, or past what memory
// allows, are dropped; the token is still read to its end.
struct TokenBuffer {
  std::unique_ptr<char, decltype(&std::free)> bytes{nullptr, &std::free};
  std::size_t size = 0;
  std::size_t capacity = 0;
};

void Append(TokenBuffer& buffer, const char* bytes, std::size_t count, std::size_t limit) {
  count = std::min(count, limit - buffer.size);
  if (buffer.size + count > buffer.capacity) {
    std::size_t capacity = std::max(buffer.capacity, kInputBlockSize);
    while (capacity < buffer.size + count) capacity = std::min(capacity * 2, limit);
    char* grown = static_cast<char*>(std::realloc(buffer.bytes.get(), capacity));
    if (grown == nullptr) {
      count = buffer.capacity - buffer.size;
    } else {
      buffer.bytes.release();
      buffer.bytes.reset(grown);
      buffer.capacity = capacity;
    }
  }
  if (count != 0) std::memcpy(buffer.bytes.get() + buffer.size, bytes, count);
  buffer.size += count;
}

// A long token's memory is given back once it has been answered.
void Reset(TokenBuffer& buffer) {
  buffer.size = 0;
  if (buffer.capacity > kInputBlockSize) {
    buffer.bytes.reset();
    buffer.capacity = 0;
  }
}

const char* SkipSpaces(const char* byte) {
  while (ClassOf(byte) == kSpace) ++byte;
  return byte;
}

const char* SkipFigures(const char* byte) {
  for (;;) {
    const Word first = MarkBytesBelowBang(LoadWord(byte));
    const Word second = MarkBytesBelowBang(LoadWord(byte + kWordBytes));
    // The second word is picked by a mask, not a branch: which of the two words a
    // token ends in is anyone's guess.
    const Word pastFirst = Word{0} - Word{first == 0};
    const Word marks = first | (second & pastFirst);
    byte += kWordBytes & pastFirst;
    if (marks == 0) {
      byte += kWordBytes;
      continue;
    }
    byte += FirstMarked(marks);
    // Control bytes other than spaces are below '!' too, but they are figures.
    if (ClassOf(byte) != kFigure) return byte;
    ++byte;
  }
}

// A token in the block is followed by the block's padding at least, which lets the
// counter read it in whole words; a carried token has no such room.
enum class Read { kTokenInBlock, kCarriedToken, kEndOfInput, kNulByte };

Read ReadToken(Input& input, Output& output, TokenBuffer& carried, std::size_t limit,
               std::string_view& token) {
  const char* start;
  for (;;) {
    start = SkipSpaces(input.next);
    if (start != input.end) break;
    if (!ReadBlock(input, output)) return Read::kEndOfInput;
  }
  if (ClassOf(start) == kNul) return Read::kNulByte;

  const char* const stop = SkipFigures(start);
  input.next = stop;
  if (stop != input.end) {
    token = std::string_view(start, std::min(static_cast<std::size_t>(stop - start), limit));
    return Read::kTokenInBlock;
  }
  // The token runs on into the next block: only now is it copied.
  Reset(carried);
  Append(carried, start, static_cast<std::size_t>(input.end - start), limit);
  while (ReadBlock(input, output)) {
    input.next = SkipFigures(input.block);
    Append(carried, input.block, static_cast<std::size_t>(input.next - input.block), limit);
    if (input.next != input.end) break;
  }
  token = std::string_view(carried.bytes.get(), carried.size);
  return Read::kCarriedToken;
}

// A token in the block can always be read four bytes deep, so its length and its first
// four bytes are compared at once: a branch on the length alone would be a guess.
bool IsStopWord(std::string_view token, Read read) {
  if (read != Read::kTokenInBlock) return token == kStopWord;
  std::uint32_t start;
  std::uint32_t stopWord;
  static_assert(kStopWord.size() == sizeof stopWord);
  std::memcpy(&start, token.data(), sizeof start);
  std::memcpy(&stopWord, kStopWord.data(), sizeof stopWord);
  return ((start ^ stopWord) | (token.size() ^ kStopWord.size())) == 0;
}

}  // namespace

int RunPromptLoop(std::istream& input, std::ostream& output, std::size_t longestKeptToken) {
  // The blocks live on the heap: they are too large to put on a small stack.
  const auto reader = std::make_unique<Input>();
  const auto writer = std::make_unique<Output>();
  reader->stream = &input;
  writer->sink = &output;
  // A token cut short must never read as the stop word.
  const std::size_t limit = std::clamp(longestKeptToken, kStopWord.size() + 1, kLongestKeptToken);
  TokenBuffer carried;

  Write(*writer, kBanner);
  Write(*writer, kPrompt);
  int status = kStatusDone;
  for (;;) {
    std::string_view token;
    const Read read = ReadToken(*reader, *writer, carried, limit, token);
    const bool isToken = read == Read::kTokenInBlock || read == Read::kCarriedToken;
    if (!isToken || IsStopWord(token, read) || writer->failed) {
      status = read == Read::kNulByte ? kStatusNulByte
               : input.bad()          ? kStatusInputFailed
                                      : kStatusDone;
      break;
    }
    WriteAnswer(*writer, read == Read::kTokenInBlock ? CountSignificantFiguresPadded(token)
                                                     : CountSignificantFigures(token));
  }
  Flush(*writer);
  return writer->failed ? kStatusOutputFailed : status;
}
