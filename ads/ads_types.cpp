#include "ads/ads_types.h"

#include "engine/core/reflection.h"

namespace kestrel {

void registerAdsTypes() {}

}  // namespace kestrel
