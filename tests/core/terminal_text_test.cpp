/*
 * Checks that escapeForTerminal writes control bytes and broken UTF-8 as visible \x codes while
 * valid text passes unchanged, and that logError applies it to its arguments.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace engine {
namespace {

TEST(TerminalText, ControlBytesAndBrokenUtf8AreEscapedTextIsKept) {
  struct Case {
    std::string in;
    const char* out;
  };
  // Some literals are split because a \x escape swallows all hex digits that follow, here the 31.
  // The row of three bad sequences holds an overlong form, a surrogate and a value beyond
  // U+10FFFF.
  const Case cases[] = {
      {"plain 'name'", "plain 'name'"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"two\nlines\r", "two lines "},
      {"tab\tkept", "tab\tkept"},
      {"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xaf", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xaf"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},  // the C1 control sequence introducer
      {"\x9b"
       "31m",
       "\\x9b31m"},  // the same as one raw byte
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      {"cut \xe2\x9c", "cut \\xe2\\x9c"},
      {"\x7f", "\\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeForTerminal(c.in), c.out);

  LogCapture log;
  logError("unknown key '{}'", "\x1b[31mred");
  EXPECT_EQ(log.lines().at(0), "error: unknown key '\\x1b[31mred'");
}

}  // namespace
}  // namespace engine
