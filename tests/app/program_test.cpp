// The kestrel program run as a player would, with hostile flags and files:
// each refusal is one clear line and an exit code, never a crash or a hang,
// and a run that refuses to start leaves no profile behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

// Runs the program with `args`; `env` replaces the environment entirely.
ProgramRun runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  // Both output streams of the child go into this one pipe, so the text keeps the order in which
  // the program wrote it.
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    // argv and envp hold pointers into these strings, so each store is complete before the first
    // data() is taken and stays unchanged until execve. Adding an entry later could move the
    // strings and leave the pointers dangling.
    std::vector<std::string> argStore{KESTREL_PROGRAM};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The timer survives execve and SIGALRM ends a process by default, so the limit holds without
    // any help from the program.
    alarm(60);  // a hang fails the test instead of blocking the suite
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit leaves out the exit handlers and buffered output that
    // the child inherited from the test process.
    _exit(127);
  }
  // read reports the end only once every write end is closed, so keeping this copy open would
  // block the loop below for good.
  close(fds[1]);
  ProgramRun run;
  char buffer[4096];
  // The output is drained before waitpid: a program that fills the pipe blocks in its write, and
  // would never exit if the parent waited for it first.
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A killed program gets 128 plus the signal number, so an abort reads as 134 and the alarm as
  // 142. Neither can pass for the codes 0, 1 and 2 that the tests expect.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Gives each test its own folder with a pipe and an empty directory to use as bad paths. The home
// folder and the profile path lie in it too, so a run does not touch the user's own profile.
class Program : public ::testing::Test {
 protected:
  Program() {
    // Opening a pipe that has no writer blocks a plain reader, so a program that opened it before
    // checking its type would hang until the alarm.
    mkfifo((dir / "pipe").c_str(), 0600);
    std::filesystem::create_directories(dir / "folder");
  }
  // Since this list replaces the whole environment, leaving out the video driver also hides the
  // desktop the tests may run on. That is how the rows without a display behave alike everywhere.
  std::vector<std::string> environment(bool display) const {
    std::vector<std::string> env{"KESTREL_DATA_DIR=" KESTREL_DATA_FOLDER, "SDL_AUDIODRIVER=dummy",
                                 "HOME=" + dir.path().string(), "KESTREL_PROFILE=" + profile()};
    if (display) env.push_back("SDL_VIDEODRIVER=offscreen");
    return env;
  }
  std::string profile() const { return (dir / "profile.db").string(); }

  test_support::TempDir dir;
};

TEST_F(Program, RefusesBadFlagsAndFilesWithOneLineAndCreatesNoProfile) {
  const std::string folder = (dir / "folder").string(), pipe = (dir / "pipe").string();
  struct Case {
    std::vector<std::string> args;
    bool display;
    std::string expected;
  };
  // Each expected text is a fragment, so one command can appear twice to look for two parts of its
  // message. The screenshot rows have a display, so that the lack of one cannot be the reason for
  // the refusal.
  const Case cases[] = {
      {{"--headless", "--profile", ""}, false, "--profile needs a value, not an empty text"},
      {{"--headless", "--profile", folder}, false, "is a folder, not a file"},
      {{"--headless", "--input", folder}, false, "cannot read the input script: is a folder"},
      {{"--headless", "--input", pipe}, false, "cannot read the input script: is not a regular"},
      {{"--headless", "--input", "/dev/zero"}, false, "is not a regular file"},
      {{"--frames", "0", "--screenshot", "x.png"},
       true,
       "--frames 0 draws no frame, so --screenshot would write nothing"},
      {{"--frames", "2", "--screenshot", folder}, true, "is a folder, not a file"},
      {{"--frames", "2", "--screenshot", folder + "/missing/x.png"},
       true,
       "/missing does not exist"},
      {{"--frames", "2", "--screenshot", "/dev/full"}, true, "is not a regular file"},
      {{"--frames", "2"}, false, "--headless"},  // no display at all
      {{"--frames", "2"}, false, "virtual display"},
      {{"--fly\x1b[2J\x07"}, false, "unknown option '--fly\\x1b[2J\\x07'"},
      {{"--headless", "--record", folder}, false, "--record " + folder + ": is a folder"},
      {{"--headless", "--record", profile()}, false, "it is the profile file"},
      {{"--headless", "--input", KESTREL_DATA_FOLDER "/../tests/app/walk_and_look.input",
        "--record", KESTREL_DATA_FOLDER "/../tests/app/walk_and_look.input"},
       false,
       "it is the --input file"},
      {{"--headless", "--trace-state", folder}, false, "--trace-state " + folder + ": is a folder"},
      {{"--headless", "--record", "same.txt", "--trace-state", "same.txt"},
       false,
       "--record same.txt: it is the --trace-state file"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runProgram(c.args, environment(c.display));
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    // The --fly row passes a real escape byte and a bell, and its expected text spells them out as
    // visible characters.
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no raw escape reaches the terminal";
    EXPECT_FALSE(std::filesystem::exists(profile())) << "a refused run made a profile";
  }
}

TEST_F(Program, ARecordedPlayIsAScriptThatReplaysTheSameInput) {
  const std::string script = KESTREL_DATA_FOLDER "/../tests/app/walk_and_look.input";
  const std::string first = (dir / "first.input").string(), again = (dir / "again.input").string();
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::vector<std::string> play{"--headless", "--scene", "Gameplay", "--frames",
                                      "150",        "--seed",  "3"};
  // Copies the common arguments, so the two runs differ only in the files they read and write.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = play;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  ProgramRun run = runProgram(with({"--input", script, "--record", first}), environment(false));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string recorded = read(first);
  // rfind from position 0 matches only at the very start. The line says FILE and not the real
  // path, so two recordings made from different input files can still be equal.
  EXPECT_EQ(recorded.rfind("# replay: kestrel --headless --seed 3 --scene 'Gameplay' --frames "
                           "150 --input FILE\n",
                           0),
            0u)
      << recorded;
  EXPECT_NE(recorded.find("touch 2 down 900"), std::string::npos) << recorded;
  run = runProgram(with({"--input", first, "--record", again}), environment(false));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(read(again), recorded);
}

TEST_F(Program, AScreenshotThatCannotBeWrittenFailsTheRun) {
  // The folder goes away while the game runs: the write itself fails.
  const std::string shot = (dir / "gone" / "shot.png").string();
  // The folder must exist at the start, because a missing one is refused up front with code 2.
  std::filesystem::create_directories(dir / "gone");
  const pid_t remover = fork();
  if (remover == 0) {
    // The removal has to fall between the check of the path and the write at the end. When it
    // comes too late the run succeeds, and the test is skipped.
    usleep(300 * 1000);
    std::filesystem::remove_all(dir / "gone");
    _exit(0);
  }
  const ProgramRun run = runProgram({"--frames", "120", "--screenshot", shot}, environment(true));
  waitpid(remover, nullptr, 0);
  if (run.exitCode == 0) GTEST_SKIP() << "the run finished before the folder went away";
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("screenshot not saved: cannot write '" + shot), std::string::npos)
      << run.output;

  // Two by two pixels of four bytes make the 16 bytes. /dev/full can be opened but fails each
  // write, and since the program refuses it as a path, writePng is called directly.
  engine::PixelImage image;
  image.width = image.height = 2;
  image.rgba.assign(16, 255);
  std::string error;
  EXPECT_FALSE(engine::writePng(image, "/dev/full", error)) << "a full disk is not success";
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

TEST_F(Program, TheSoundLibrarysOwnComplaintsStayOutOfTheTerminal) {
  std::vector<std::string> env = environment(true);
  // The text must match the entry in environment() exactly, or nothing is erased and the dummy
  // driver stays in use.
  std::erase(env, std::string("SDL_AUDIODRIVER=dummy"));  // let it look for a real device
  const ProgramRun run = runProgram({"--frames", "2"}, env);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("ALSA lib"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(profile())) << "a run that starts keeps its profile";
}

}  // namespace
}  // namespace kestrel
