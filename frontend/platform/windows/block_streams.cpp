#include "block_streams.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ios>

namespace {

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

}  // namespace

BlockCalls SystemBlockCalls() { return {&ReadFile, &WriteFile, &PeekNamedPipe}; }

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

BlockReader::BlockReader(HANDLE handle, BlockCalls calls)
    : handle_(handle), calls_(calls), type_(GetFileType(handle)) {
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

BlockReader::int_type BlockReader::underflow() {
  if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
  if (ended_) return traits_type::eof();
  DWORD got = 0;
  if (!calls_.readFile(handle_, block_, kBlockSize, &got, nullptr)) {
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

std::streamsize BlockReader::showmanyc() {
  if (ended_) return -1;
  std::uint64_t available = 0;
  DWORD inPipe = 0;
  if (type_ == FILE_TYPE_DISK) {
    available = fileLeft_;
  } else if (type_ == FILE_TYPE_PIPE &&
             calls_.peekNamedPipe(handle_, nullptr, 0, nullptr, &inPipe, nullptr)) {
    available = inPipe;
  }
  return static_cast<std::streamsize>(std::min<std::uint64_t>(available, kBlockSize));
}

BlockWriter::BlockWriter(HANDLE handle, BlockCalls calls) : handle_(handle), calls_(calls) {}

BlockWriter::int_type BlockWriter::overflow(int_type byte) {
  if (traits_type::eq_int_type(byte, traits_type::eof())) {
    return sync() == 0 ? traits_type::not_eof(byte) : traits_type::eof();
  }
  const char text = traits_type::to_char_type(byte);
  return xsputn(&text, 1) == 1 ? byte : traits_type::eof();
}

std::streamsize BlockWriter::xsputn(const char* text, std::streamsize size) {
  const auto count = static_cast<std::size_t>(size);
  for (std::size_t done = 0; done < count;) {
    if (used_ + 2 > kBlockSize && !WriteBlock()) return static_cast<std::streamsize>(done);
    // Copied without a branch on the byte: a '\r' goes first and stays only before a
    // '\n'.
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

int BlockWriter::sync() { return WriteBlock() ? 0 : -1; }

bool BlockWriter::WriteBlock() {
  DWORD written = 0;
  const bool wrote = used_ == 0 || (calls_.writeFile(handle_, block_, used_, &written, nullptr) &&
                                    written == used_);
  used_ = 0;
  return wrote;
}
