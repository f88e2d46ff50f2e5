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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Writes the whole lines and keeps the rest for the editor to draw.
bool WriteToTerminal(void*, const char* bytes, std::size_t size) {
  pendingPrompt.append(bytes, size);
  const std::size_t lines = pendingPrompt.rfind('\n') + 1;  // 0 when there is none
  if (!WriteAll(STDOUT_FILENO, pendingPrompt.data(), lines)) return false;
  pendingPrompt.erase(0, lines);
  return true;
}

// What is left of the prompt goes out when the program ends.
void WritePendingPrompt() { WriteAll(STDOUT_FILENO, pendingPrompt.data(), pendingPrompt.size()); }

EditLine* editor;
libedit::History* history;
std::string line;          // the line last entered
std::size_t lineRead = 0;  // how much of it has been read

void OpenEditor() {
  history = editline.historyInit();
  libedit::HistEvent event;
  editline.history(history, &event, libedit::kSetSize, 1000);
  editor = editline.init("Velmora", stdin, stdout, stderr);
  editline.set(editor, libedit::kEditor, "emacs");
  // Restores the terminal before a signal ends the program.
  editline.set(editor, libedit::kSignal, 1);
  editline.set(editor, libedit::kPrompt, libedit::PromptFunction{Prompt});
  editline.set(editor, libedit::kHistory, editline.history, history);
  // As at a shell prompt: Ctrl+U deletes back to the start of the line, Ctrl+W the word
  // before the cursor.
  editline.set(editor, libedit::kBind, "^U", "vi-kill-line-prev", nullptr);
  editline.set(editor, libedit::kBind, "^W", "ed-delete-prev-word", nullptr);
  editline.set(editor, libedit::kAddFunction, "delete-or-end", "Delete a byte, or end the input",
               libedit::KeyFunction{DeleteOrEnd});
  editline.set(editor, libedit::kBind, "^D", "delete-or-end", nullptr);
}

void CloseEditor() {
  editline.end(editor);
  editline.historyEnd(history);
  WritePendingPrompt();
}

// Hands out what is left of the line last entered.
std::ptrdiff_t ReadLine(char* into, std::size_t room) {
  const std::size_t size = std::min(room, line.size() - lineRead);
  line.copy(into, size, lineRead);
  lineRead += size;
  return static_cast<std::ptrdiff_t>(size);
}

std::ptrdiff_t ReadEntered(void*, char* into, std::size_t room) {
  return lineRead < line.size() ? ReadLine(into, room) : kNothingYet;
}

// Edits the next line, the prompt drawn by the editor.
std::ptrdiff_t ReadEdited(void*, char* into, std::size_t room) {
  if (lineRead < line.size()) return ReadLine(into, room);
  int size = 0;
  const char* const edited = editline.gets(editor, &size);
  pendingPrompt.clear();  // the editor has drawn it
  if (size < 0) return kReadFailed;
  if (edited == nullptr || size == 0) {
    // The end of input, typed at the prompt: the shell's prompt starts on a new line.
    WriteAll(STDOUT_FILENO, "\n", 1);
    return 0;
  }
  line.assign(edited, static_cast<std::size_t>(size));
  lineRead = 0;
  if (line.find_first_not_of(" \t\r\n") != std::string::npos) {
    libedit::HistEvent event;
    editline.history(history, &event, libedit::kEnter, edited);
  }
  return ReadLine(into, room);
}

}  // namespace

std::optional<Streams> OpenLineEditor() {
  static const bool loaded = LoadEditor();
  if (!loaded) return std::nullopt;
  OpenEditor();
  std::atexit(CloseEditor);
  return Streams{nullptr, ReadEntered, ReadEdited, WriteToTerminal};
}
