#include "block_streams.h"

#include <algorithm>

#include "velmora/engine.h"

namespace {

// A console takes each call's bytes through a buffer that older Windows allocates from a
// 64 KiB heap it shares with the program: a larger call fails there.
constexpr DWORD kConsoleCallBytes = 16 * 1024;

DWORD MostPerCall(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0 ? kConsoleCallBytes : kBlockBytes;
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
  // The engine's search, with the vectors of the processor's kernel.
  const auto kept = static_cast<DWORD>(FindByte(into, got, 0x1A));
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

BlockWriter OpenBlockWriter(HANDLE handle, BlockCalls calls) {
  return {handle, calls, MostPerCall(handle)};
}

bool WriteAll(BlockWriter& writer, const char* bytes, std::size_t size) {
  while (size > 0) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(size, writer.mostPerCall));
    DWORD written = 0;
    if (!writer.calls.writeFile(writer.handle, bytes, piece, &written, nullptr) ||
        written != piece) {
      return false;
    }
    bytes += piece;
    size -= piece;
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
