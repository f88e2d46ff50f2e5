#pragma once

// Files and pipes read and written in large blocks, with the same bytes the C++
// runtime's text mode would give: the runtime hands them over a few hundred bytes at a
// time.
#include <cstdint>
#include <streambuf>

#include "console.h"

inline constexpr DWORD kBlockSize = 64 * 1024;

/// The system calls that move the blocks. Tests put calls that fail in their place;
/// everything else about a handle is asked of the system directly.
struct BlockCalls {
  decltype(&ReadFile) readFile;
  decltype(&WriteFile) writeFile;
  decltype(&PeekNamedPipe) peekNamedPipe;
};

/// The system's own calls.
BlockCalls SystemBlockCalls();

/// Whether `handle` is a console.
bool IsConsole(HANDLE handle);

/// Reads a file or a pipe a block at a time, from where the handle stands. As in text
/// mode, a Ctrl+Z byte ends the input; text mode's other change, "\r\n" to "\n", leaves
/// the same tokens, since both are whitespace. The end of a pipe whose writer has gone
/// is the end of input; any other failure to read makes the stream bad, as the standard
/// buffers do.
class BlockReader : public std::streambuf {
 public:
  explicit BlockReader(HANDLE handle, BlockCalls calls = SystemBlockCalls());

 protected:
  int_type underflow() override;
  // What can be read without waiting: the rest of a file, or what a pipe holds now, up
  // to a block.
  std::streamsize showmanyc() override;

 private:
  HANDLE handle_;
  BlockCalls calls_;
  DWORD type_;
  std::uint64_t fileLeft_ = 0;
  bool ended_ = false;
  char block_[kBlockSize];
};

/// Writes to a file or a pipe a block at a time, each "\n" as "\r\n", as text mode does.
/// A block that cannot be written whole makes the stream bad.
class BlockWriter : public std::streambuf {
 public:
  explicit BlockWriter(HANDLE handle, BlockCalls calls = SystemBlockCalls());

 protected:
  int_type overflow(int_type byte) override;
  std::streamsize xsputn(const char* text, std::streamsize size) override;
  int sync() override;

 private:
  bool WriteBlock();

  HANDLE handle_;
  BlockCalls calls_;
  DWORD used_ = 0;
  char block_[kBlockSize];
};
