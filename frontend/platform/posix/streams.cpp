// Standard input and output, read and written with the system's own calls. At a
// terminal, lines are edited as they are typed where there is a line editor.
#include "streams.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "line_editor.h"
#include "write_all.h"

namespace {

std::ptrdiff_t Read(char* into, std::size_t room) {
  ssize_t got;
  do {
    got = read(STDIN_FILENO, into, room);
  } while (got < 0 && errno == EINTR);
  return got < 0 ? kReadFailed : got;
}

// What a pipe or a terminal holds now, read at once (a file is read with no question,
// below). The system gives the count as an int: one not above 0 is taken as none, and
// the next read is one that may wait.
std::ptrdiff_t ReadReady(void*, char* into, std::size_t room) {
  int available = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &available) != 0 || available <= 0) return kNothingYet;
  return Read(into, std::min(room, static_cast<std::size_t>(available)));
}

std::ptrdiff_t ReadWaiting(void*, char* into, std::size_t room) { return Read(into, room); }

// A file's bytes are all there: it is read with no question first of how many.
bool IsFile(int descriptor) {
  struct stat status {};
  return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

bool WriteOut(void*, const char* bytes, std::size_t size) {
  return WriteAll(STDOUT_FILENO, bytes, size);
}

}  // namespace

Streams OpenStandardStreams() {
  if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0) {
    if (const std::optional<Streams> edited = OpenLineEditor()) return *edited;
  }
  return {nullptr, IsFile(STDIN_FILENO) ? ReadWaiting : ReadReady, ReadWaiting, WriteOut};
}
