#pragma once
#include <cstdint>

namespace kestrel {

// Process-wide values that pass from the menu scene to the gameplay scene.
// Never stored; they reset only when the program restarts.
struct Globals {
  static inline int32_t currentLevelNumber = 1;  // 1-based mission being played
  static inline bool isFlashSelected = false;    // the armed throwable is a flash-bang
  static inline int32_t levelsFailedOnTrot = 0;  // game overs since start, modulo 4
  static inline bool canShoot = false;
};

}  // namespace kestrel
