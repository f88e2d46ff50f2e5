#include "prompt_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "every_kernel.h"
#include "fake_streams.h"
#include "line_end.h"

namespace {

using namespace std::string_literals;

// The banner, then each answer, each line ended as this system ends them.
std::string Transcript(const std::vector<int>& counts) {
  const std::string lineEnd(kLineEnd);
  std::string text = "Epic Velmora Solver" + lineEnd + "> ";
  for (const int count : counts) text += std::to_string(count) + lineEnd + "> ";
  return text;
}

struct Outcome {
  std::string output;
  int status;
};

class PromptLoop : public EveryKernel {
 protected:
  int Run(FakeStreams& streams) const {
    const Streams calls = streams.Calls();
    return RunPromptLoop(calls, kernel());
  }

  Outcome RunOn(const std::string& input, std::size_t bytesPerRead = 0) const {
    FakeStreams streams(input, bytesPerRead);
    const int status = Run(streams);
    return {streams.output, status};
  }
};

struct Session {
  const char* name;
  std::string input;
  std::vector<int> counts;
  int status;
};

TEST_P(PromptLoop, AnswersEachTokenUntilExitOrTheEnd) {
  const std::vector<Session> sessions = {
      {"one token a line", "100\n2.50\nexit\n", {1, 3}, kStatusDone},
      {"several tokens on a line", "1.0 007\nexit\n", {2, 1}, kStatusDone},
      {"blank lines and extra spaces", "\n\n   5  \n\n\t\n6\nexit\n", {1, 1}, kStatusDone},
      {"exit mid-line", "1 exit 2 3\n4\n", {1}, kStatusDone},
      {"exit first", "exit\n1\n", {}, kStatusDone},
      {"exit at the end without a line break", "7 exit", {1}, kStatusDone},
      {"look-alikes are tokens",
       "Exit EXIT exits exit. exi xexit\nexit",
       {4, 4, 5, 4, 3, 5},
       kStatusDone},
      {"last token at end of input", "12\n3.40", {2, 3}, kStatusDone},
      {"end of input without exit", "1 2\n", {1, 1}, kStatusDone},
      {"empty input", "", {}, kStatusDone},
      {"only whitespace", " \n\r\n\t\v\f ", {}, kStatusDone},
      {"CRLF line ends", "10.0\r\n0.5\r\nexit\r\n", {3, 1}, kStatusDone},
      {"every whitespace byte separates", "1\t2\v3\f4\r5 6\n7", {1, 1, 1, 1, 1, 1, 1}, kStatusDone},
      {"a NUL byte ends a token, then the input",
       "12\0"
       "34\nexit\n"s,
       {2},
       kStatusNulByte},
      {"a NUL byte after whitespace", "5 \0 6"s, {1}, kStatusNulByte},
      {"a NUL byte first", "\0exit"s, {}, kStatusNulByte},
      {"other control and high bytes are figures", "\x01\x7f\xff 0\x1b\n", {3, 1}, kStatusDone},
  };
  for (const Session& session : sessions) {
    for (const std::size_t bytesPerRead : {0u, 1u, 2u, 5u}) {
      SCOPED_TRACE(std::string(session.name) + ", bytes per read " + std::to_string(bytesPerRead));
      const Outcome run = RunOn(session.input, bytesPerRead);
      EXPECT_EQ(run.output, Transcript(session.counts));
      EXPECT_EQ(run.status, session.status);
    }
  }
}

TEST_P(PromptLoop, TokensEndOnlyAtWhitespaceWhateverTheirLength) {
  // Tokens of up to 40 bytes with a control byte or the stop word at every place, so
  // that they end, and hold bytes like those that end them, everywhere in a word.
  std::string input;
  std::vector<int> counts;
  const std::string separators = " \n\t\r\v\f";
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string token(length, '7');
      token[at] = "\x01\x08\x0e\x1f!"[at % 5];
      input += token + separators[(length + at) % separators.size()];
      counts.push_back(static_cast<int>(length));
      if (length > 4 && at + 4 <= length) {
        input += token.replace(at, 4, "exit") + "  ";
        counts.push_back(static_cast<int>(length));
      }
    }
  }
  input += "exit 5\n";
  for (const std::size_t bytesPerRead : {0u, 3u, 16u}) {
    SCOPED_TRACE("bytes per read " + std::to_string(bytesPerRead));
    const Outcome run = RunOn(input, bytesPerRead);
    EXPECT_EQ(run.output, Transcript(counts));
    EXPECT_EQ(run.status, kStatusDone);
  }
}

TEST_P(PromptLoop, LongTokensAreKeptWhole) {
  // Lengths around the reader's block size and far beyond it.
  for (const std::size_t length : {253u, 8191u, 8192u, 65535u, 65536u, 65537u, 70000u, 16u << 20}) {
    SCOPED_TRACE("token of " + std::to_string(length) + " bytes");
    const std::string wholeNumber = "1"s + std::string(length - 2, '0') + "2";
    const std::string fraction = "0.0"s + std::string(length - 5, '7') + "00";
    for (const std::string& prefix : {""s, "5 "s, std::string(65535, ' ')}) {
      const Outcome run = RunOn(prefix + wholeNumber + " " + fraction + "\n12\nexit\n");
      const int count = static_cast<int>(length);
      std::vector<int> counts = {count, count - 3, 2};
      if (prefix == "5 ") counts.insert(counts.begin(), 1);
      EXPECT_EQ(run.output, Transcript(counts));
    }
  }
}

TEST_P(PromptLoop, TokensAcrossReadsAreCountedWhole) {
  // Tokens cut by the reads at every place, with what can end them there: a space, the
  // end of input, a NUL byte; and the stop word cut in two.
  const std::vector<Session> sessions = {
      {"whole numbers",
       "1000000000000000000000002 00000000000000000000000000000000012 9",
       {25, 2, 1},
       kStatusDone},
      {"zero integer parts",
       "00000000000000000000000.000000000000000000000000000000070 .5",
       {2, 1},
       kStatusDone},
      {"significant integer parts",
       "-0000000000000000000000000000.00000000000000000000000000 1.",
       {55, 1},
       kStatusDone},
      {"at the end of input",
       "7 000000000000000000000000000000000000010000000000000000000000000001.",
       {1, 29},
       kStatusDone},
      {"before a NUL byte",
       "12 1.000000000000000000000000000000000000000000000000000000000000000\0 5"s,
       {2, 64},
       kStatusNulByte},
      {"the stop word", "1 exit 2", {1}, kStatusDone},
      {"the stop word at the end", "5 exit", {1}, kStatusDone},
      {"look-alikes", "exi exits xexit exit. exit", {3, 5, 5, 4}, kStatusDone},
  };
  for (const Session& session : sessions) {
    for (const std::size_t bytesPerRead : {1u, 2u, 3u, 5u, 7u, 13u, 64u}) {
      SCOPED_TRACE(std::string(session.name) + ", bytes per read " + std::to_string(bytesPerRead));
      const Outcome run = RunOn(session.input, bytesPerRead);
      EXPECT_EQ(run.output, Transcript(session.counts));
      EXPECT_EQ(run.status, session.status);
    }
  }
}

TEST_P(PromptLoop, TheStopWordIsFoundAcrossThePiecesOfABlock) {
  // A block read whole is counted in pieces of a power of two bytes: the stop word at
  // each place around each such boundary, after spaces, so that it is the first token,
  // and a token after it that must not be answered.
  for (std::size_t boundary = 512; boundary <= 32768; boundary *= 2) {
    for (std::size_t spaces = boundary - 6; spaces <= boundary + 1; ++spaces) {
      SCOPED_TRACE("the stop word after " + std::to_string(spaces) + " spaces");
      const Outcome run = RunOn(std::string(spaces, ' ') + "exit 5\n");
      EXPECT_EQ(run.output, Transcript({}));
      EXPECT_EQ(run.status, kStatusDone);
    }
  }
  // And at every place of an input shorter than a piece, whose chunks are not all
  // looked at the same way: a token before it to answer.
  for (std::size_t spaces = 1; spaces <= 1200; ++spaces) {
    SCOPED_TRACE("the stop word after 7 and " + std::to_string(spaces) + " spaces");
    const Outcome run = RunOn("7" + std::string(spaces, ' ') + "exit 5\n");
    EXPECT_EQ(run.output, Transcript({1}));
    EXPECT_EQ(run.status, kStatusDone);
  }
}

TEST_P(PromptLoop, EverythingIsWrittenBeforeEachReadThatMayWait) {
  std::vector<std::string> seenAtEachWait;
  FakeStreams streams("1\n25 305\nexit\n", 2);
  streams.onWait = [&] { seenAtEachWait.push_back(streams.output); };
  ASSERT_EQ(Run(streams), kStatusDone);

  // Reads come two bytes at a time: "1\n" "25" " 3" "05" "\ne" "xi" "t\n".
  const std::vector<std::string> expected = {
      Transcript({}),     Transcript({1}),       Transcript({1}),       Transcript({1, 2}),
      Transcript({1, 2}), Transcript({1, 2, 3}), Transcript({1, 2, 3}),
  };
  EXPECT_EQ(seenAtEachWait, expected);
}

TEST_P(PromptLoop, ReportsOutputThatCannotBeWritten) {
  FakeStreams streams("1\n2\n3\n");
  streams.outputFails = true;
  EXPECT_EQ(Run(streams), kStatusOutputFailed);
}

TEST_P(PromptLoop, ReportsInputThatCannotBeRead) {
  // At the first read, and at the read after a line answered.
  FakeStreams atOnce("1\n2");
  atOnce.inputFails = true;
  EXPECT_EQ(Run(atOnce), kStatusInputFailed);
  EXPECT_EQ(atOnce.output, Transcript({}));

  FakeStreams afterALine("1\n2", 2);
  afterALine.onWait = [&] { afterALine.inputFails = afterALine.read > 0; };
  EXPECT_EQ(Run(afterALine), kStatusInputFailed);
  EXPECT_EQ(afterALine.output, Transcript({1}));
}

INSTANTIATE_TEST_SUITE_P(Every, PromptLoop, AllKernels(), KernelName);

TEST(PromptLoopWithTheChosenKernel, AnswersUntilExit) {
  FakeStreams streams("100 2.50\nexit\n");
  EXPECT_EQ(RunPromptLoop(streams.Calls()), kStatusDone);
  EXPECT_EQ(streams.output, Transcript({1, 3}));
}

}  // namespace
