#pragma once
// Values fixed per build of the game, read from data/build_settings.json:
// names, the ads application key and every web address the game may open.
// None of these are literals in code.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Used when the file names no usable package identifier.
inline constexpr std::string_view kFallbackPackageIdentifier = "example.kestrel";

// Letters, digits, dots and underscores only: the identifier goes into store
// addresses, so nothing in it may be read as address syntax or by a shell.
bool isValidPackageIdentifier(std::string_view id);

struct PromotedGame {
  std::string title;
  std::string storePage;  // address of its page in the application store
};

struct BuildSettings {
  std::string productName = "Kestrel";
  std::string packageIdentifier = std::string(kFallbackPackageIdentifier);
  // Secret of the build: handed to the ads SDK, never logged or echoed in errors.
  std::string adsAppKey;
  // Hosts whose https pages may be opened; compared without case.
  std::vector<std::string> allowedHosts;
  // The application store's own address scheme ("market" for "market://details?id=...").
  std::string storeScheme = "market";
  // A store page address with "{package}" where the package identifier goes.
  std::string storePagePattern = "market://details?id={package}";
  std::string privacyPolicyUrl;
  // Privacy pages by publishing account 1..9; index 0 (no account) stays empty.
  std::array<std::string, 10> accountPrivacyPolicyUrls;
  std::string moreGamesUrl;
  std::vector<PromotedGame> promotedGames;

  // The store page of a package: the pattern with the identifier put in.
  std::string storePageFor(std::string_view packageId) const;
  // This game's own store page.
  std::string ownStorePage() const { return storePageFor(packageIdentifier); }
};

struct BuildSettingsLoad {
  BuildSettings settings;           // usable even with errors: bad values keep their defaults
  std::vector<std::string> errors;  // each names the file and the key
  bool ok() const { return errors.empty(); }
};

BuildSettingsLoad loadBuildSettings(const std::filesystem::path& file);
// `source` names the text in errors (normally the file's path).
BuildSettingsLoad parseBuildSettings(std::string_view json, std::string_view source);

}  // namespace engine
