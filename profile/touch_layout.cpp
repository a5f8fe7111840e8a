/*
 * Turns the player's control placements into one profile text and back, and moves HUD controls to
 * match. save() stores toText(); load() hands the stored string to parse(), which takes the whole
 * text or nothing, so one bad entry never yields half a layout. set() clamps to the ranges that
 * parsing checks, so what is saved can be read again. layoutCenterOf() and placeControl() convert
 * between a place in the control's parent and the reference area.
 */
#include "profile/touch_layout.h"

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "profile/profile.h"

namespace kestrel {

namespace {

// Indexed by TouchControl, so the order must match the enum: "flash" is entry 10, as FlashBang is.
// The names are also written into stored layouts; changing one makes parse() refuse layouts that
// use the old name.
constexpr std::array<std::string_view, kTouchControlCount> kNames = {
    "stick", "walk",   "run",     "fire",  "auto",  "reload", "zoom",
    "jump",  "crouch", "grenade", "flash", "pause", "hint",   "map"};

constexpr std::string_view kVersion = "1";
// Fourteen full entries take under 400 characters; anything far longer is
// not a layout, and is refused before it is read.
constexpr std::size_t kMaxTextLength = 1024;

// Four characters hold the largest value, 1280. The end check refuses trailing text such as "12a",
// and a negative result is turned down.
std::optional<int> wholeNumber(std::string_view s) {
  if (s.empty() || s.size() > 4) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size() || value < 0) return std::nullopt;
  return value;
}

// "x,y,size,opacity" into a placement; the reason when it is not one.
std::optional<ControlPlacement> readPlacement(std::string_view s, std::string& error) {
  std::array<int, 4> v{};
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::size_t comma = s.find(',');
    const bool last = i + 1 == v.size();
    // The first three numbers need a comma after them and the fourth must have none: "400,300,120"
    // fails at its third number, and five numbers fail at the fourth.
    if (last != (comma == std::string_view::npos)) {
      error = "needs four numbers: x,y,size,opacity";
      return std::nullopt;
    }
    const std::optional<int> n = wholeNumber(s.substr(0, comma));
    if (!n) {
      error = fmt::format("'{}' is not a whole number", s.substr(0, comma));
      return std::nullopt;
    }
    v[i] = *n;
    if (!last) s.remove_prefix(comma + 1);
  }
  struct Range {
    const char* what;
    int low, high;
  };
  // Same order as the text and as the fields of ControlPlacement. Both bounds are allowed: x 1280
  // passes, 1281 does not.
  const std::array<Range, 4> ranges = {
      Range{"x", 0, static_cast<int>(TouchLayout::kReference.x)},
      Range{"y", 0, static_cast<int>(TouchLayout::kReference.y)},
      Range{"size", TouchLayout::kMinSize, TouchLayout::kMaxSize},
      Range{"opacity", TouchLayout::kMinOpacity, TouchLayout::kMaxOpacity}};
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] < ranges[i].low || v[i] > ranges[i].high) {
      error = fmt::format("{} {} is outside {}..{}", ranges[i].what, v[i], ranges[i].low,
                          ranges[i].high);
      return std::nullopt;
    }
  }
  return ControlPlacement{v[0], v[1], v[2], v[3]};
}

}  // namespace

std::string_view touchControlName(TouchControl control) {
  return kNames[static_cast<std::size_t>(control)];
}

std::optional<TouchControl> touchControlNamed(std::string_view name) {
  const auto it = std::find(kNames.begin(), kNames.end(), name);
  if (it == kNames.end()) return std::nullopt;
  return static_cast<TouchControl>(it - kNames.begin());
}

// Out-of-range values are pulled in rather than refused: an opacity of 5 becomes 20, a size of 250
// becomes 200.
void TouchLayout::set(TouchControl control, ControlPlacement p) {
  p.x = std::clamp(p.x, 0, static_cast<int>(kReference.x));
  p.y = std::clamp(p.y, 0, static_cast<int>(kReference.y));
  p.sizePercent = std::clamp(p.sizePercent, kMinSize, kMaxSize);
  p.opacityPercent = std::clamp(p.opacityPercent, kMinOpacity, kMaxOpacity);
  controls_[static_cast<std::size_t>(control)] = p;
}

bool TouchLayout::empty() const {
  return std::none_of(controls_.begin(), controls_.end(),
                      [](const auto& c) { return c.has_value(); });
}

std::string TouchLayout::toText() const {
  std::string out(kVersion);
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (const auto& p = controls_[i]) {
      out +=
          fmt::format(";{}={},{},{},{}", kNames[i], p->x, p->y, p->sizePercent, p->opacityPercent);
    }
  }
  return out;
}

std::optional<TouchLayout> TouchLayout::parse(std::string_view text, std::string& error) {
  if (text.size() > kMaxTextLength) {
    error = fmt::format("{} characters, more than a layout can hold", text.size());
    return std::nullopt;
  }
  // With no ';' this is npos: the version check sees the whole text and the loop does not run, so
  // a bare "1" is a valid empty layout.
  const std::size_t first = text.find(';');
  if (text.substr(0, first) != kVersion) {
    error = fmt::format("version '{}' is not {}", text.substr(0, first), kVersion);
    return std::nullopt;
  }
  TouchLayout layout;
  int entry = 0;
  for (std::size_t at = first; at != std::string_view::npos;) {
    ++entry;
    const std::size_t next = text.find(';', at + 1);
    const std::string_view item = text.substr(
        at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
    at = next;
    const std::size_t eq = item.find('=');
    const std::optional<TouchControl> control =
        eq == std::string_view::npos ? std::nullopt : touchControlNamed(item.substr(0, eq));
    std::string why;
    std::optional<ControlPlacement> placement;
    // An item without '=' has no control, so readPlacement() runs only when eq is a real position.
    if (!control) {
      why = "names no control";
    } else if (layout.placement(*control)) {
      why = "places that control a second time";
    } else {
      placement = readPlacement(item.substr(eq + 1), why);
    }
    if (!placement) {
      error = fmt::format("entry {} ('{}') {}", entry, item, why);
      return std::nullopt;
    }
    layout.controls_[static_cast<std::size_t>(*control)] = *placement;
  }
  return layout;
}

TouchLayout TouchLayout::load() {
  engine::SettingsStore& store = Profile::store();
  if (!store.hasKey(kKey)) return {};
  // Reported when the stored type is not String; parse() replaces it when it refuses a text.
  std::string error = "it is not a text";
  std::optional<TouchLayout> layout;
  if (store.typeOf(kKey) == engine::SettingType::String)
    layout = parse(store.getString(kKey), error);
  if (!layout) {
    engine::logWarning("profile key '{}' holds no touch layout ({}); the default layout is used",
                       kKey, error);
    return {};
  }
  return *layout;
}

void TouchLayout::save() const {
  engine::SettingsStore& store = Profile::store();
  if (empty()) {
    store.deleteKey(kKey);
  } else {
    store.setString(kKey, toText());
  }
}

namespace {
engine::Rect parentRectOf(const engine::RectTransform& control) {
  engine::UISystem& ui = control.runtime().system<engine::UISystem>();
  const engine::Transform* parent = control.transform().parent();
  return (parent ? ui.placementOf(*parent) : ui.screenPlacement()).screenRect();
}
}  // namespace

engine::Vector2 layoutCenterOf(const engine::RectTransform& control) {
  const engine::Rect parent = parentRectOf(control);
  const engine::Vector2 at = control.screenRect().center() - parent.min;
  // In a 1920 x 1080 parent, a centre 600,450 away from parent.min gives 600 / 1920 * 1280 = 400
  // and 450 / 1080 * 720 = 300.
  return {engine::math::safeDivide(at.x, parent.width()) * TouchLayout::kReference.x,
          engine::math::safeDivide(at.y, parent.height()) * TouchLayout::kReference.y};
}

void placeControl(engine::RectTransform& control, engine::Vector2 layoutCenter, float scale) {
  // Read before the anchors change and set again afterwards, since a size that depends on the
  // distance between the anchors would change when they meet.
  const engine::Vector2 size = control.size();
  const engine::Vector2 fraction{layoutCenter.x / TouchLayout::kReference.x,
                                 layoutCenter.y / TouchLayout::kReference.y};
  // 400,300 becomes the anchor 0.3125,0.4167; with a central pivot and no offset, the centre lands
  // on that point.
  control.anchorMin = control.anchorMax = fraction;
  control.pivot = {0.5f, 0.5f};
  control.anchoredPosition = {};
  control.setSize(size);
  // The new scale replaces x and y instead of multiplying them, so repeated calls do not add up; z
  // is kept.
  const engine::Vector3 s = control.transform().localScale();
  control.transform().setLocalScale({scale, scale, s.z});
}

}  // namespace kestrel
