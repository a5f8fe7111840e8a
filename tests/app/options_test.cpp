/*
 * Feeds argument lists straight to parseOptions and reads back either the filled options or the
 * error text, without starting the program. An empty error means the flags were accepted, so it is
 * asserted before any option is looked at. Refusals are compared as whole messages, so a change of
 * wording in the parser has to be made here too.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(AppOptions, ParsesEveryFlag) {
  const ParseResult r = parseOptions({"--headless", "--scene", "Gameplay", "--frames", "120",
                                      "--seed", "42", "--screenshot", "a.png", "--profile", "p.db",
                                      "--input", "in.txt", "--record", "out.input"});
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.scene, "Gameplay");
  EXPECT_EQ(r.options.frames, 120);
  EXPECT_EQ(r.options.seed, 42u);
  EXPECT_EQ(r.options.screenshot, "a.png");
  EXPECT_EQ(r.options.profile, "p.db");
  EXPECT_EQ(r.options.input, "in.txt");
  EXPECT_EQ(r.options.record, "out.input");
  // Parsed apart from the first list, because --autoplay refuses the --input that list carries.
  const ParseResult bot = parseOptions({"--headless", "--autoplay", "--mission", "7"});
  ASSERT_EQ(bot.error, "");
  EXPECT_TRUE(bot.options.autoplay);
  EXPECT_EQ(bot.options.mission, 7);
}

TEST(AppOptions, BadFlagsGiveOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // A value that starts with two dashes counts as missing, so --scene followed by --headless is
  // refused, while -3 gets as far as the number check. Missions 0 and 11 are the nearest numbers
  // outside the range 1 to 10.
  const Case cases[] = {
      {{"--fly"}, "unknown option '--fly'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "-3"}, "--frames takes a whole number of frames, not '-3'"},
      {{"--frames", "12x"}, "--frames takes a whole number of frames, not '12x'"},
      {{"--seed", "many"}, "--seed takes a whole number, not 'many'"},
      {{"--scene", "--headless"}, "--scene needs a value"},
      {{"--profile", ""}, "--profile needs a value, not an empty text"},
      {{"--input", ""}, "--input needs a value, not an empty text"},
      {{"--record"}, "--record needs a value"},
      {{"--screenshot", ""}, "--screenshot needs a value, not an empty text"},
      {{"--autoplay", "--mission", "11"},
       "--mission takes a mission number from 1 to 10, not '11'"},
      {{"--autoplay", "--mission", "0"}, "--mission takes a mission number from 1 to 10, not '0'"},
      {{"--autoplay"}, "--autoplay and --mission N go together: the bot plays mission N"},
      {{"--mission", "2"}, "--mission N is played by --autoplay, or replayed from --input FILE"},
      {{"--autoplay", "--mission", "2", "--input", "a.input"},
       "--autoplay plays by itself: it takes no --input"},
      {{"--frames", "0", "--screenshot", "a.png"},
       "--frames 0 draws no frame, so --screenshot would write nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseOptions(c.args).error, c.error);
}

}  // namespace
}  // namespace kestrel
