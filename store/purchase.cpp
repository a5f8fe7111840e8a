/*
 * Carries out a purchase through a record that can be replayed. buy() works out the final balance
 * and item value, stores both in the record, writes them to their own keys and then deletes the
 * record. finishPendingPurchase() writes the same values from a record still present, adding and
 * subtracting nothing, so it does not matter which writes were already done. step() reports
 * progress to a hook when one is set.
 */
#include "store/purchase.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "engine/core/log.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;

std::function<void(int)>& stepHook() {
  static std::function<void(int)> hook;
  return hook;
}

void step(int n) {
  if (stepHook()) stepHook()(n);
}

// The record: currency, balance after, item key, item value after; the keys
// may hold any text but a line break, so the fields are lines.
std::string encode(const std::string& currency, int32_t balance, const std::string& item,
                   int32_t itemValue) {
  return currency + "\n" + std::to_string(balance) + "\n" + item + "\n" + std::to_string(itemValue);
}

// The whole field must be a number: "70x" fails at the end check.
bool toInt(std::string_view s, int32_t& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

int32_t clampedSum(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void setPurchaseStepHook(std::function<void(int)> hook) { stepHook() = std::move(hook); }

bool buy(const Purchase& p) {
  if (p.price < 0 || p.itemKey.empty() || p.itemKey.find('\n') != std::string::npos) return false;
  // Must come before the balance is read: an older record may still change it, and would be lost
  // when the new one overwrites the key.
  finishPendingPurchase();
  const int32_t have = GC::getIntegerGameKeyValue(p.currencyKey);
  if (have < p.price) return false;
  const int32_t item =
      p.setItem ? p.quantity : clampedSum(GC::getIntegerGameKeyValue(p.itemKey), p.quantity);
  const int32_t balance = have - p.price;
  // With a balance of 1000, a price of 300 and 5 added to 20 of an item, the record holds 700 and
  // 25.
  Profile::store().setString(kPendingPurchaseKey, encode(p.currencyKey, balance, p.itemKey, item));
  step(1);
  GC::setIntegerGameKeyValue(p.currencyKey, balance);
  step(2);
  GC::setIntegerGameKeyValue(p.itemKey, item);
  step(3);
  Profile::store().deleteKey(kPendingPurchaseKey);
  return true;
}

// Both writes are set to their final values, so finishing twice is finishing once.
void finishPendingPurchase() {
  engine::SettingsStore& store = Profile::store();
  if (!store.hasKey(kPendingPurchaseKey)) return;
  const std::string record = store.getString(kPendingPurchaseKey);
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t end = record.find('\n', start);
    // For the last field end is npos, and substr stops at the end of the text.
    fields.emplace_back(std::string_view(record).substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  int32_t balance = 0, item = 0;
  if (fields.size() != 4 || !toInt(fields[1], balance) || !toInt(fields[3], item)) {
    engine::logError("store: profile key \"{}\" holds no purchase record; left as it is",
                     kPendingPurchaseKey);
    return;
  }
  GC::setIntegerGameKeyValue(fields[0], balance);
  GC::setIntegerGameKeyValue(fields[2], item);
  // Deleted last, so a kill during the two writes leaves the record for another try.
  store.deleteKey(kPendingPurchaseKey);
  engine::logInfo("store: finished a purchase of \"{}\" interrupted last time",
                  std::string(fields[2]));
}

}  // namespace kestrel
