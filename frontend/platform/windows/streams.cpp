// Standard input and output on Windows, whatever each is: a console, a file or a pipe,
// read and written in blocks with the system's calls. A read at a console takes the
// line the console has let its user edit.
#include "block_streams.h"

Streams OpenStandardStreams() {
  // Lives as long as the program; its blocks are untouched until used.
  static BlockStreams blocks;
  blocks.input = OpenBlockReader(GetStdHandle(STD_INPUT_HANDLE));
  OpenBlockWriter(blocks.output, GetStdHandle(STD_OUTPUT_HANDLE));
  return StreamsOf(blocks);
}
