// Standard input and output on Windows, whatever each is: a console, a file or a pipe,
// read and written in blocks with the system's calls. A read at a console takes the
// line the console has let its user edit.
#include "block_streams.h"

Streams OpenStandardStreams() {
  // Lives as long as the program.
  static BlockStreams blocks{OpenBlockReader(GetStdHandle(STD_INPUT_HANDLE)),
                             OpenBlockWriter(GetStdHandle(STD_OUTPUT_HANDLE))};
  return StreamsOf(blocks);
}
