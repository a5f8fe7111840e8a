/*
 * Checks that build settings JSON is parsed, validated and reported on as the game needs: the
 * shipped file must load without errors, and a bad value must yield an error naming its source and
 * key while the settings stay usable. validJson supplies one good document and swaps a single
 * piece of it, so a case built on it differs from a loadable text in one place. Loading returns
 * settings and errors together, which lets the tests look at the fallback values even after a
 * failed load.
 */
#include "engine/platform/build_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/os_services.h"

using engine::BuildSettings;
using engine::parseBuildSettings;

namespace {

// Only a label handed to the parser along with the text; errors are expected to begin with it.
constexpr const char* kSource = "test/build_settings.json";

// A complete, valid file; cases replace one line of it.
std::string validJson(const std::string& replace = {}, const std::string& with = {}) {
  // Accounts 4 and 5 share one page and the other accounts are left out, which
  // ValidTextFillsEveryField relies on.
  std::string json = R"({
  "productName": "Kestrel",
  "packageIdentifier": "example.kestrel.shooter",
  "adsAppKey": "secret-key-1234",
  "allowedHosts": ["kestrel.example", "games.kestrel.example"],
  "storeScheme": "market",
  "storePagePattern": "market://details?id={package}",
  "privacyPolicyUrl": "https://kestrel.example/privacy",
  "accountPrivacyPolicyUrls": {"4": "https://kestrel.example/p4", "5": "https://kestrel.example/p4"},
  "moreGamesUrl": "https://games.kestrel.example/",
  "promotedGames": [{"title": "Harrow Raid", "storePage": "market://details?id=example.harrow"}]
})";
  if (!replace.empty()) {
    // Only the first match is swapped, so the search text has to be specific: the package cases
    // include the quotes around example.kestrel.shooter to hit the whole value.
    const size_t at = json.find(replace);
    if (at == std::string::npos) ADD_FAILURE() << "no line " << replace;
    json.replace(at, replace.size(), with);
  }
  return json;
}

}  // namespace

TEST(BuildSettings, ShippedFileLoadsCleanAndEveryAddressPassesTheCheck) {
  const auto load = engine::loadBuildSettings(KESTREL_SOURCE_DIR "/data/build_settings.json");
  // Each error becomes its own non-fatal failure, so one run lists everything wrong with the
  // shipped file.
  for (const auto& e : load.errors) ADD_FAILURE() << e;
  const BuildSettings& s = load.settings;
  EXPECT_FALSE(s.adsAppKey.empty());
  EXPECT_TRUE(engine::isValidPackageIdentifier(s.packageIdentifier));
  EXPECT_EQ(s.ownStorePage(), "market://details?id=" + s.packageIdentifier);
  // An exact count: adding or removing a promoted game in the data file means changing this number
  // too.
  EXPECT_EQ(s.promotedGames.size(), 4u);

  std::vector<std::string> addresses = {s.privacyPolicyUrl, s.moreGamesUrl, s.ownStorePage()};
  // The array is indexed by account number. Slot 0 stays out of the address check because it must
  // be empty, as the last expectation confirms.
  for (size_t account = 1; account <= 9; ++account) {
    addresses.push_back(s.accountPrivacyPolicyUrls[account]);
  }
  for (const auto& game : s.promotedGames) addresses.push_back(game.storePage);
  for (const auto& url : addresses) {
    SCOPED_TRACE(url);
    EXPECT_TRUE(engine::checkWebAddress(url, s).allowed);
  }
  // Accounts 4 and 5 share a page, as do 7 and 8, so editing one of a pair in the data file
  // without the other fails here.
  EXPECT_EQ(s.accountPrivacyPolicyUrls[4], s.accountPrivacyPolicyUrls[5]);
  EXPECT_EQ(s.accountPrivacyPolicyUrls[7], s.accountPrivacyPolicyUrls[8]);
  EXPECT_TRUE(s.accountPrivacyPolicyUrls[0].empty());
}

TEST(BuildSettings, ValidTextFillsEveryField) {
  const auto load = parseBuildSettings(validJson(), kSource);
  // The message is evaluated only when the assertion fails, so errors.front() is not touched after
  // a good load.
  ASSERT_TRUE(load.ok()) << load.errors.front();
  const BuildSettings& s = load.settings;
  EXPECT_EQ(s.productName, "Kestrel");
  EXPECT_EQ(s.adsAppKey, "secret-key-1234");
  EXPECT_EQ(s.allowedHosts, (std::vector<std::string>{"kestrel.example", "games.kestrel.example"}));
  // The pattern's {package} gives way to the argument, here a package other than the game's own.
  EXPECT_EQ(s.storePageFor("example.other"), "market://details?id=example.other");
  // The JSON key "5" lands in slot 5, while an account with no key, such as 1, keeps an empty
  // string.
  EXPECT_EQ(s.accountPrivacyPolicyUrls[5], "https://kestrel.example/p4");
  EXPECT_TRUE(s.accountPrivacyPolicyUrls[1].empty());
  ASSERT_EQ(s.promotedGames.size(), 1u);
  EXPECT_EQ(s.promotedGames[0].title, "Harrow Raid");
  EXPECT_EQ(s.promotedGames[0].storePage, "market://details?id=example.harrow");
}

TEST(BuildSettings, BadValuesAreNamedByFileAndKeyAndKeepSafeDefaults) {
  struct Case {
    const char* name;
    std::string json;
    const char* key;  // the key the error names
  };
  // Cases that drop a member also take one neighbouring comma, so the text stays well-formed JSON
  // and the error comes from the missing key, not from syntax. The misspelt key must be reported
  // under the name as written, so unknown keys count as errors too.
  const Case cases[] = {
      {"missing product name", validJson(R"("productName": "Kestrel",)", ""), "productName"},
      {"number for a text", validJson(R"("productName": "Kestrel")", R"("productName": 7)"),
       "productName"},
      {"shell characters in the package",
       validJson(R"("example.kestrel.shooter")", R"("example.kestrel; rm -rf ~")"),
       "packageIdentifier"},
      {"dash in the package", validJson(R"("example.kestrel.shooter")", R"("example-kestrel")"),
       "packageIdentifier"},
      {"empty app key", validJson(R"("secret-key-1234")", R"("")"), "adsAppKey"},
      {"host with a path",
       validJson(R"("games.kestrel.example"])", R"("games.kestrel.example/x"])"), "allowedHosts"},
      {"hosts not a list",
       validJson(R"(["kestrel.example", "games.kestrel.example"])", R"("kestrel.example")"),
       "allowedHosts"},
      {"privacy page on an unlisted host",
       validJson("https://kestrel.example/privacy", "https://evil.example/privacy"),
       "privacyPolicyUrl"},
      {"plain http", validJson("https://games.kestrel.example/", "http://games.kestrel.example/"),
       "moreGamesUrl"},
      {"pattern without placeholder",
       validJson("market://details?id={package}", "market://details?id=x"), "storePagePattern"},
      {"http as the store scheme",
       validJson(R"("storeScheme": "market")", R"("storeScheme": "http")"), "storeScheme"},
      {"account out of range", validJson(R"("5": "https)", R"("10": "https)"),
       "accountPrivacyPolicyUrls.10"},
      {"promoted game without page",
       validJson(R"(, "storePage": "market://details?id=example.harrow")", ""),
       "promotedGames[0].storePage"},
      {"misspelt key", validJson(R"("moreGamesUrl")", R"("moreGameUrl")"), "moreGameUrl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto load = parseBuildSettings(c.json, kSource);
    // A fatal check inside the loop: a case that loads without error ends the test, and the cases
    // after it do not run.
    ASSERT_FALSE(load.ok());
    // The quotes make the whole key path match: an error naming only "promotedGames" does not
    // satisfy "promotedGames[0].storePage".
    const std::string named = "\"" + std::string(c.key) + "\"";
    bool found = false;
    for (const auto& e : load.errors) {
      // rfind from position 0 can match only at the start, so this is a prefix test. It applies to
      // every error, while a single one naming the key is enough, since one bad value may cause
      // several.
      EXPECT_EQ(e.rfind(kSource, 0), 0u) << e;
      found = found || e.find(named) != std::string::npos;
    }
    EXPECT_TRUE(found) << load.errors.front();
    // Must hold whichever key was bad, including the cases where the package itself was rejected.
    EXPECT_TRUE(engine::isValidPackageIdentifier(load.settings.packageIdentifier));
  }
}

TEST(BuildSettings, ShellCharactersInPackageFallBackToTheSafeIdentifier) {
  const auto load =
      parseBuildSettings(validJson(R"("example.kestrel.shooter")", R"("x`reboot`")"), kSource);
  EXPECT_EQ(load.settings.packageIdentifier, engine::kFallbackPackageIdentifier);
  // The store page is built from the fallback identifier, so nothing of the rejected text,
  // backticks included, reaches the link.
  EXPECT_EQ(load.settings.ownStorePage(), "market://details?id=example.kestrel");
  EXPECT_TRUE(engine::checkWebAddress(load.settings.ownStorePage(), load.settings).allowed);
}

TEST(BuildSettings, ApplicationKeyNeverAppearsInErrors) {
  // Each text puts the key where a message might quote it: beside a syntax error, inside an
  // unclosed string, in a value of the wrong type, and as the whole document.
  const std::string texts[] = {
      validJson(R"("secret-key-1234")", R"("secret-key-1234" x)"),  // syntax error just after it
      validJson(R"("secret-key-1234")", R"("secret-key-1234)"),     // unterminated
      validJson(R"("adsAppKey": "secret-key-1234")", R"("adsAppKey": ["secret-key-1234"])"),
      "\"secret-key-1234\"",  // not an object
  };
  for (const auto& text : texts) {
    const auto load = parseBuildSettings(text, kSource);
    ASSERT_FALSE(load.ok()) << text;
    for (const auto& e : load.errors) {
      // Searching for the front part of the key also catches a message that quotes it cut short.
      EXPECT_EQ(e.find("secret-key"), std::string::npos) << e;
      EXPECT_NE(e.find(kSource), std::string::npos) << e;
    }
  }
}

TEST(BuildSettings, UnreadableFileIsOneErrorNamingIt) {
  const auto load = engine::loadBuildSettings("/nonexistent/build_settings.json");
  // Fatal because the next line indexes errors[0].
  ASSERT_EQ(load.errors.size(), 1u);
  EXPECT_NE(load.errors[0].find("/nonexistent/build_settings.json"), std::string::npos);
  EXPECT_EQ(load.settings.packageIdentifier, engine::kFallbackPackageIdentifier);

  // A device or a folder is refused at once: read to its end, /dev/zero never ends.
  for (const char* path : {"/dev/zero", "/tmp"}) {
    const auto special = engine::loadBuildSettings(path);
    ASSERT_EQ(special.errors.size(), 1u);
    // The expected text stops after "is ", so the stated reason may differ between a device and a
    // folder.
    EXPECT_NE(special.errors[0].find(std::string(path) + ": cannot read the build settings: is "),
              std::string::npos)
        << special.errors[0];
  }
}
