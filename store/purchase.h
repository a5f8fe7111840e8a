#pragma once
// A purchase as one step: the price comes off the balance and the item goes
// in, or neither. The profile writes one key at a time, so the purchase is
// first written whole as one record ("storePending"); a process killed after
// that record is finished on the next start (finishPendingPurchase), a
// process killed before it bought nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrel {

struct Purchase {
  std::string currencyKey;  // "Dollars" or "gold"
  int32_t price = 0;        // 0 or more
  std::string itemKey;
  int32_t quantity = 1;  // added to the item key; an owned weapon is 1
  bool setItem = false;  // true: the item key becomes `quantity` (ownership), not + quantity
};

inline constexpr const char* kPendingPurchaseKey = "storePending";

// False, with nothing changed, when the balance is short or the price is negative.
bool buy(const Purchase& purchase);
// Completes a purchase a killed process left half done. Safe to call any time.
void finishPendingPurchase();

// Tests: runs between the purchase's writes, with the step just written
// (1 the record, 2 the charge, 3 the item).
void setPurchaseStepHook(std::function<void(int step)> hook);

}  // namespace kestrel
