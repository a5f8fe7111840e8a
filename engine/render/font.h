#pragma once
// A TrueType font baked into one coverage atlas, and the text layout the UI
// drawing uses. CPU only: measurable and testable without a window.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/frame.h"

namespace engine {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One glyph placed on screen: pixels with y up, and its place in the atlas.
struct GlyphQuad {
  Vector2 min, max;
  Vector2 uvMin, uvMax;
};

class FontAtlas {
 public:
  // Bakes ASCII and Latin-1; other characters draw as '?'. On failure returns
  // null and a message naming the file and what went wrong.
  static std::unique_ptr<FontAtlas> load(const std::string& path, std::string& error);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  int atlasWidth() const { return atlasSize_; }
  int atlasHeight() const { return atlasSize_; }
  // One byte of coverage per pixel, rows top to bottom.
  const std::vector<uint8_t>& atlasPixels() const { return pixels_; }

  // Distance between baselines for a font size in pixels.
  float lineHeight(float size) const;
  // Width of the widest line, in pixels.
  float measureWidth(std::string_view utf8, float size) const;
  // Lines after breaking at '\n' and, with `wrapWidth` > 0, between words.
  std::vector<std::string> breakLines(std::string_view utf8, float size, float wrapWidth) const;
  // Places the glyphs of `item.text` inside its rectangle (rotation ignored).
  void layout(const UiDrawCommand& item, std::vector<GlyphQuad>& out) const;

 private:
  FontAtlas() = default;
  float advance(uint32_t codepoint, uint32_t next, float size) const;
  float lineWidth(std::string_view line, float size) const;
  int glyphIndex(uint32_t codepoint) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<uint8_t> pixels_;
  int atlasSize_ = 0;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view text);

}  // namespace engine
