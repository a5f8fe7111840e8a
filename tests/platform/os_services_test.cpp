#include "engine/platform/os_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

using engine::BuildSettings;
using engine::checkWebAddress;
using engine::OsServices;
using engine::PageOpening;
using test_support::TempDir;

namespace {

BuildSettings testSettings() {
  BuildSettings s;
  s.packageIdentifier = "example.kestrel.shooter";
  s.allowedHosts = {"kestrel.example", "Games.Kestrel.Example"};
  return s;
}

// Sets an environment variable for the scope of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(WebAddress, OnlyHttpsToListedHostsOrStorePagesPass) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://kestrel.example/privacy", true},
      {"https://kestrel.example", true},
      {"https://kestrel.example:443/a?b=c#d", true},
      {"https://games.kestrel.example/", true},          // listed with capitals
      {"HTTPS://KESTREL.Example/Privacy", true},         // scheme and host have no case
      {"https://kestrel.example/a;b&c=$(id)'x'", true},  // legal address characters
      {"market://details?id=example.kestrel.shooter", true},
      {"MARKET://details?id=Other_Game.v2", true},
      // wrong scheme
      {"http://kestrel.example/privacy", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://kestrel.example/", false},
      {"//kestrel.example/", false},
      {"kestrel.example/privacy", false},
      {"", false},
      // wrong host
      {"https://evil.example/", false},
      {"https://kestrel.example.evil.com/", false},
      {"https://KESTREL.EXAMPLE.EVIL.COM/", false},
      {"https://evilkestrel.example/", false},
      {"https://www.kestrel.example/", false},  // subdomains are not implied
      {"https://evil@kestrel.example/", false},
      {"https://kestrel.example@evil.com/", false},
      {"https://kestrel.example:443@evil.com/", false},
      {"https://kestrel.example\\@evil.com/", false},
      {"https://kestrel.example%2eevil.com/", false},
      {"https://kestrel.example./", false},
      {"https://kestrel..example/", false},
      {"https://127.0.0.1/", false},
      {"https://[::1]/", false},
      {"https:///kestrel.example", false},
      {"https://kestrel.example:/", false},
      {"https://kestrel.example:99999/", false},
      {"https://kestrel.example:44x/", false},
      // characters no address carries
      {"https://kestrel.example/a b", false},
      {"https://kestrel.example/\"quoted\"", false},
      {"https://kestrel.example/\n", false},
      {"https://kestrel.example/caf\xc3\xa9", false},
      {"https://kestrel.example/%zz", false},
      {"https://kestrel.example/%4", false},
      {"https://kestrel.example/`id`", false},
      // store pages
      {"market://details?id=", false},
      {"market://details?id=a;rm -rf ~", false},
      {"market://details?id=a$(reboot)", false},
      {"market://details?id=a&b=c", false},
      {"market://search?q=kestrel", false},
      {"market://evil.example/details?id=a", false},
  };
  const BuildSettings settings = testSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto check = checkWebAddress(c.url, settings);
    EXPECT_EQ(check.allowed, c.allowed) << check.reason;
    EXPECT_EQ(check.reason.empty(), c.allowed);
  }
  EXPECT_FALSE(
      checkWebAddress("https://kestrel.example/" + std::string(3000, 'a'), settings).allowed);
}

TEST(WebAddress, StoreSchemeComesFromTheBuildSettings) {
  BuildSettings settings = testSettings();
  settings.storeScheme = "shop";
  EXPECT_TRUE(checkWebAddress("shop://details?id=example.kestrel", settings).allowed);
  EXPECT_FALSE(checkWebAddress("market://details?id=example.kestrel", settings).allowed);
  settings.storeScheme.clear();
  EXPECT_FALSE(checkWebAddress("shop://details?id=example.kestrel", settings).allowed);
}

TEST(OsServices, HeadlessRecordsAcceptedPagesAndLogsRefusals) {
  OsServices os(testSettings(), PageOpening::Record);
  engine::LogCapture log;
  EXPECT_TRUE(os.openUrl("https://kestrel.example/privacy"));
  EXPECT_FALSE(os.openUrl("http://kestrel.example/privacy"));
  EXPECT_FALSE(os.openUrl("https://evil@kestrel.example/"));
  EXPECT_TRUE(os.openUrl(os.buildSettings().ownStorePage()));
  EXPECT_FALSE(os.openUrl("https://kestrel.example/\x1b[2J"));

  EXPECT_EQ(os.openedUrls(),
            (std::vector<std::string>{"https://kestrel.example/privacy",
                                      "market://details?id=example.kestrel.shooter"}));
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_TRUE(log.contains("http://kestrel.example/privacy"));
  EXPECT_TRUE(log.contains("user information"));
  EXPECT_EQ(log.lines()[2].find('\x1b'), std::string::npos) << "control characters are not echoed";
}

TEST(OsServices, BadPackageIdentifierNeverReachesAStoreAddress) {
  // The settings loader replaces a bad identifier; even when one is set by
  // hand, its store page is refused before anything is started.
  BuildSettings settings = testSettings();
  settings.packageIdentifier = "example.kestrel;xdg-open$(id)";
  OsServices os(settings, PageOpening::Record);
  engine::LogCapture log;
  EXPECT_FALSE(os.openUrl(os.buildSettings().ownStorePage()));
  EXPECT_TRUE(os.openedUrls().empty());
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(OsServices, LaunchPassesTheAddressAsOneArgumentWithoutAShell) {
  TempDir dir;
  const auto fake = dir / "xdg-open";
  const auto out = dir / "args.txt";
  {
    std::ofstream script(fake);
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > "
              "\"$KESTREL_TEST_ARGS\"\n";
  }
  chmod(fake.c_str(), 0755);
  ScopedEnv path("PATH", dir.path().string());
  ScopedEnv args("KESTREL_TEST_ARGS", out.string());

  OsServices os(testSettings(), PageOpening::Launch);
  // A shell would run the $(...) and strip the quotes.
  const std::string url = "https://kestrel.example/a;b&c=$(id)'x'*";
  ASSERT_TRUE(os.openUrl(url));
  os.waitForLaunchers();
  EXPECT_TRUE(os.openedUrls().empty());

  std::ifstream in(out);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, "[" + url + "]\n");
}

TEST(OsServices, MissingLauncherIsLoggedNotFatal) {
  TempDir empty;
  ScopedEnv path("PATH", empty.path().string());
  OsServices os(testSettings(), PageOpening::Launch);
  engine::LogCapture log;
  EXPECT_FALSE(os.openUrl("https://kestrel.example/"));
  EXPECT_TRUE(log.contains("xdg-open"));
}

TEST(OsServices, QuitIsARequestAndNamesComeFromTheBuild) {
  BuildSettings settings = testSettings();
  settings.productName = "Kestrel Test";
  OsServices os(settings, PageOpening::Record);
  EXPECT_FALSE(os.quitRequested());
  os.quit();
  EXPECT_TRUE(os.quitRequested());
  EXPECT_EQ(os.productName(), "Kestrel Test");
  EXPECT_EQ(os.packageIdentifier(), "example.kestrel.shooter");
}
