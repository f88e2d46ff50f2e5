// Standard input and output on Windows. A console stays with the C++ runtime, which
// lets the console edit lines and colour text. Files and pipes are read and written
// here in large blocks, with the same bytes the runtime's text mode would give: the
// runtime hands them over a few hundred bytes at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <iostream>
#include <istream>
#include <ostream>
#include <streambuf>

#include "console.h"
#include "standard_streams.h"

namespace {

constexpr DWORD kBlockSize = 64 * 1024;

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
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

// Reads a file or a pipe a block at a time. As in text mode, a Ctrl+Z byte ends the
// input; text mode's other change, "\r\n" to "\n", leaves the same tokens, since both
// are whitespace.
class BlockReader : public std::streambuf {
 public:
  explicit BlockReader(HANDLE handle) : handle_(handle), type_(GetFileType(handle)) {
    // How much of a file is left to read, asked once: the handle is ours alone.
    LARGE_INTEGER size;
    LARGE_INTEGER position;
    if (type_ == FILE_TYPE_DISK && GetFileSizeEx(handle, &size) &&
        SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
      fileLeft_ = size.QuadPart > position.QuadPart
                      ? static_cast<std::uint64_t>(size.QuadPart - position.QuadPart)
                      : 0;
    }
  }

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    if (ended_) return traits_type::eof();
    DWORD got = 0;
    if (!ReadFile(handle_, block_, kBlockSize, &got, nullptr)) {
      // A pipe whose writer has gone has ended, as a file does. Any other failure is
      // reported the way the standard buffers report it: the stream becomes bad.
      if (GetLastError() != ERROR_BROKEN_PIPE) throw std::ios_base::failure("read error");
      got = 0;
    }
    fileLeft_ -= std::min<std::uint64_t>(fileLeft_, got);
    const DWORD ctrlZ = FindCtrlZ(block_, got);
    if (ctrlZ != got) {
      got = ctrlZ;
      ended_ = true;
    }
    if (got == 0) {
      ended_ = true;
      return traits_type::eof();
    }
    setg(block_, block_, block_ + got);
    return traits_type::to_int_type(*gptr());
  }

  // What can be read without waiting: the rest of a file, or what a pipe holds now,
  // up to a block.
  std::streamsize showmanyc() override {
    if (ended_) return -1;
    std::uint64_t available = 0;
    DWORD inPipe = 0;
    if (type_ == FILE_TYPE_DISK) {
      available = fileLeft_;
    } else if (type_ == FILE_TYPE_PIPE &&
               PeekNamedPipe(handle_, nullptr, 0, nullptr, &inPipe, nullptr)) {
      available = inPipe;
    }
    return static_cast<std::streamsize>(std::min<std::uint64_t>(available, kBlockSize));
  }

 private:
  HANDLE handle_;
  DWORD type_;
  std::uint64_t fileLeft_ = 0;
  bool ended_ = false;
  char block_[kBlockSize];
};

// Writes to a file or a pipe a block at a time, each "\n" as "\r\n", as text mode does.
class BlockWriter : public std::streambuf {
 public:
  explicit BlockWriter(HANDLE handle) : handle_(handle) {}

 protected:
  int_type overflow(int_type byte) override {
    if (traits_type::eq_int_type(byte, traits_type::eof())) {
      return sync() == 0 ? traits_type::not_eof(byte) : traits_type::eof();
    }
    const char text = traits_type::to_char_type(byte);
    return xsputn(&text, 1) == 1 ? byte : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize size) override {
    const auto count = static_cast<std::size_t>(size);
    for (std::size_t done = 0; done < count;) {
      if (used_ + 2 > kBlockSize && !WriteBlock()) return static_cast<std::streamsize>(done);
      // Copied without a branch on the byte: a '\r' goes first and stays only before
      // a '\n'.
      const std::size_t end = done + std::min<std::size_t>(count - done, (kBlockSize - used_) / 2);
      char* next = block_ + used_;
      for (; done < end; ++done) {
        *next = '\r';
        next += text[done] == '\n';
        *next++ = text[done];
      }
      used_ = static_cast<DWORD>(next - block_);
    }
    return size;
  }

  int sync() override { return WriteBlock() ? 0 : -1; }

 private:
  bool WriteBlock() {
    DWORD written = 0;
    const bool wrote =
        used_ == 0 || (WriteFile(handle_, block_, used_, &written, nullptr) && written == used_);
    used_ = 0;
    return wrote;
  }

  HANDLE handle_;
  DWORD used_ = 0;
  char block_[kBlockSize];
};

}  // namespace

StandardStreams OpenStandardStreams() {
  // The loop does its own buffering; unsynchronised runtime streams pass it on whole.
  std::ios_base::sync_with_stdio(false);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(input) && IsConsole(output)) return {std::cin, std::cout};

  static BlockReader inputBlocks(input);
  static BlockWriter outputBlocks(output);
  static std::istream blockInput(&inputBlocks);
  static std::ostream blockOutput(&outputBlocks);
  return {IsConsole(input) ? std::cin : blockInput, IsConsole(output) ? std::cout : blockOutput};
}
