#pragma once

// Standard input and output read and written in blocks with the system's calls, with the
// bytes the C runtime's text mode gives: a Ctrl+Z byte ends the input, and the program's
// own lines end in "\r\n" (line_end.h), written as they are. Text mode's other change,
// "\r\n" read as "\n", leaves the same tokens, since both are whitespace.
#include <cstddef>
#include <cstdint>

#include "console.h"
#include "streams.h"

/// The system calls that move the bytes. Tests put calls that fail in their place;
/// everything else about a handle is asked of the system directly.
struct BlockCalls {
  decltype(&ReadFile) readFile;
  decltype(&WriteFile) writeFile;
  decltype(&PeekNamedPipe) peekNamedPipe;
};

/// The system's own calls.
BlockCalls SystemBlockCalls();

/// A file, a pipe or a console read from where its handle stands.
struct BlockReader {
  HANDLE handle;
  BlockCalls calls;
  DWORD type;              // GetFileType's: FILE_TYPE_DISK, FILE_TYPE_PIPE, FILE_TYPE_CHAR...
  DWORD mostPerCall;       // bytes one read asks for at most
  std::uint64_t fileLeft;  // how much of a file is left to read
  bool ended;              // the end of input, or a Ctrl+Z, has been read
};

BlockReader OpenBlockReader(HANDLE handle, BlockCalls calls = SystemBlockCalls());

/// Reads at most `room` bytes that are there already: the rest of a file, or what a pipe
/// holds now. A console, like any device, never has anything ready: everything written
/// goes out before the program waits for its user. Returns as the seam's readReady does.
std::ptrdiff_t ReadReady(BlockReader& reader, char* into, std::size_t room);

/// Reads at most `room` bytes, waiting for them: at a console, the line its user has
/// edited. The end of a pipe whose writer has gone is the end of input; any other
/// failure to read is kReadFailed.
std::ptrdiff_t ReadWaiting(BlockReader& reader, char* into, std::size_t room);

/// The most bytes one call moves, fewer at a console.
inline constexpr DWORD kBlockBytes = 128 * 1024;

/// A file, a pipe or a console written to.
struct BlockWriter {
  HANDLE handle;
  BlockCalls calls;
  DWORD mostPerCall;  // bytes one write gives at most
};

/// Writes to `handle`.
BlockWriter OpenBlockWriter(HANDLE handle, BlockCalls calls = SystemBlockCalls());

/// Writes all `size` bytes as they are; false once a write cannot be done whole.
bool WriteAll(BlockWriter& writer, const char* bytes, std::size_t size);

/// Standard input and output in blocks.
struct BlockStreams {
  BlockReader input;
  BlockWriter output;
};

/// The seam's three calls on `blocks`, which outlive them.
Streams StreamsOf(BlockStreams& blocks);
