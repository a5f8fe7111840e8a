#pragma once
// Widgets made in code, for screens whose rows come from data (the controls
// page and card): a rect, a label, a button with its label, in the menus' style.
#include <string>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace engine {
class Button;
}

namespace kestrel::ui_build {

// 0xRRGGBBAA.
engine::Color rgba(unsigned value);

inline constexpr unsigned kTextColor = 0xf2f4f5ff;
inline constexpr unsigned kTitleColor = 0xf0b541ff;
inline constexpr unsigned kPanelColor = 0x0c131bd9;
inline constexpr unsigned kPrimaryColor = 0xe8a33aff;
inline constexpr unsigned kPrimaryLabel = 0x161b22ff;
inline constexpr unsigned kSecondaryColor = 0x2c3b4cff;

struct Place {
  engine::Vector2 position;  // of the pivot from the anchor point
  engine::Vector2 size;
  engine::Vector2 anchor{0.5f, 0.5f};
  engine::Vector2 pivot{0.5f, 0.5f};
};

engine::GameObject& rect(engine::GameObject& parent, const std::string& name, const Place& at);
// Fills the parent's whole rect.
engine::GameObject& fill(engine::GameObject& parent, const std::string& name);
engine::Text& label(engine::GameObject& parent, const std::string& name, const Place& at,
                    const std::string& text, float fontSize,
                    engine::TextAnchor align = engine::TextAnchor::MiddleLeft,
                    unsigned color = kTextColor);
// A rounded button with a centred label (its child "Label").
engine::Button& button(engine::GameObject& parent, const std::string& name, const Place& at,
                       const std::string& text, float fontSize,
                       unsigned fillColor = kSecondaryColor, unsigned labelColor = kTextColor);
// The button's label text.
void setButtonText(engine::Button& button, const std::string& text);

}  // namespace kestrel::ui_build
