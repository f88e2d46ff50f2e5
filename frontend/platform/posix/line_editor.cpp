// Lines edited as they are typed at a terminal: the cursor keys, deleting anywhere in the
// line, and the session's earlier lines recalled, as a console gives them. The editor is
// libedit, loaded here, when it is needed, so that the program starts without it; where
// it cannot be loaded the program says so and reads its input as it comes. The line
// editor draws the prompt itself, so that it can redraw its line: output to the terminal
// holds back what follows its last line break, and the next read hands that to the
// editor as the prompt.
#include "line_editor.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <ios>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "libedit.h"
#include "write_all.h"

namespace {

using libedit::EditLine;

libedit::Calls editline;

// Finds each of the calls in the library; false if one is missing.
bool FindCalls(void* library) {
  const auto find = [library]<typename Call>(Call& call, const char* name) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
  };
  return find(editline.historyInit, "history_init") && find(editline.historyEnd, "history_end") &&
         find(editline.history, "history") && find(editline.init, "el_init") &&
         find(editline.end, "el_end") && find(editline.set, "el_set") &&
         find(editline.gets, "el_gets") && find(editline.line, "el_line") &&
         find(editline.cursor, "el_cursor") && find(editline.deleteString, "el_deletestr");
}

// Loads the library once, for as long as the program runs.
bool LoadEditor() {
  void* const library = dlopen(libedit::kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library != nullptr && FindCalls(library)) return true;
  constexpr std::string_view kNotice =
      "Velmora: line editing is off: libedit.so.2 cannot be loaded\n";
  static_assert(kNotice.find(libedit::kLibrary) != std::string_view::npos);
  WriteAll(STDERR_FILENO, kNotice.data(), kNotice.size());
  return false;
}

// Text written to the terminal since its last line break, for the editor to draw.
std::string pendingPrompt;

char* Prompt(EditLine*) { return pendingPrompt.data(); }

// Ctrl+D: the end of input on an empty line, without the editor's "^D" on the screen;
// elsewhere the byte under the cursor is deleted.
unsigned char DeleteOrEnd(EditLine* editor, int) {
  const libedit::LineInfo* const line = editline.line(editor);
  if (line->buffer == line->lastchar) return libedit::kEndOfInput;
  if (line->cursor == line->lastchar) return libedit::kError;
  editline.cursor(editor, 1);
  editline.deleteString(editor, 1);
  return libedit::kRefresh;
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
    history_ = editline.historyInit();
    libedit::HistEvent event;
    editline.history(history_, &event, libedit::kSetSize, 1000);
    editor_ = editline.init("Velmora", stdin, stdout, stderr);
    editline.set(editor_, libedit::kEditor, "emacs");
    // Restores the terminal before a signal ends the program.
    editline.set(editor_, libedit::kSignal, 1);
    editline.set(editor_, libedit::kPrompt, libedit::PromptFunction{Prompt});
    editline.set(editor_, libedit::kHistory, editline.history, history_);
    // As at a shell prompt: Ctrl+U deletes back to the start of the line, Ctrl+W the
    // word before the cursor.
    editline.set(editor_, libedit::kBind, "^U", "vi-kill-line-prev", nullptr);
    editline.set(editor_, libedit::kBind, "^W", "ed-delete-prev-word", nullptr);
    editline.set(editor_, libedit::kAddFunction, "delete-or-end", "Delete a byte, or end the input",
                 libedit::KeyFunction{DeleteOrEnd});
    editline.set(editor_, libedit::kBind, "^D", "delete-or-end", nullptr);
  }

  ~EditedInput() override {
    editline.end(editor_);
    editline.historyEnd(history_);
  }

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    int size = 0;
    const char* const line = editline.gets(editor_, &size);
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
      libedit::HistEvent event;
      editline.history(history_, &event, libedit::kEnter, line);
    }
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  EditLine* editor_;
  libedit::History* history_;
  std::string line_;
};

}  // namespace

std::optional<StandardStreams> OpenLineEditor() {
  static const bool loaded = LoadEditor();
  if (!loaded) return std::nullopt;
  static TerminalOutput terminalOutput;
  static EditedInput editedInput;
  static std::ostream output(&terminalOutput);
  static std::istream input(&editedInput);
  return StandardStreams{input, output};
}
