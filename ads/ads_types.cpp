/*
 * Puts AdsManager into the global type registry through ensure.
 */
#include "ads/ads_types.h"

#include "ads/ads_manager.h"
#include "engine/core/reflection.h"

namespace kestrel {

void registerAdsTypes() { engine::TypeRegistry::global().ensure<AdsManager>(); }

}  // namespace kestrel
