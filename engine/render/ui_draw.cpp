/*
 * Flattens the UI's draw items into renderer commands, and turns built-in sprites into texels for
 * textures. Items are read in order and appended to the caller's list, which is not cleared, so
 * list order is paint order. A text or image yields one command, preceded by four rim copies when
 * its graphic has a visible shadow. Textures come through the lookup the caller passes in.
 */
#include "engine/render/ui_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/graphic.h"
#include "engine/ui/sprites.h"

namespace engine {

namespace {

UiFill fillOf(FillMethod m) {
  switch (m) {
    case FillMethod::Horizontal:
      return UiFill::Horizontal;
    case FillMethod::Vertical:
      return UiFill::Vertical;
    case FillMethod::Radial360:
      return UiFill::Radial360;
  }
  return UiFill::None;
}

// Relies on the anchors being numbered row by row, three to a row: value 5 gives 5 % 3 = 2 (right)
// and 5 / 3 = 1 (middle).
void alignmentOf(TextAnchor a, UiDrawCommand& c) {
  const int i = static_cast<int>(a);
  c.align = static_cast<TextAlign>(i % 3);                  // left, centre, right
  c.verticalAlign = static_cast<TextVerticalAlign>(i / 3);  // upper, middle, lower
}

}  // namespace

void appendUiDrawCommands(const std::vector<UIDrawItem>& items, const SpriteTextureLookup& sprites,
                          std::vector<UiDrawCommand>& out) {
  for (const UIDrawItem& item : items) {
    UiDrawCommand c;
    c.position = item.rect.min;
    c.size = item.rect.size();
    c.color = item.color;
    if (const auto* text = dynamic_cast<const Text*>(item.graphic)) {
      if (text->text.empty()) continue;
      c.text = text->text;
      c.fontSize = text->fontSize * item.pixelsPerUnit;
      alignmentOf(text->alignment, c);
      c.wrap = text->wrap;
    } else if (const auto* image = dynamic_cast<const Image*>(item.graphic)) {
      // The lookup itself may be empty, and calling an empty std::function throws, hence the
      // second test.
      if (!image->sprite.empty() && sprites) c.texture = sprites(image->sprite);
      if (image->type == ImageType::Filled) {
        c.fill = fillOf(image->fillMethod);
        c.fillAmount = image->fillAmount();
        c.fillOrigin = image->fillOrigin;
        c.fillClockwise = image->fillClockwise;
      }
    } else {
      continue;  // a bare graphic only takes touches
    }
    if (const Color& s = item.graphic->shadow; s.a > 0.0f) {
      // Four copies a pixel or two off diagonally: a dark rim all round that
      // reads against the sky and the ground alike.
      const float o = std::max(1.0f, std::round(2.0f * item.pixelsPerUnit));
      for (const Vector2 offset :
           {Vector2{o, -o}, Vector2{-o, -o}, Vector2{o, o}, Vector2{-o, o}}) {
        // The rims go in before the item so that it paints over them. Their alpha is scaled by the
        // item's, so a fading item takes its shadow along.
        UiDrawCommand rim = c;
        rim.position += offset;
        rim.color = {s.r, s.g, s.b, s.a * item.color.a};
        out.push_back(std::move(rim));
      }
    }
    out.push_back(std::move(c));
  }
}

std::vector<uint8_t> spriteTexels(std::string_view sprite, int width, int height) {
  const BuiltinSprite* s = findBuiltinSprite(sprite);
  if (!s || width <= 0 || height <= 0) return {};
  const std::vector<uint8_t> coverage = rasterizeSprite(*s, width, height);
  // Filling with 255 makes every texel white; the loop then replaces just the alpha byte.
  std::vector<uint8_t> rgba(coverage.size() * 4, 255);
  for (size_t i = 0; i < coverage.size(); ++i) rgba[i * 4 + 3] = coverage[i];
  return rgba;
}

}  // namespace engine
