#include "block_streams.h"

#include <algorithm>
#include <cstring>

namespace {

// A console takes each call's bytes through a buffer that older Windows allocates from a
// 64 KiB heap it shares with the program: a larger call fails there.
constexpr DWORD kConsoleCallBytes = 16 * 1024;

DWORD MostPerCall(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0 ? kConsoleCallBytes : kBlockBytes;
}

// Where the first Ctrl+Z byte lies, or `size`: a word at a time, since a library's
// memchr may look at one byte at a time. Each word's bytes equal to it get their top
// bit set by a sum that cannot carry from one byte into the next.
DWORD FindCtrlZ(const char* bytes, DWORD size) {
  using Word = std::uint64_t;
  constexpr Word kEachByte = 0x0101010101010101;
  constexpr Word kLowBits = 0x7F * kEachByte;
  DWORD at = 0;
  for (; at + sizeof(Word) <= size; at += sizeof(Word)) {
    Word word;
    std::memcpy(&word, bytes + at, sizeof word);
    const Word difference = word ^ (0x1A * kEachByte);
    if (~(((difference & kLowBits) + kLowBits) | difference | kLowBits) != 0) break;
  }
  while (at < size && bytes[at] != 0x1A) ++at;
  return at;
}

// One read of at most `room` bytes, cut at a Ctrl+Z.
std::ptrdiff_t Read(BlockReader& reader, char* into, std::size_t room) {
  if (reader.ended) return 0;
  DWORD got = 0;
  const auto asked = static_cast<DWORD>(std::min<std::size_t>(room, reader.mostPerCall));
  if (!reader.calls.readFile(reader.handle, into, asked, &got, nullptr)) {
    if (GetLastError() != ERROR_BROKEN_PIPE) return kReadFailed;
    got = 0;
  }
  reader.fileLeft -= std::min<std::uint64_t>(reader.fileLeft, got);
  const DWORD kept = FindCtrlZ(into, got);
  reader.ended = kept != got || got == 0;
  return static_cast<std::ptrdiff_t>(kept);
}

}  // namespace

BlockCalls SystemBlockCalls() { return {&ReadFile, &WriteFile, &PeekNamedPipe}; }

BlockReader OpenBlockReader(HANDLE handle, BlockCalls calls) {
  BlockReader reader{handle, calls, GetFileType(handle), MostPerCall(handle), 0, false};
  // How much of a file is left to read, asked once: the handle is ours alone.
  LARGE_INTEGER size;
  LARGE_INTEGER position;
  if (reader.type == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) &&
      SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT) &&
      size.QuadPart > position.QuadPart) {
    reader.fileLeft = static_cast<std::uint64_t>(size.QuadPart - position.QuadPart);
  }
  return reader;
}

std::ptrdiff_t ReadReady(BlockReader& reader, char* into, std::size_t room) {
  if (reader.ended) return 0;
  std::uint64_t ready = 0;
  DWORD inPipe = 0;
  if (reader.type == FILE_TYPE_DISK) {
    ready = reader.fileLeft;
  } else if (reader.type == FILE_TYPE_PIPE &&
             reader.calls.peekNamedPipe(reader.handle, nullptr, 0, nullptr, &inPipe, nullptr)) {
    ready = inPipe;
  }
  if (ready == 0) return kNothingYet;
  return Read(reader, into, static_cast<std::size_t>(std::min<std::uint64_t>(ready, room)));
}

std::ptrdiff_t ReadWaiting(BlockReader& reader, char* into, std::size_t room) {
  return Read(reader, into, room);
}

void OpenBlockWriter(BlockWriter& writer, HANDLE handle, BlockCalls calls) {
  writer.handle = handle;
  writer.calls = calls;
  writer.mostPerCall = MostPerCall(handle);
}

bool WriteAll(BlockWriter& writer, const char* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t piece = std::min<std::size_t>(size, writer.mostPerCall / 2);
    // Copied without a branch on the byte: a '\r' goes first and stays only before a '\n'.
    char* next = writer.block;
    for (const char* end = bytes + piece; bytes != end; ++bytes) {
      *next = '\r';
      next += *bytes == '\n';
      *next++ = *bytes;
    }
    size -= piece;
    const auto used = static_cast<DWORD>(next - writer.block);
    DWORD written = 0;
    if (!writer.calls.writeFile(writer.handle, writer.block, used, &written, nullptr) ||
        written != used) {
      return false;
    }
  }
  return true;
}

Streams StreamsOf(BlockStreams& blocks) {
  return {&blocks,
          [](void* context, char* into, std::size_t room) {
            return ReadReady(static_cast<BlockStreams*>(context)->input, into, room);
          },
          [](void* context, char* into, std::size_t room) {
            return ReadWaiting(static_cast<BlockStreams*>(context)->input, into, room);
          },
          [](void* context, const char* bytes, std::size_t size) {
            return WriteAll(static_cast<BlockStreams*>(context)->output, bytes, size);
          }};
}
