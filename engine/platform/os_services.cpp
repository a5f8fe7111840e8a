/*
 * Vets an address, then hands it to xdg-open or merely records it. openUrl sends the address
 * through checkWebAddress, which looks at the characters first, then splits off the scheme and
 * leaves the remainder to the https or the store check. The pid of a started handler stays in
 * launchers_ until reapLaunchers finds that it has exited; openUrl, waitForLaunchers and the
 * destructor all call it.
 */
#include "engine/platform/os_services.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/core/log.h"

// POSIX leaves this declaration to the program; the handler is started with this process's
// environment.
extern char** environ;

namespace engine {

namespace {

constexpr size_t kMaxAddressLength = 2048;

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char toLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), toLower);
  return out;
}

// The characters an address may carry: unreserved, reserved and '%'.
bool isAddressChar(char c) {
  return isAlpha(c) || isDigit(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

AddressCheck refuse(std::string reason) { return {false, std::move(reason)}; }

AddressCheck checkHttps(std::string_view rest, const BuildSettings& settings) {
  // Only the part before the first '/', '?' or '#' names the host: "example.com:8080/a@b" gives
  // "example.com:8080", so an '@' in the path is no user information. With no such character, end
  // is npos and substr takes everything.
  const size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) {
    return refuse("user information in the address is not allowed");
  }
  std::string_view host = authority;
  if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    const std::string_view port = authority.substr(colon + 1);
    // The tests run in this order so that stoi sees one to five digits and can neither throw nor
    // overflow; 65535 passes, 65536 does not.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit) ||
        std::stoi(std::string(port)) > 65535) {
      return refuse("bad port");
    }
  }
  if (!isValidHostName(host)) return refuse("bad host name");
  const std::string wanted = lowered(host);
  // The whole name must match, so listing a host does not admit its subdomains.
  const bool listed = std::any_of(settings.allowedHosts.begin(), settings.allowedHosts.end(),
                                  [&](const std::string& h) { return lowered(h) == wanted; });
  if (!listed) return refuse(fmt::format("host {} is not on the allow-list", wanted));
  return {true, {}};
}

AddressCheck checkStorePage(std::string_view rest) {
  constexpr std::string_view kPrefix = "details?id=";
  // substr clips when rest is shorter than the prefix, so a short address fails the comparison
  // instead of throwing.
  if (rest.substr(0, kPrefix.size()) != kPrefix) return refuse("not a store page address");
  if (!isValidPackageIdentifier(rest.substr(kPrefix.size()))) {
    return refuse("bad package identifier in the store address");
  }
  return {true, {}};
}

}  // namespace

bool isValidHostName(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.') return false;
  char prev = '.';
  for (char c : host) {
    if (c == '.' && prev == '.') return false;
    if (!(isAlpha(c) || isDigit(c) || c == '-' || c == '.')) return false;
    prev = c;
  }
  return true;
}

AddressCheck checkWebAddress(std::string_view url, const BuildSettings& settings) {
  if (url.size() > kMaxAddressLength) return refuse("address too long");
  for (size_t i = 0; i < url.size(); ++i) {
    if (!isAddressChar(url[i])) return refuse("character not allowed in an address");
    // The bounds test comes first so the two digits are read only if present: in "a%4", i is 1 and
    // 1 + 2 reaches the size 3, so it is refused.
    if (url[i] == '%' && (i + 2 >= url.size() || !isHex(url[i + 1]) || !isHex(url[i + 2]))) {
      return refuse("malformed percent escape");
    }
  }
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return refuse("no scheme");
  const std::string scheme = lowered(url.substr(0, sep));
  const std::string_view rest = url.substr(sep + 3);
  if (scheme == "https") return checkHttps(rest, settings);
  if (!settings.storeScheme.empty() && scheme == lowered(settings.storeScheme)) {
    return checkStorePage(rest);
  }
  return refuse(fmt::format("scheme {} is not allowed", scheme));
}

OsServices::OsServices(BuildSettings settings, PageOpening mode)
    : settings_(std::move(settings)), mode_(mode) {}

// Does not block, so shutdown is not held up by a handler still running.
OsServices::~OsServices() { reapLaunchers(false); }

bool OsServices::openUrl(std::string_view url) {
  reapLaunchers(false);
  const AddressCheck check = checkWebAddress(url, settings_);
  if (!check.allowed) {
    // Echo only addresses made of address characters: anything else may hold
    // terminal control sequences.
    const bool printable = std::all_of(url.begin(), url.end(), isAddressChar);
    logWarning("open page: refused {}: {}",
               printable ? std::string(url) : std::string("an address"), check.reason);
    return false;
  }
  if (mode_ == PageOpening::Record) {
    opened_.emplace_back(url);
    return true;
  }
  std::string program = "xdg-open";
  std::string address(url);
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  // The error comes back as the return value, not in errno. Zero means only that the process was
  // started; its exit status is not looked at.
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    logWarning("open page: cannot start {}: {}", program, std::strerror(rc));
    return false;
  }
  launchers_.push_back(pid);
  return true;
}

void OsServices::waitForLaunchers() { reapLaunchers(true); }

void OsServices::reapLaunchers(bool block) {
  // Without blocking, waitpid gives 0 for a running child, which keeps its pid in the list. An
  // interrupted wait is retried, since its -1 would otherwise drop a child that has not exited.
  std::erase_if(launchers_, [block](pid_t pid) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r != 0;  // exited, or not ours to wait for any more
  });
}

}  // namespace engine
