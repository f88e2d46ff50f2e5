#pragma once

// The parts of libedit that the line editor calls, declared here from what it needs: the
// library is loaded only when both standard streams are a terminal, so the program starts
// without it. Where the build finds libedit's own header, libedit_check.cpp holds these
// declarations against it.

#include <cstdio>

namespace libedit {

// The library, by the name the system's loader knows it by.
inline constexpr char kLibrary[] = "libedit.so.2";

struct EditLine;  // an editor, known only to the library
struct History;   // a list of lines entered, known only to the library

struct HistEvent {
  int num;
  const char* str;
};

// The line being edited.
struct LineInfo {
  const char* buffer;
  const char* cursor;
  const char* lastchar;
};

// What `set` sets.
inline constexpr int kPrompt = 0;
inline constexpr int kEditor = 2;
inline constexpr int kSignal = 3;
inline constexpr int kBind = 4;
inline constexpr int kAddFunction = 9;
inline constexpr int kHistory = 10;

// What `history` does.
inline constexpr int kSetSize = 1;
inline constexpr int kEnter = 10;

// What a key function tells the editor to do next.
inline constexpr unsigned char kEndOfInput = 2;
inline constexpr unsigned char kRefresh = 4;
inline constexpr unsigned char kError = 6;

// What the editor calls, passed to `set`: the prompt to draw, and a function bound to a
// key.
using PromptFunction = char* (*)(EditLine*);
using KeyFunction = unsigned char (*)(EditLine*, int);

// The library's calls, found by their names when it is loaded.
struct Calls {
  History* (*historyInit)();
  void (*historyEnd)(History*);
  int (*history)(History*, HistEvent*, int, ...);
  EditLine* (*init)(const char*, std::FILE*, std::FILE*, std::FILE*);
  void (*end)(EditLine*);
  int (*set)(EditLine*, int, ...);
  const char* (*gets)(EditLine*, int*);
  const LineInfo* (*line)(EditLine*);
  int (*cursor)(EditLine*, int);
  void (*deleteString)(EditLine*, int);
};

}  // namespace libedit
