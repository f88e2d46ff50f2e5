// Standard input and output as the program's streams: read and written here with the
// system's own calls, in the blocks the loop asks for. The C++ runtime's standard streams
// are left alone, so that the program does not set them up as it starts. At a terminal,
// lines are edited as they are typed where there is a line editor.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ios>
#include <istream>
#include <ostream>
#include <streambuf>

#include "line_editor.h"
#include "standard_streams.h"
#include "write_all.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Reads a descriptor. What is there already is read straight into the caller's block;
// only a read that has to wait for input goes through the buffer.
class DescriptorReader : public std::streambuf {
 public:
  explicit DescriptorReader(int descriptor) : descriptor_(descriptor) {}

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    const std::streamsize got = Read(block_, kBlockSize);
    if (got == 0) return traits_type::eof();
    setg(block_, block_, block_ + got);
    return traits_type::to_int_type(*gptr());
  }

  // What can be read without waiting: the rest of a file, or what a pipe or a terminal
  // holds now. The system gives it as an int, which wraps past 2 GiB of a file: a count
  // not above 0 is taken as unknown, and the next block comes through the buffer.
  std::streamsize showmanyc() override {
    if (ended_) return -1;
    int available = 0;
    return ioctl(descriptor_, FIONREAD, &available) == 0 && available > 0 ? available : 0;
  }

  std::streamsize xsgetn(char* bytes, std::streamsize size) override {
    if (gptr() != egptr()) return std::streambuf::xsgetn(bytes, size);
    std::streamsize done = 0;
    while (done < size && !ended_) {
      done += Read(bytes + done, static_cast<std::size_t>(size - done));
    }
    return done;
  }

 private:
  // One read, of at most `size` bytes; 0 at the end of input. A failed read is reported
  // the way the standard buffers report it: the stream becomes bad.
  std::streamsize Read(char* bytes, std::size_t size) {
    if (ended_) return 0;
    ssize_t got;
    do {
      got = read(descriptor_, bytes, size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw std::ios_base::failure("read error");
    ended_ = got == 0;
    return got;
  }

  int descriptor_;
  bool ended_ = false;
  char block_[kBlockSize];
};

// Writes to a descriptor: the loop hands over whole blocks, so nothing is held back.
class DescriptorWriter : public std::streambuf {
 public:
  explicit DescriptorWriter(int descriptor) : descriptor_(descriptor) {}

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize size) override {
    return WriteAll(descriptor_, bytes, static_cast<std::size_t>(size)) ? size : 0;
  }

  int_type overflow(int_type byte) override {
    if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
    const char text = traits_type::to_char_type(byte);
    return xsputn(&text, 1) == 1 ? byte : traits_type::eof();
  }

 private:
  int descriptor_;
};

}  // namespace

StandardStreams OpenStandardStreams() {
  if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0) {
    if (const std::optional<StandardStreams> edited = OpenLineEditor()) return *edited;
  }
  static DescriptorReader inputReader(STDIN_FILENO);
  static DescriptorWriter outputWriter(STDOUT_FILENO);
  static std::istream input(&inputReader);
  static std::ostream output(&outputWriter);
  return {input, output};
}
