/*
 * Holds the one SettingsStore in a function-local static, filled with an in-memory store on first
 * use; replacing it ends references from store(), so fetch them afresh.
 */
#include "profile/profile.h"

#include <memory>

namespace kestrel {

namespace {
std::unique_ptr<engine::SettingsStore>& slot() {
  static std::unique_ptr<engine::SettingsStore> store;
  return store;
}
}  // namespace

engine::SettingsStore& Profile::store() {
  auto& s = slot();
  if (!s) s = std::make_unique<engine::SettingsStore>(engine::SettingsStore::inMemory());
  return *s;
}

void Profile::use(engine::SettingsStore store) {
  slot() = std::make_unique<engine::SettingsStore>(std::move(store));
}

void Profile::reset() { use(engine::SettingsStore::inMemory()); }

}  // namespace kestrel
