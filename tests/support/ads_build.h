#pragma once
// A desktop build may leave the ads manager out (KESTREL_ADS off): the tests
// that need one skip there, saying why.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"

#define KESTREL_SKIP_WITHOUT_ADS_MANAGER()                                                    \
  do {                                                                                        \
    if (!::kestrel::AdsManager::builtIn())                                                    \
      GTEST_SKIP() << "needs the ads manager, which this build leaves out (KESTREL_ADS off)"; \
  } while (0)
