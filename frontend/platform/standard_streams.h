#pragma once

#include <iosfwd>

/// The streams the program reads its input from and writes its answers to.
struct StandardStreams {
  std::istream& input;
  std::ostream& output;
};

/// Standard input and output, each in the form that serves best what it is connected
/// to: a terminal, a console, a file or a pipe. The console layer of each system
/// chooses; the streams live as long as the program.
StandardStreams OpenStandardStreams();
