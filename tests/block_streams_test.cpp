// The Windows stream layer, run under the system or wine: files and pipes read and
// written in blocks, the system calls failing, and a child process's standard streams,
// each kind of input and output, on a console of the test's own.
//
// Usage: block_streams_test [GoogleTest options]; the test starts itself again with
// --session (the program's own start on the handles it is given) or --hold (keeps the
// console open).
#include "block_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "prompt_loop.h"
#include "reader.h"
#include "streams.h"

namespace {

// How long to wait for an answer before failing: generous, for an emulator that takes
// a minute to start a program.
constexpr auto kPatience = std::chrono::minutes(3);

std::string Transcript(const std::vector<int>& counts) {
  std::string text = "Epic Velmora Solver\n> ";
  for (const int count : counts) text += std::to_string(count) + "\n> ";
  return text;
}

// Text as text mode writes it to a file or a pipe.

std::string Crlf(std::string_view text) {
  std::string result;
  for (const char byte : text) {
    if (byte == '\n') result += '\r';
    result += byte;
  }
  return result;
}

// --- handles, pipes and files

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct Pipe {
  Handle read;
  Handle write;
};

// A pipe that holds `size` bytes, or the system's few KiB, before a write waits for the
// reader.
Pipe MakePipe(DWORD size = 0) {
  HANDLE read;
  HANDLE write;
  EXPECT_TRUE(CreatePipe(&read, &write, nullptr, size));
  return {Handle(read), Handle(write)};
}

void WriteBytes(HANDLE handle, std::string_view bytes) {
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

std::wstring TemporaryPath() {
  wchar_t folder[MAX_PATH];
  wchar_t path[MAX_PATH];
  EXPECT_NE(GetTempPathW(MAX_PATH, folder), 0u);
  EXPECT_NE(GetTempFileNameW(folder, L"vel", 0, path), 0u);
  return path;
}

// A file holding `content`, gone when its last handle closes.
Handle MakeFile(std::string_view content, DWORD access = GENERIC_READ | GENERIC_WRITE,
                const std::wstring& path = TemporaryPath()) {
  Handle file(CreateFileW(path.c_str(), access,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  EXPECT_NE(file.get(), INVALID_HANDLE_VALUE);
  WriteBytes(file.get(), content);
  SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN);
  return file;
}

// All that is left to read from `handle`.
std::string ReadToTheEnd(HANDLE handle) {
  std::string bytes;
  char block[4096];
  DWORD got;
  while (ReadFile(handle, block, sizeof block, &got, nullptr) && got != 0) bytes.append(block, got);
  return bytes;
}

// Reads what a pipe holds now, without waiting.
void ReadWhatIsThere(HANDLE pipe, std::string& bytes) {
  DWORD available = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available != 0) {
    std::string more(available, '\0');
    DWORD got = 0;
    if (!ReadFile(pipe, more.data(), available, &got, nullptr)) return;
    bytes.append(more, 0, got);
  }
}

// Waits until `seen()` gives `expected`; fails with what it gave last.
template <class Seen>
testing::AssertionResult WaitFor(const Seen& seen,
                                 const decltype(std::declval<Seen>()())& expected) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  auto last = seen();
  while (last != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    last = seen();
  }
  if (last == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "gave " << testing::PrintToString(last) << ", waited for "
                                     << testing::PrintToString(expected);
}

// --- the loop on the block streams

struct Outcome {
  std::string output;  // with "\r\n" line ends
  int status;
};

// The prompt loop reading `input` and writing to `output`.
int RunLoop(const BlockReader& input, HANDLE output, BlockCalls outputCalls = SystemBlockCalls()) {
  BlockStreams blocks{input, OpenBlockWriter(output, outputCalls)};
  return RunPromptLoop(StreamsOf(blocks));
}

// The prompt loop reading `input`, its answers written to a file and read back.
Outcome RunOn(const BlockReader& input) {
  const Handle output = MakeFile("");
  const int status = RunLoop(input, output.get());
  SetFilePointerEx(output.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN);
  return {ReadToTheEnd(output.get()), status};
}

// The prompt loop answering `input`, read from a file, into `output`.
int RunInto(HANDLE output, BlockCalls calls, std::string_view input) {
  const Handle file = MakeFile(input);
  return RunLoop(OpenBlockReader(file.get()), output, calls);
}

// All the input `reader` gives, read as the loop reads it.
std::string ReadAll(BlockReader& reader) {
  std::string bytes;
  std::string block(kInputBlockBytes, '\0');
  for (;;) {
    std::ptrdiff_t got = ReadReady(reader, block.data(), block.size());
    if (got == kNothingYet) got = ReadWaiting(reader, block.data(), block.size());
    if (got <= 0) return bytes;
    bytes.append(block, 0, static_cast<std::size_t>(got));
  }
}

// --- system calls that fail on demand: each test that uses them sets them first

struct Faults {
  int readsThatWork = INT_MAX;  // then ReadFile fails with readError
  DWORD readError = 0;
  bool peekFails = false;
  int writesThatWork = INT_MAX;  // then WriteFile writes writeShortBy bytes fewer, or fails
  DWORD writeShortBy = 0;
  int writes = 0;  // WriteFile calls made
};
Faults faults;

BOOL WINAPI FaultyReadFile(HANDLE handle, LPVOID bytes, DWORD size, LPDWORD got,
                           LPOVERLAPPED overlapped) {
  if (faults.readsThatWork-- > 0) return ReadFile(handle, bytes, size, got, overlapped);
  *got = 0;
  SetLastError(faults.readError);
  return FALSE;
}

BOOL WINAPI FaultyPeekNamedPipe(HANDLE handle, LPVOID bytes, DWORD size, LPDWORD got,
                                LPDWORD available, LPDWORD leftInMessage) {
  if (!faults.peekFails) return PeekNamedPipe(handle, bytes, size, got, available, leftInMessage);
  SetLastError(ERROR_INVALID_FUNCTION);
  return FALSE;
}

BOOL WINAPI FaultyWriteFile(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD written,
                            LPOVERLAPPED overlapped) {
  ++faults.writes;
  if (faults.writesThatWork-- > 0) return WriteFile(handle, bytes, size, written, overlapped);
  if (faults.writeShortBy == 0) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return WriteFile(handle, bytes, size - faults.writeShortBy, written, overlapped);
}

BlockCalls FaultyCalls(Faults plan) {
  faults = plan;
  return {&FaultyReadFile, &FaultyWriteFile, &FaultyPeekNamedPipe};
}

// --- reading

TEST(BlockReader, ReadsAFileFromWhereItsHandleStands) {
  const std::string past(kInputBlockBytes + 10, '7');
  struct Case {
    const char* name;
    std::string content;
    std::size_t position;
    std::vector<int> counts;
  };
  const std::vector<Case> cases = {
      {"from the start", "1 22 333\n", 0, {1, 2, 3}},
      {"from a later token", "9999 8888 1 0.50\n", 10, {1, 2}},
      {"from inside a token", "12345 6\n", 2, {3, 1}},
      {"at its end", "5 6\n", 4, {}},
      {"a block into it", past + " 1.0 7\n", kInputBlockBytes + 5, {5, 2, 1}},
      {"two blocks before its end", past + past, 10, {2 * kInputBlockBytes + 10}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Handle file = MakeFile(test.content);
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(test.position);
    ASSERT_TRUE(SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN));
    {
      // All that is left can be read without a wait, a block at a time.
      BlockReader reader = OpenBlockReader(file.get());
      std::string block(kInputBlockBytes, '\0');
      const std::size_t left = test.content.size() - test.position;
      const std::ptrdiff_t got = ReadReady(reader, block.data(), block.size());
      if (left == 0) {
        EXPECT_EQ(got, kNothingYet);
      } else {
        ASSERT_EQ(got, static_cast<std::ptrdiff_t>(std::min(left, kInputBlockBytes)));
        EXPECT_EQ(block.substr(0, static_cast<std::size_t>(got)),
                  test.content.substr(test.position, static_cast<std::size_t>(got)));
      }
    }
    ASSERT_TRUE(SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN));
    const Outcome outcome = RunOn(OpenBlockReader(file.get()));
    EXPECT_EQ(outcome.output, Crlf(Transcript(test.counts)));
    EXPECT_EQ(outcome.status, kStatusDone);
  }
}

TEST(BlockReader, EndsAtTheFirstCtrlZFromAFileAndAPipe) {
  // Every place in a word and on both sides of a block's end.
  std::vector<std::size_t> places;
  for (std::size_t at = 0; at < 18; ++at) places.push_back(at);
  for (const std::size_t at : {kInputBlockBytes - 1, kInputBlockBytes, kInputBlockBytes + 1}) {
    places.push_back(at);
  }
  for (const std::size_t at : places) {
    SCOPED_TRACE("Ctrl+Z after " + std::to_string(at) + " bytes");
    const std::string before(at, '1');
    const std::string content = before + "\x1a 5 \x1a 6\n";
    // Once ended, the input stays ended.
    const auto expectEnded = [](BlockReader& reader) {
      char byte;
      EXPECT_EQ(ReadReady(reader, &byte, 1), 0);
      EXPECT_EQ(ReadWaiting(reader, &byte, 1), 0);
    };
    {
      SCOPED_TRACE("file");
      const Handle file = MakeFile(content);
      BlockReader reader = OpenBlockReader(file.get());
      EXPECT_EQ(ReadAll(reader), before);
      expectEnded(reader);
    }
    {
      SCOPED_TRACE("pipe");
      Pipe pipe = MakePipe(2 * kInputBlockBytes);
      WriteBytes(pipe.write.get(), content);
      pipe.write.reset();
      BlockReader reader = OpenBlockReader(pipe.read.get());
      EXPECT_EQ(ReadAll(reader), before);
      expectEnded(reader);
    }
  }
}

TEST(BlockReader, AnswersAPipeFedInPiecesBeforeTheWriterIsDone) {
  // Each piece is written only once the answers to the one before are out: the loop
  // must write them before it waits for more.
  struct Piece {
    std::string bytes;
    std::vector<int> counts;  // every answer once the piece is read
  };
  const std::vector<Piece> pieces = {
      {"100\r\n", {1}},
      {"2.5", {1}},
      {"0 1.0 007\r\n", {1, 3, 2, 1}},
      {"\r\n\r\n", {1, 3, 2, 1}},
      {"0.00", {1, 3, 2, 1}},
      {"50 ex", {1, 3, 2, 1, 2}},
      {"it 12\r\n", {1, 3, 2, 1, 2}},
  };
  Pipe input = MakePipe();
  Pipe output = MakePipe();
  int status = -1;
  std::atomic<bool> ended = false;
  std::thread loop([&] {
    status = RunLoop(OpenBlockReader(input.read.get()), output.write.get());
    ended = true;
  });
  [&] {
    std::string seen;
    const auto answers = [&] {
      ReadWhatIsThere(output.read.get(), seen);
      return seen;
    };
    ASSERT_TRUE(WaitFor(answers, Crlf(Transcript({}))));
    for (const Piece& piece : pieces) {
      SCOPED_TRACE(piece.bytes);
      WriteBytes(input.write.get(), piece.bytes);
      ASSERT_TRUE(WaitFor(answers, Crlf(Transcript(piece.counts))));
    }
    // "exit" has ended the loop, though the pipe is still open.
    ASSERT_TRUE(WaitFor([&] { return ended.load(); }, true));
  }();
  input.write.reset();  // ends the loop after a failure
  loop.join();
  EXPECT_EQ(status, kStatusDone);
}

TEST(BlockReader, AFailedPeekOnlyCostsTheWaitingRead) {
  Pipe pipe = MakePipe();
  WriteBytes(pipe.write.get(), "1200 0.50\r\n");
  BlockReader reader = OpenBlockReader(pipe.read.get(), FaultyCalls({.peekFails = true}));
  // Nothing is known to be there, so the loop writes its answers and reads anyway.
  char byte;
  EXPECT_EQ(ReadReady(reader, &byte, 1), kNothingYet);
  pipe.write.reset();
  const Outcome outcome = RunOn(reader);
  EXPECT_EQ(outcome.output, Crlf(Transcript({2, 2})));
  EXPECT_EQ(outcome.status, kStatusDone);
}

TEST(BlockReader, EndsWhereThePipesWriterHasGone) {
  Pipe pipe = MakePipe();
  WriteBytes(pipe.write.get(), "5 1.0");
  pipe.write.reset();
  const Outcome outcome = RunOn(OpenBlockReader(pipe.read.get()));
  EXPECT_EQ(outcome.output, Crlf(Transcript({1, 2})));
  EXPECT_EQ(outcome.status, kStatusDone);
}

TEST(BlockReader, AFailedReadIsReported) {
  struct Case {
    const char* name;
    Faults faults;
    std::vector<int> counts;
    int status;
  };
  // The first read takes a whole block: its tokens are answered before the second.
  const std::string firstBlock = "5 " + std::string(kInputBlockBytes - 6, ' ') + "1.0\n";
  const std::vector<Case> cases = {
      {"the first read fails",
       {.readsThatWork = 0, .readError = ERROR_ACCESS_DENIED},
       {},
       kStatusInputFailed},
      {"a later read fails",
       {.readsThatWork = 1, .readError = ERROR_NETNAME_DELETED},
       {1, 2},
       kStatusInputFailed},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Handle file = MakeFile(firstBlock + "7\n");
    const Outcome outcome = RunOn(OpenBlockReader(file.get(), FaultyCalls(test.faults)));
    EXPECT_EQ(outcome.output, Crlf(Transcript(test.counts)));
    EXPECT_EQ(outcome.status, test.status);
  }
}

TEST(BlockReader, AHandleThatCannotBeReadIsReported) {
  const Handle file = MakeFile("1 2 3\n", GENERIC_WRITE);
  const Outcome outcome = RunOn(OpenBlockReader(file.get()));
  EXPECT_EQ(outcome.output, Crlf(Transcript({})));
  EXPECT_EQ(outcome.status, kStatusInputFailed);
}

// --- writing

TEST(BlockWriter, WritesLineEndsAsCrlfAcrossBlocks) {
  // Enough answers for several blocks, a "\r\n" falling across each block's end: the
  // program's own line ends.
  std::string input;
  std::vector<int> counts;
  for (int i = 0; i < 40000; ++i) {
    input += i % 3 == 0 ? "1.50 " : "7\n";
    counts.push_back(i % 3 == 0 ? 3 : 1);
  }
  {
    const Handle file = MakeFile("");
    EXPECT_EQ(RunInto(file.get(), SystemBlockCalls(), input), kStatusDone);
    SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN);
    EXPECT_EQ(ReadToTheEnd(file.get()), Crlf(Transcript(counts)));
  }
  // More than one call can write at once, each byte as it is.
  const std::string text = "1\r\n" + std::string(2 * kBlockBytes + 3, '7') + "\n2";
  const Handle file = MakeFile("");
  BlockWriter writer = OpenBlockWriter(file.get());
  EXPECT_TRUE(WriteAll(writer, text.data(), text.size()));
  SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN);
  EXPECT_EQ(ReadToTheEnd(file.get()), text);
}

TEST(BlockWriter, AFailedWriteIsReportedAndNothingMoreIsWritten) {
  std::string manyAnswers;  // answers for several blocks
  for (int i = 0; i < 40000; ++i) manyAnswers += "1 ";
  struct Case {
    const char* name;
    Faults faults;
    int writes;  // calls to write, the failed one the last
  };
  const std::vector<Case> cases = {
      {"the pipe's reader has gone", {}, 1},
      {"the first write fails", {.writesThatWork = 0}, 1},
      {"a later write fails", {.writesThatWork = 1}, 2},
      {"a block is written in part", {.writesThatWork = 0, .writeShortBy = 1}, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Room for every answer, or no reader.
    Pipe pipe = MakePipe(4 * kBlockBytes);
    if (test.faults.writesThatWork == INT_MAX) pipe.read.reset();
    EXPECT_EQ(RunInto(pipe.write.get(), FaultyCalls(test.faults), manyAnswers),
              kStatusOutputFailed);
    EXPECT_EQ(faults.writes, test.writes);
  }
}

// --- the standard streams of a child process, on a console of the test's own

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

std::wstring ThisProgram() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// A child process, ended if a failed test leaves it waiting.
struct ProcessCloser {
  void operator()(HANDLE process) const {
    if (process == INVALID_HANDLE_VALUE) return;
    TerminateProcess(process, 1);
    CloseHandle(process);
  }
};
using Process = std::unique_ptr<void, ProcessCloser>;

// Starts this program again with `argument`.
Process Start(const wchar_t* argument, STARTUPINFOW& startup, bool inherit, DWORD flags = 0) {
  std::wstring command = L"\"" + ThisProgram() + L"\" " + argument;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start " << GetLastError();
    return Process(INVALID_HANDLE_VALUE);
  }
  CloseHandle(process.hThread);
  return Process(process.hProcess);
}

// A console without a window: a pseudo console, joined by this process, which types
// into it and reads its screen as its children read and write it.
class Console {
 public:
  static constexpr SHORT kColumns = 80;
  static constexpr SHORT kRows = 25;

  Console() {
    Pipe keys = MakePipe();
    Pipe drawing = MakePipe();
    EXPECT_EQ(
        CreatePseudoConsole({kColumns, kRows}, keys.read.get(), drawing.write.get(), 0, &console_),
        S_OK);
    keys_ = std::move(keys.write);
    // What the console draws is not looked at, but must be taken or the console stalls.
    drawing_ = std::thread([read = std::move(drawing.read)] { ReadToTheEnd(read.get()); });

    // A process started on the console keeps it open until this one has joined it.
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    InitializeProcThreadAttributeList(list, 1, 0, &size);
    UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console_,
                              sizeof console_, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = list;
    const Process holder =
        Start(L"--hold", startup.StartupInfo, false, EXTENDED_STARTUPINFO_PRESENT);
    DeleteProcThreadAttributeList(list);
    FreeConsole();
    EXPECT_TRUE(WaitFor([&] { return AttachConsole(GetProcessId(holder.get())) != 0; }, true));

    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE;
    input_.reset(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, kShared, &inherited,
                             OPEN_EXISTING, 0, nullptr));
    output_.reset(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, kShared, &inherited,
                              OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(IsConsole(input_.get()));
    EXPECT_TRUE(IsConsole(output_.get()));
  }

  ~Console() {
    input_.reset();
    output_.reset();
    FreeConsole();
    ClosePseudoConsole(console_);
    keys_.reset();
    drawing_.join();
  }

  HANDLE input() const { return input_.get(); }
  HANDLE output() const { return output_.get(); }

  // A blank screen in the console's first colours, and no keys waiting.
  void Clear() {
    DWORD done;
    FillConsoleOutputCharacterA(output(), ' ', kColumns * kRows, {0, 0}, &done);
    FillConsoleOutputAttribute(output(), kFirstColours, kColumns * kRows, {0, 0}, &done);
    SetConsoleTextAttribute(output(), kFirstColours);
    SetConsoleCursorPosition(output(), {0, 0});
    FlushConsoleInputBuffer(input());
  }

  // Presses a key for each byte: Enter for '\r', Ctrl+Z for its byte.
  void Type(std::string_view keys) {
    std::vector<INPUT_RECORD> records;
    for (const char key : keys) {
      for (const BOOL down : {TRUE, FALSE}) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        event.bKeyDown = down;
        event.wRepeatCount = 1;
        event.uChar.UnicodeChar = static_cast<WCHAR>(key);
        event.wVirtualKeyCode = key == '\r' ? VK_RETURN : LOBYTE(VkKeyScanA(key));
        if (key == '\x1a') {
          event.wVirtualKeyCode = 'Z';
          event.dwControlKeyState = LEFT_CTRL_PRESSED;
        }
        records.push_back(record);
      }
    }
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(input(), records.data(), static_cast<DWORD>(records.size()), &written));
  }

  // The screen's rows down to the last that holds anything, without trailing blanks.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (SHORT row = 0; row < kRows; ++row) {
      char text[kColumns];
      DWORD got = 0;
      ReadConsoleOutputCharacterA(output(), text, kColumns, {0, row}, &got);
      lines.emplace_back(text, got);
    }
    return Trimmed(std::move(lines));
  }

  // The colours of every character on the screen that is not blank.
  std::vector<WORD> Colours() const {
    std::vector<WORD> colours;
    for (SHORT row = 0; row < kRows; ++row) {
      char text[kColumns];
      WORD attributes[kColumns];
      DWORD got = 0;
      ReadConsoleOutputCharacterA(output(), text, kColumns, {0, row}, &got);
      ReadConsoleOutputAttribute(output(), attributes, kColumns, {0, row}, &got);
      for (DWORD column = 0; column < got; ++column) {
        if (text[column] != ' ') colours.push_back(attributes[column]);
      }
    }
    return colours;
  }

  WORD CurrentColours() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(output(), &info);
    return info.wAttributes;
  }

  static std::vector<std::string> Trimmed(std::vector<std::string> lines) {
    for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  static constexpr WORD kFirstColours = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

 private:
  HPCON console_ = nullptr;
  Handle keys_;
  std::thread drawing_;
  Handle input_;
  Handle output_;
};

constexpr WORD kBrightGreen = FOREGROUND_GREEN | FOREGROUND_INTENSITY;

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines(1);
  for (const char byte : text) {
    if (byte == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += byte;
    }
  }
  return Console::Trimmed(std::move(lines));
}

enum class Kind { kConsole, kFile, kPipe };

const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::kConsole:
      return "console";
    case Kind::kFile:
      return "file";
    case Kind::kPipe:
      return "pipe";
  }
  return "";
}

// One end of a child's standard input or output: the child's handle, and where this
// process writes to it or reads from it.
struct End {
  Handle ours;  // the other end of a pipe, or a second handle on a file
  Handle theirs;
  HANDLE child = nullptr;
};

End MakeEnd(Kind kind, const Console& console, bool input, const std::string& fileContent) {
  End end;
  if (kind == Kind::kConsole) {
    end.child = input ? console.input() : console.output();
  } else if (kind == Kind::kFile) {
    const std::wstring path = TemporaryPath();
    end.theirs = MakeFile(fileContent, GENERIC_READ | GENERIC_WRITE, path);
    end.ours.reset(CreateFileW(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  } else {
    Pipe pipe = MakePipe();
    end.theirs = std::move(input ? pipe.read : pipe.write);
    end.ours = std::move(input ? pipe.write : pipe.read);
  }
  if (end.theirs) {
    SetHandleInformation(end.theirs.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    end.child = end.theirs.get();
  }
  return end;
}

// The program's own start, on the standard handles a test gives this process.
Process StartSession(HANDLE input, HANDLE output, HANDLE error) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  return Start(L"--session", startup, true);
}

int StatusOf(HANDLE process) {
  const auto patience = std::chrono::duration_cast<std::chrono::milliseconds>(kPatience);
  EXPECT_EQ(WaitForSingleObject(process, static_cast<DWORD>(patience.count())), WAIT_OBJECT_0);
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  return static_cast<int>(status);
}

TEST(StandardStreams, EveryKindOfInputAndOutput) {
  Console console;
  // Each line is typed or written once the answers to the one before are out, and read
  // from a file all at once.
  struct Line {
    std::string text;
    std::vector<int> counts;  // every answer once the line is read
  };
  const std::vector<Line> lines = {
      {"100", {1}}, {"2.50 0.0050", {1, 3, 2}}, {"", {1, 3, 2}}, {"exit", {1, 3, 2}}};
  std::string wholeInput;
  for (const Line& line : lines) wholeInput += line.text + "\r\n";

  for (const Kind in : {Kind::kConsole, Kind::kFile, Kind::kPipe}) {
    for (const Kind out : {Kind::kConsole, Kind::kFile, Kind::kPipe}) {
      SCOPED_TRACE(std::string(NameOf(in)) + " in, " + NameOf(out) + " out");
      console.Clear();
      End input = MakeEnd(in, console, true, wholeInput);
      End output = MakeEnd(out, console, false, "");
      Pipe errors = MakePipe();
      SetHandleInformation(errors.write.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      const Process session = StartSession(input.child, output.child, errors.write.get());
      // Only the child holds its ends of the pipes now: it alone ends them.
      if (in == Kind::kPipe) input.theirs.reset();
      if (out == Kind::kPipe) output.theirs.reset();
      errors.write.reset();

      // The console shows what the program writes there and the lines typed there.
      std::string onScreen = out == Kind::kConsole ? Transcript({}) : "";
      std::string written;
      const auto answers = [&] {
        if (out == Kind::kPipe) {
          ReadWhatIsThere(output.ours.get(), written);
        } else if (out == Kind::kFile) {
          SetFilePointerEx(output.ours.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN);
          written = ReadToTheEnd(output.ours.get());
        }
        return written;
      };
      const auto screen = [&] { return console.Lines(); };
      const auto waitForAnswers = [&](const std::vector<int>& counts) {
        if (out == Kind::kConsole) return WaitFor(screen, LinesOf(onScreen));
        const testing::AssertionResult answered = WaitFor(answers, Crlf(Transcript(counts)));
        return answered ? WaitFor(screen, LinesOf(onScreen)) : answered;
      };
      if (in != Kind::kFile) {
        ASSERT_TRUE(waitForAnswers({}));
        std::vector<int> before;
        for (const Line& line : lines) {
          SCOPED_TRACE(line.text);
          if (in == Kind::kConsole) {
            console.Type(line.text + "\r");
            onScreen += line.text + "\n";
          } else {
            WriteBytes(input.ours.get(), line.text + "\r\n");
          }
          if (out == Kind::kConsole)
            onScreen += Transcript(line.counts).substr(Transcript(before).size());
          ASSERT_TRUE(waitForAnswers(line.counts));
          before = line.counts;
        }
      }
      EXPECT_EQ(StatusOf(session.get()), kStatusDone);
      if (in == Kind::kFile) {
        if (out == Kind::kConsole) onScreen = Transcript(lines.back().counts);
        EXPECT_TRUE(waitForAnswers(lines.back().counts));
      }
      EXPECT_EQ(ReadToTheEnd(errors.read.get()), "");
      if (out == Kind::kConsole) {
        // Bright green throughout, and still after the program has ended.
        for (const WORD colours : console.Colours()) EXPECT_EQ(colours, kBrightGreen);
        EXPECT_EQ(console.CurrentColours(), kBrightGreen);
      }
    }
  }
}

TEST(StandardStreams, CtrlZThenEnterEndsTheInputAtAConsole) {
  Console console;
  for (const Kind out : {Kind::kConsole, Kind::kPipe}) {
    SCOPED_TRACE(std::string("output to a ") + NameOf(out));
    console.Clear();
    End output = MakeEnd(out, console, false, "");
    const Process session = StartSession(console.input(), output.child, nullptr);
    output.theirs.reset();
    std::string written;
    const auto answers = [&] {
      ReadWhatIsThere(output.ours.get(), written);
      return written;
    };
    const auto screen = [&] { return console.Lines(); };
    if (out == Kind::kConsole) {
      ASSERT_TRUE(WaitFor(screen, {"Epic Velmora Solver", ">"}));
      console.Type("5\r");
      ASSERT_TRUE(WaitFor(screen, {"Epic Velmora Solver", "> 5", "1", ">"}));
    } else {
      ASSERT_TRUE(WaitFor(answers, Crlf(Transcript({}))));
      console.Type("5\r");
      ASSERT_TRUE(WaitFor(answers, Crlf(Transcript({1}))));
    }
    console.Type("\x1a\r");
    EXPECT_EQ(StatusOf(session.get()), kStatusDone);
    // The console shows the Ctrl+Z as ^Z.
    const std::vector<std::string> lines =
        out == Kind::kConsole ? std::vector<std::string>{"Epic Velmora Solver", "> 5", "1", "> ^Z"}
                              : std::vector<std::string>{"5", "^Z"};
    EXPECT_EQ(console.Lines(), lines);
  }
}

TEST(StandardStreams, FailuresEndTheProgramWithTheirStatusAndNothingElse) {
  struct Case {
    const char* name;
    bool inputReadable;
    bool outputHasAReader;
    std::string output;
    int status;
  };
  const std::vector<Case> cases = {
      {"input that cannot be read", false, true, Crlf(Transcript({})), kStatusInputFailed},
      {"output to a pipe whose reader has gone", true, false, "", kStatusOutputFailed},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Handle input =
        MakeFile("1 2 3\r\n", test.inputReadable ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE);
    SetHandleInformation(input.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    Pipe output = MakePipe();
    Pipe errors = MakePipe();
    SetHandleInformation(output.write.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(errors.write.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    if (!test.outputHasAReader) output.read.reset();
    const Process session = StartSession(input.get(), output.write.get(), errors.write.get());
    output.write.reset();
    errors.write.reset();
    std::string written;
    std::thread reader([&] {
      if (output.read) written = ReadToTheEnd(output.read.get());
    });
    EXPECT_EQ(StatusOf(session.get()), test.status);
    reader.join();
    EXPECT_EQ(written, test.output);
    EXPECT_EQ(ReadToTheEnd(errors.read.get()), "");
  }
}

// The program's own start.
int RunSession() {
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), kBrightGreen);
  return RunPromptLoop(OpenStandardStreams());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view role = argc == 2 ? argv[1] : "";
  if (role == "--session") return RunSession();
  if (role == "--hold") {
    Sleep(INFINITE);
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
