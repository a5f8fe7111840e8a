#pragma once
// The UI's draw list as renderer commands: images (plain, sprite, filled) and
// texts, in the UI's back-to-front order.

#include <functional>
#include <string_view>
#include <vector>

#include "engine/render/frame.h"
#include "engine/ui/ui_system.h"

namespace engine {

// Gives the texture of a built-in sprite by name (empty: draw a plain quad).
using SpriteTextureLookup = std::function<TextureHandle(std::string_view sprite)>;

void appendUiDrawCommands(const std::vector<UIDrawItem>& items, const SpriteTextureLookup& sprites,
                          std::vector<UiDrawCommand>& out);

// RGBA texels (white, the sprite's coverage as alpha), rows top to bottom;
// empty for an unknown name.
std::vector<uint8_t> spriteTexels(std::string_view sprite, int width, int height);

}  // namespace engine
