#pragma once
// What the game asks of the operating system: open a web page, quit, and the
// application's names.
//
// A page opens only when its address passes checkWebAddress: https to a host
// on the build's allow-list, or the store's own scheme pointing at a package.
// The browser is started directly (posix_spawnp of xdg-open with the address
// as one argument), never through a shell.

#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/build_settings.h"

namespace engine {

struct AddressCheck {
  bool allowed = false;
  std::string reason;  // why it was refused; empty when allowed
};

// A DNS name: labels of letters, digits and hyphens separated by single dots.
// IP literals are not host names here.
bool isValidHostName(std::string_view host);

// Accepted forms:
//   https://HOST[:PORT][/path][?query][#fragment]  with HOST on allowedHosts
//   <storeScheme>://details?id=PACKAGE               with a valid package identifier
// Everything else is refused: other schemes, user information ("user@host"),
// characters outside those an address may carry (spaces, quotes, backslashes,
// control and non-ASCII characters), malformed percent escapes.
AddressCheck checkWebAddress(std::string_view url, const BuildSettings& settings);

enum class PageOpening {
  Launch,  // start the desktop's handler for the address
  Record,  // headless: remember the address, open nothing
};

class OsServices {
 public:
  OsServices(BuildSettings settings, PageOpening mode);
  ~OsServices();
  OsServices(const OsServices&) = delete;
  OsServices& operator=(const OsServices&) = delete;

  // Whether the page was accepted (and, when launching, the handler started).
  // Refusals and launch failures are logged.
  bool openUrl(std::string_view url);
  // Addresses accepted in Record mode, oldest first.
  const std::vector<std::string>& openedUrls() const { return opened_; }
  // Waits for started handlers to exit (xdg-open returns once the browser runs).
  void waitForLaunchers();

  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  const std::string& productName() const { return settings_.productName; }
  const std::string& packageIdentifier() const { return settings_.packageIdentifier; }
  const BuildSettings& buildSettings() const { return settings_; }

 private:
  void reapLaunchers(bool block);

  BuildSettings settings_;
  PageOpening mode_;
  std::vector<std::string> opened_;
  std::vector<pid_t> launchers_;
  bool quitRequested_ = false;
};

}  // namespace engine
