#pragma once
// Where the player put the on-screen controls, as the settings screen's layout
// editor saves it and the mission places them.
//
// A layout names only the controls the player moved, resized or faded; the
// rest stay where the HUD puts them. Positions are whole pixels of the
// layout's reference area (1280 x 720, origin bottom left): a control sits at
// the same fraction of any screen. The profile keeps it as one text:
//
//   1;fire=400,300,120,80;stick=180,180,100,100
//
// a version, then `name=x,y,size%,opacity%` per control.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {
class RectTransform;
}

namespace kestrel {

enum class TouchControl : std::uint8_t {
  Stick,
  Walk,
  Run,
  Fire,
  AutoShoot,
  Reload,
  Zoom,
  Jump,
  Crouch,
  Grenade,
  FlashBang,
  Pause,
  Hint,
  Map,
};
inline constexpr std::size_t kTouchControlCount = 14;

// The name a layout text and the scenes use: "stick", "fire", "flash", ...
std::string_view touchControlName(TouchControl control);
std::optional<TouchControl> touchControlNamed(std::string_view name);

struct ControlPlacement {
  int x = 640, y = 360;   // centre, reference pixels
  int sizePercent = 100;  // of the control's own size
  int opacityPercent = 100;

  engine::Vector2 center() const { return {static_cast<float>(x), static_cast<float>(y)}; }
  float scale() const { return static_cast<float>(sizePercent) / 100.0f; }
  float opacity() const { return static_cast<float>(opacityPercent) / 100.0f; }
  bool operator==(const ControlPlacement&) const = default;
};

class TouchLayout {
 public:
  // The profile key; part of stored profiles, never rename it.
  static constexpr const char* kKey = "TouchLayout";
  static constexpr engine::Vector2 kReference{1280, 720};
  static constexpr int kMinSize = 50, kMaxSize = 200;
  // A control faded further could not be found again.
  static constexpr int kMinOpacity = 20, kMaxOpacity = 100;

  const std::optional<ControlPlacement>& placement(TouchControl control) const {
    return controls_[static_cast<std::size_t>(control)];
  }
  // Kept within the reference area and the size and opacity ranges.
  void set(TouchControl control, ControlPlacement placement);
  void clear(TouchControl control) { controls_[static_cast<std::size_t>(control)].reset(); }
  // Nothing moved: the HUD as it is built.
  bool empty() const;
  bool operator==(const TouchLayout&) const = default;

  std::string toText() const;
  // The layout a text holds, or nothing with the reason in `error`.
  static std::optional<TouchLayout> parse(std::string_view text, std::string& error);

  // The stored layout. A stored value that is not one logs a line naming the
  // key and gives the empty layout; the value is left for the player to replace.
  static TouchLayout load();
  // Stores it at once; an empty layout removes the key.
  void save() const;

 private:
  std::array<std::optional<ControlPlacement>, kTouchControlCount> controls_;
};

// Where `control` is centred now, as a point of the reference area: its place
// as a fraction of its parent's rect.
engine::Vector2 layoutCenterOf(const engine::RectTransform& control);
// Centres `control` on a point of the reference area at `scale`, anchored at
// that point's fraction of its parent, so it keeps its place on any screen.
// Its size stays its own.
void placeControl(engine::RectTransform& control, engine::Vector2 layoutCenter, float scale);

}  // namespace kestrel
