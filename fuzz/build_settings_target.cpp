// Build settings: any text through the reader of data/build_settings.json.

#include <string_view>

#include "engine/platform/build_settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const engine::BuildSettingsLoad load = engine::parseBuildSettings(
      std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
  (void)load.settings.ownStorePage();
  return 0;
}
