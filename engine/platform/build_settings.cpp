/*
 * Turns the JSON text of the build settings into a settings value and a list of errors. An
 * unreadable file, invalid JSON or a root that is not an object ends the work early; other
 * problems are noted and reading goes on, so one run reports them together. The order of the keys
 * matters: address checks receive the settings filled so far, so hosts, scheme and package
 * identifier are read before the first address is checked. Callers have to look at the errors,
 * since settings come back either way.
 */
#include "engine/platform/build_settings.h"

#include "engine/core/file_read.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/platform/os_services.h"

namespace engine {

namespace {

using nlohmann::json;

constexpr std::string_view kPackagePlaceholder = "{package}";

// Line and column (from 1) of a byte offset, for parse errors.
std::pair<size_t, size_t> lineAndColumn(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// Adds errors, prefixed with the source name, to the result being built. It holds a view and a
// reference, so it must not outlive either the name or the result.
class Reader {
 public:
  Reader(std::string_view source, BuildSettingsLoad& out) : source_(source), out_(out) {}

  void error(std::string_view key, std::string_view what) {
    out_.errors.push_back(fmt::format("{}: key \"{}\": {}", source_, key, what));
  }
  void fileError(std::string_view what) {
    out_.errors.push_back(fmt::format("{}: {}", source_, what));
  }

  // A text value. Errors never quote the value: some keys are secret.
  // `label` names the key in errors when it sits inside another value.
  bool text(const json& doc, std::string_view key, std::string& into, bool required,
            std::string_view label = {}) {
    // For a title inside a list, key is "title" while label is "promotedGames[0].title".
    if (label.empty()) label = key;
    auto it = doc.find(key);
    // An absent key leaves the target as it was, so a default survives; it is an error only if the
    // key is required.
    if (it == doc.end()) {
      if (required) error(label, "missing");
      return false;
    }
    if (!it->is_string()) {
      error(label, "must be a text");
      return false;
    }
    // An empty text counts as read and returns true. Callers that need content test for it
    // themselves.
    into = it->get<std::string>();
    return true;
  }

  // Empty means no address was given and passes without an error. A refusal only adds an error
  // naming the key and the reason; the settings are not changed here.
  void address(std::string_view key, const std::string& url, const BuildSettings& settings) {
    if (url.empty()) return;
    const AddressCheck check = checkWebAddress(url, settings);
    if (!check.allowed) error(key, fmt::format("address refused: {}", check.reason));
  }

 private:
  std::string_view source_;
  BuildSettingsLoad& out_;
};

// A new top-level key has to be added here too, or parsing reports it as unknown.
const std::set<std::string, std::less<>> kKnownKeys = {
    "productName",  "packageIdentifier", "adsAppKey",        "allowedHosts",
    "storeScheme",  "storePagePattern",  "privacyPolicyUrl", "accountPrivacyPolicyUrls",
    "moreGamesUrl", "promotedGames"};

}  // namespace

// Checks characters only. The ranges are spelled out so that the locale has no say, and the empty
// id needs its own test because all_of is true for an empty range.
bool isValidPackageIdentifier(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_';
  });
}

// Fills in the first placeholder only: "id={package}" with "a.b" gives "id=a.b". A pattern without
// one comes back unchanged.
std::string BuildSettings::storePageFor(std::string_view packageId) const {
  std::string url = storePagePattern;
  if (const size_t at = url.find(kPackagePlaceholder); at != std::string::npos) {
    url.replace(at, kPackagePlaceholder.size(), packageId);
  }
  return url;
}

BuildSettingsLoad parseBuildSettings(std::string_view text, std::string_view source) {
  BuildSettingsLoad out;
  Reader reader(source, out);
  BuildSettings& s = out.settings;

  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    // The library's message quotes the text near the error, which may be the
    // application key: report the position only.
    const auto [line, column] = lineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1);
    // The library counts bytes from 1, so byte 5 is offset 4; byte 0 is kept at 0 to avoid
    // wrapping around.
    reader.fileError(fmt::format("not valid JSON (error at line {}, column {})", line, column));
    return out;
  }
  if (!doc.is_object()) {
    reader.fileError("must hold one JSON object");
    return out;
  }
  for (const auto& [key, value] : doc.items()) {
    if (!kKnownKeys.contains(key)) reader.error(key, "unknown key");
  }

  // Read into a local first, so an empty name does not overwrite the one already in the settings.
  std::string name;
  if (reader.text(doc, "productName", name, true)) {
    if (name.empty()) {
      reader.error("productName", "must not be empty");
    } else {
      s.productName = name;
    }
  }

  std::string id;
  if (reader.text(doc, "packageIdentifier", id, true)) {
    if (isValidPackageIdentifier(id)) {
      s.packageIdentifier = id;
    } else {
      reader.error("packageIdentifier",
                   fmt::format("\"{}\" may hold only letters, digits, '.' and '_'; using \"{}\"",
                               id, kFallbackPackageIdentifier));
    }
  }

  // The emptiness test runs only after a successful read, so a missing key is not reported twice.
  if (reader.text(doc, "adsAppKey", s.adsAppKey, true) && s.adsAppKey.empty()) {
    reader.error("adsAppKey", "must not be empty");
  }

  if (auto it = doc.find("allowedHosts"); it == doc.end()) {
    reader.error("allowedHosts", "missing");
  } else if (!it->is_array()) {
    reader.error("allowedHosts", "must be a list of host names");
  } else {
    // A bad entry is reported and skipped while the rest are kept. Entries are numbered from 1 in
    // the message, so index 0 is "entry 1". An empty list is accepted.
    for (size_t i = 0; i < it->size(); ++i) {
      const json& host = (*it)[i];
      if (!host.is_string() || !isValidHostName(host.get<std::string>())) {
        reader.error("allowedHosts", fmt::format("entry {} is not a host name", i + 1));
      } else {
        s.allowedHosts.push_back(host.get<std::string>());
      }
    }
  }

  std::string scheme;
  if (reader.text(doc, "storeScheme", scheme, false)) {
    const bool valid = !scheme.empty() && std::all_of(scheme.begin(), scheme.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    if (valid && scheme != "http" && scheme != "https") {
      s.storeScheme = scheme;
    } else {
      reader.error("storeScheme", "must be a scheme name of letters and digits other than http(s)");
    }
  }

  std::string pattern;
  if (reader.text(doc, "storePagePattern", pattern, false)) {
    if (pattern.find(kPackagePlaceholder) == std::string::npos) {
      reader.error("storePagePattern", "must contain {package}");
    } else {
      s.storePagePattern = pattern;
    }
  }
  // Outside the block above on purpose: the pattern already in the settings is checked too when
  // the file gives none or a refused one.
  reader.address("storePagePattern", s.ownStorePage(), s);

  if (reader.text(doc, "privacyPolicyUrl", s.privacyPolicyUrl, false)) {
    reader.address("privacyPolicyUrl", s.privacyPolicyUrl, s);
  }
  if (reader.text(doc, "moreGamesUrl", s.moreGamesUrl, false)) {
    reader.address("moreGamesUrl", s.moreGamesUrl, s);
  }

  if (auto it = doc.find("accountPrivacyPolicyUrls"); it != doc.end()) {
    if (!it->is_object()) {
      reader.error("accountPrivacyPolicyUrls", "must map account numbers 1-9 to addresses");
    } else {
      for (const auto& [account, url] : it->items()) {
        const std::string key = "accountPrivacyPolicyUrls." + account;
        // The length is tested before the first character is read, so an empty key is refused too,
        // as are "0", "10" and "01".
        const bool number = account.size() == 1 && account[0] >= '1' && account[0] <= '9';
        if (!number) {
          reader.error(key, "accounts are numbered 1 to 9");
        } else if (!url.is_string()) {
          reader.error(key, "must be a text");
        } else {
          // The digit itself is the index: '3' - '0' is 3, and slot 0 is never written here.
          s.accountPrivacyPolicyUrls[static_cast<size_t>(account[0] - '0')] =
              url.get<std::string>();
          reader.address(key, url.get<std::string>(), s);
        }
      }
    }
  }

  if (auto it = doc.find("promotedGames"); it != doc.end()) {
    if (!it->is_array()) {
      reader.error("promotedGames", "must be a list of {title, storePage}");
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        const json& game = (*it)[i];
        // Counted from 0, unlike the host entries, so the first game is "promotedGames[0]".
        const std::string key = fmt::format("promotedGames[{}]", i);
        PromotedGame g;
        if (!game.is_object()) {
          reader.error(key, "must be an object with title and storePage");
          continue;
        }
        for (const auto& [field, value] : game.items()) {
          if (field != "title" && field != "storePage")
            reader.error(key + "." + field, "unknown key");
        }
        reader.text(game, "title", g.title, true, key + ".title");
        if (reader.text(game, "storePage", g.storePage, true, key + ".storePage")) {
          reader.address(key + ".storePage", g.storePage, s);
        }
        // A game with a missing or wrong field is still added with what could be read; only
        // entries that are not objects are left out.
        s.promotedGames.push_back(std::move(g));
      }
    }
  }
  return out;
}

// The path doubles as the source name at the start of each error. If reading fails, the result
// holds that one error and untouched default settings.
BuildSettingsLoad loadBuildSettings(const std::filesystem::path& file) {
  std::string text, reason;
  if (!readRegularFile(file, text, reason)) {
    BuildSettingsLoad out;
    out.errors.push_back(
        fmt::format("{}: cannot read the build settings: {}", file.string(), reason));
    return out;
  }
  return parseBuildSettings(text, file.string());
}

}  // namespace engine
