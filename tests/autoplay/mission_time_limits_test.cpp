// The game-time limits the bot plays each mission under.
#include <gtest/gtest.h>

#include "autoplay/autoplay_run.h"

namespace kestrel {
namespace {

// The text mixes a comment line, a blank line, leading spaces, a tab, a trailing comment and a
// CRLF ending, none of which may disturb the values. An empty string means success.
TEST(MissionTimeLimits, ReadsMissionsAndSecondsWithComments) {
  MissionTimeLimits limits;
  ASSERT_EQ(parseMissionTimeLimits("# limits\n1 90\n\n  2\t120.5  # the building\r\n10 300\n",
                                   "limits.txt", limits),
            "");
  EXPECT_EQ(limits.seconds, (std::map<int, float>{{1, 90.0f}, {2, 120.5f}, {10, 300.0f}}));
}

// Errors carry the given file name and the line at fault, counted from 1. Text left after the
// number spoils the line, and a repeated mission is reported at its second entry.
TEST(MissionTimeLimits, BadLinesNameTheFileAndLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 90\nfirst 90\n", "limits.txt:2: a mission number 1-10 comes first"},
      {"0 90\n", "limits.txt:1: a mission number 1-10 comes first"},
      {"11 90\n", "limits.txt:1: a mission number 1-10 comes first"},
      {"3\n", "limits.txt:1: the game-time limit is a number of seconds above 0"},
      {"3 -5\n", "limits.txt:1: the game-time limit is a number of seconds above 0"},
      {"3 0\n", "limits.txt:1: the game-time limit is a number of seconds above 0"},
      {"3 nan\n", "limits.txt:1: the game-time limit is a number of seconds above 0"},
      {"3 60 s\n", "limits.txt:1: the game-time limit is a number of seconds above 0"},
      {"3 60\n3 70\n", "limits.txt:2: mission 3 is listed twice"},
  };
  // Fresh limits for each case keep missions read in one from carrying into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MissionTimeLimits limits;
    EXPECT_EQ(parseMissionTimeLimits(c.text, "limits.txt", limits), c.error);
  }
}

// Raising kAutoplayMissions without adding a line to the shipped file fails here.
TEST(MissionTimeLimits, TheShippedFileGivesEveryMissionALimit) {
  MissionTimeLimits limits;
  ASSERT_EQ(loadMissionTimeLimits(limits), "");
  for (int mission = 1; mission <= kAutoplayMissions; ++mission)
    EXPECT_TRUE(limits.seconds.count(mission)) << "mission " << mission;
}

}  // namespace
}  // namespace kestrel
