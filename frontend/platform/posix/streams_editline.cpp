// Standard input and output, with lines edited as they are typed when both are a
// terminal: the cursor keys, deleting anywhere in the line, and the session's earlier
// lines recalled, as a console gives them. The line editor draws the prompt itself, so
// that it can redraw its line: output to the terminal holds back what follows its last
// line break, and the next read hands that to the editor as the prompt.
#include <histedit.h>
#include <unistd.h>

#include <cstdio>
#include <ios>
#include <iostream>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

#include "standard_streams.h"
#include "write_all.h"

namespace {

// Text written to the terminal since its last line break, for the editor to draw.
std::string pendingPrompt;

const char* Prompt(EditLine*) { return pendingPrompt.c_str(); }

// Ctrl+D: the end of input on an empty line, without the editor's "^D" on the screen;
// elsewhere the byte under the cursor is deleted.
unsigned char DeleteOrEnd(EditLine* editor, int) {
  const LineInfo* const line = el_line(editor);
  if (line->buffer == line->lastchar) return CC_EOF;
  if (line->cursor == line->lastchar) return CC_ERROR;
  el_cursor(editor, 1);
  el_deletestr(editor, 1);
  return CC_REFRESH;
}

class TerminalOutput : public std::streambuf {
 public:
  ~TerminalOutput() override {
    WriteAll(STDOUT_FILENO, pendingPrompt.data(), pendingPrompt.size());
  }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    pendingPrompt.append(text, static_cast<std::size_t>(size));
    return size;
  }

  int_type overflow(int_type byte) override {
    if (!traits_type::eq_int_type(byte, traits_type::eof())) {
      pendingPrompt.push_back(traits_type::to_char_type(byte));
    }
    return traits_type::not_eof(byte);
  }

  // Writes the whole lines and keeps the rest.
  int sync() override {
    const std::size_t lines = pendingPrompt.rfind('\n') + 1;  // 0 when there is none
    if (!WriteAll(STDOUT_FILENO, pendingPrompt.data(), lines)) return -1;
    pendingPrompt.erase(0, lines);
    return 0;
  }
};

class EditedInput : public std::streambuf {
 public:
  EditedInput() {
    history_ = history_init();
    HistEvent event;
    history(history_, &event, H_SETSIZE, 1000);
    editor_ = el_init("Velmora", stdin, stdout, stderr);
    el_set(editor_, EL_EDITOR, "emacs");
    // Restores the terminal before a signal ends the program.
    el_set(editor_, EL_SIGNAL, 1);
    el_set(editor_, EL_PROMPT, Prompt);
    el_set(editor_, EL_HIST, history, history_);
    // As at a shell prompt: Ctrl+U deletes back to the start of the line, Ctrl+W the
    // word before the cursor.
    el_set(editor_, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
    el_set(editor_, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
    el_set(editor_, EL_ADDFN, "delete-or-end", "Delete a byte, or end the input", DeleteOrEnd);
    el_set(editor_, EL_BIND, "^D", "delete-or-end", nullptr);
  }

  ~EditedInput() override {
    el_end(editor_);
    history_end(history_);
  }

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    int size = 0;
    const char* const line = el_gets(editor_, &size);
    pendingPrompt.clear();  // the editor has drawn it
    // A failed read is reported the way the standard buffers report it: the stream
    // becomes bad.
    if (size < 0) throw std::ios_base::failure("read error");
    if (line == nullptr || size == 0) {
      // The end of input, typed at the prompt: the shell's prompt starts on a new line.
      WriteAll(STDOUT_FILENO, "\n", 1);
      return traits_type::eof();
    }
    line_.assign(line, static_cast<std::size_t>(size));
    if (line_.find_first_not_of(" \t\r\n") != std::string::npos) {
      HistEvent event;
      history(history_, &event, H_ENTER, line);
    }
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  EditLine* editor_;
  History* history_;
  std::string line_;
};

}  // namespace

StandardStreams OpenStandardStreams() {
  // The loop does its own buffering; unsynchronised streams read and write whole blocks.
  std::ios_base::sync_with_stdio(false);
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) return {std::cin, std::cout};
  static TerminalOutput terminalOutput;
  static EditedInput editedInput;
  static std::ostream output(&terminalOutput);
  static std::istream input(&editedInput);
  return {input, output};
}
