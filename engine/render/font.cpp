/*
 * Bakes a font's glyphs into an atlas at one size and lays out text by scaling the baked
 * measurements. load fills the glyph table, the metrics and the pixels once; after that the const
 * methods only read them. For layout, breakLines splits the text, lineWidth sums the advances for
 * alignment, and each decoded character becomes a quad. Wrapping, measuring and placing share the
 * same advance function, so a line that was measured to fit is also drawn at that width.
 */
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

constexpr float kBakeSize = 48.0f;  // pixels; smaller sizes sample the mipmaps
constexpr int kAtlasSize = 1024;
constexpr uint32_t kFirstCodepoint = 32;
constexpr uint32_t kCodepointCount = 256 - kFirstCodepoint;  // ASCII and Latin-1
constexpr uint32_t kFallback = '?';

}  // namespace

struct FontAtlas::Impl {
  // stb_truetype keeps a pointer into these bytes, and kerning reads them long after loading. They
  // must live as long as info and must not be reallocated.
  std::vector<unsigned char> fontData;
  stbtt_fontinfo info{};
  // Indexed by code point minus kFirstCodepoint, as glyphIndex returns it.
  std::array<stbtt_packedchar, kCodepointCount> chars{};
  float scale = 1.0f;                          // font units to pixels at kBakeSize
  float ascent = 0, descent = 0, lineGap = 0;  // pixels at kBakeSize
};

std::vector<uint32_t> decodeUtf8(std::string_view text) {
  std::vector<uint32_t> out;
  // Each code point uses up at least one byte, so this is enough room for the worst case.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      // A continuation byte without a lead, or a byte of 0xF8 and above, cannot start a character.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Checked before the loop so that a sequence cut off by the end of the text is not read past
    // it.
    bool ok = i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
      // 0xE9, é.
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips only the lead byte, so a good character after a broken one survives: E2 41 gives
      // U+FFFD, then A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::unique_ptr<FontAtlas> FontAtlas::load(const std::string& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "font file '" + path + "' cannot be opened";
    return nullptr;
  }
  std::unique_ptr<FontAtlas> font(new FontAtlas());
  font->impl_ = std::make_unique<Impl>();
  Impl& f = *font->impl_;
  f.fontData.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  const int offset = stbtt_GetFontOffsetForIndex(f.fontData.data(), 0);
  if (f.fontData.size() < 12 || offset < 0 || !stbtt_InitFont(&f.info, f.fontData.data(), offset)) {
    error = "font file '" + path + "' is not a TrueType font";
    return nullptr;
  }
  f.scale = stbtt_ScaleForPixelHeight(&f.info, kBakeSize);
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &lineGap);
  f.ascent = static_cast<float>(ascent) * f.scale;
  f.descent = static_cast<float>(descent) * f.scale;
  f.lineGap = static_cast<float>(lineGap) * f.scale;

  font->atlasSize_ = kAtlasSize;
  font->pixels_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, font->pixels_.data(), kAtlasSize, kAtlasSize, 0, 2, nullptr)) {
    error = "font file '" + path + "': cannot start packing the atlas";
    return nullptr;
  }
  // Glyphs are rendered at twice the resolution on each axis, which costs atlas space, but their
  // quads and advances stay in kBakeSize pixels.
  stbtt_PackSetOversampling(&pack, 2, 2);
  const int packed = stbtt_PackFontRange(&pack, f.fontData.data(), 0, kBakeSize, kFirstCodepoint,
                                         kCodepointCount, f.chars.data());
  stbtt_PackEnd(&pack);
  // One glyph without room fails the whole load, so a returned atlas has the full character range.
  if (!packed) {
    error = "font file '" + path + "': glyphs do not fit the atlas";
    return nullptr;
  }
  return font;
}

// Defined here because destroying impl_ needs the complete Impl, which the header only declares.
FontAtlas::~FontAtlas() = default;

// The result is always a valid index into chars. U+FFFD from the decoder falls outside the range
// and so becomes '?', index 63 - 32 = 31.
int FontAtlas::glyphIndex(uint32_t codepoint) const {
  if (codepoint < kFirstCodepoint || codepoint >= kFirstCodepoint + kCodepointCount) {
    codepoint = kFallback;
  }
  return static_cast<int>(codepoint - kFirstCodepoint);
}

float FontAtlas::lineHeight(float size) const {
  const Impl& f = *impl_;
  // descent is negative below the baseline, so subtracting it adds to the height.
  return (f.ascent - f.descent + f.lineGap) * size / kBakeSize;
}

float FontAtlas::advance(uint32_t codepoint, uint32_t next, float size) const {
  const Impl& f = *impl_;
  const int index = glyphIndex(codepoint);
  float adv = f.chars[static_cast<size_t>(index)].xadvance;
  // A next of 0 marks the end of the line, where there is nothing to kern against.
  if (next != 0) {
    const auto cp = static_cast<int>(index + kFirstCodepoint);
    const auto np = static_cast<int>(glyphIndex(next) + kFirstCodepoint);
    // Kerning comes in font units and needs f.scale, while xadvance is already in baked pixels.
    // Both code points went through glyphIndex, so the pair matches the glyphs drawn.
    adv += static_cast<float>(stbtt_GetCodepointKernAdvance(&f.info, cp, np)) * f.scale;
  }
  return adv * size / kBakeSize;
}

float FontAtlas::lineWidth(std::string_view line, float size) const {
  const std::vector<uint32_t> cps = decodeUtf8(line);
  float w = 0.0f;
  for (size_t i = 0; i < cps.size(); ++i) {
    w += advance(cps[i], i + 1 < cps.size() ? cps[i + 1] : 0, size);
  }
  return w;
}

float FontAtlas::measureWidth(std::string_view utf8, float size) const {
  float widest = 0.0f;
  for (const std::string& line : breakLines(utf8, size, 0.0f)) {
    widest = std::max(widest, lineWidth(line, size));
  }
  return widest;
}

std::vector<std::string> FontAtlas::breakLines(std::string_view utf8, float size,
                                               float wrapWidth) const {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = utf8.find('\n', start);
    const std::string_view para =
        utf8.substr(start, end == std::string_view::npos ? end : end - start);
    if (wrapWidth <= 0.0f) {
      lines.emplace_back(para);
    } else {
      // Greedy: a word that alone is too wide still gets a line of its own.
      std::string current;
      size_t pos = 0;
      // The <= lets an empty paragraph, or the end after a trailing space, run once with an empty
      // word. When wrapping, leading spaces vanish because current is still empty.
      while (pos <= para.size()) {
        size_t space = para.find(' ', pos);
        if (space == std::string_view::npos) space = para.size();
        const std::string_view word = para.substr(pos, space - pos);
        std::string candidate =
            current.empty() ? std::string(word) : current + " " + std::string(word);
        if (!current.empty() && lineWidth(candidate, size) > wrapWidth) {
          lines.push_back(std::move(current));
          current = std::string(word);
        } else {
          current = std::move(candidate);
        }
        pos = space + 1;
      }
      lines.push_back(std::move(current));
    }
    // Text ending in a newline goes round once more and yields a final empty line.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

void FontAtlas::layout(const UiDrawCommand& item, std::vector<GlyphQuad>& out) const {
  const Impl& f = *impl_;
  const float size = std::max(0.0f, item.fontSize);
  if (size <= 0.0f || item.text.empty()) return;
  const float k = size / kBakeSize;
  const std::vector<std::string> lines =
      breakLines(item.text, size, item.wrap ? item.size.x : 0.0f);
  const float lineH = lineHeight(size);
  // Line gaps count only between lines. breakLines returns at least one line, so the subtraction
  // cannot wrap around.
  const float blockH = static_cast<float>(lines.size() - 1) * lineH + (f.ascent - f.descent) * k;
  const float top = item.position.y + item.size.y;
  float blockTop = top;
  if (item.verticalAlign == TextVerticalAlign::Middle) {
    // A block 40 high in a rectangle 100 high at y = 0 gets its top at 70, leaving 30 above and
    // below.
    blockTop = item.position.y + (item.size.y + blockH) * 0.5f;
  } else if (item.verticalAlign == TextVerticalAlign::Bottom) {
    blockTop = item.position.y + blockH;
  }
  float baseline = blockTop - f.ascent * k;
  for (const std::string& line : lines) {
    const float w = lineWidth(line, size);
    float pen = item.position.x;
    if (item.align == TextAlign::Center) pen += (item.size.x - w) * 0.5f;
    if (item.align == TextAlign::Right) pen += item.size.x - w;
    const std::vector<uint32_t> cps = decodeUtf8(line);
    for (size_t i = 0; i < cps.size(); ++i) {
      float x = 0.0f, y = 0.0f;
      stbtt_aligned_quad q;
      // x and y start at zero for each glyph, giving a quad relative to the pen in baked pixels.
      // The pen is moved separately because stb's own step leaves out kerning.
      stbtt_GetPackedQuad(f.chars.data(), atlasSize_, atlasSize_, glyphIndex(cps[i]), &x, &y, &q,
                          0);
      if (q.x1 > q.x0 && q.y1 > q.y0) {
        // stb's y grows downward and ours upward, so y1 becomes the lower edge and takes t1 with
        // it.
        out.push_back({{pen + q.x0 * k, baseline - q.y1 * k},
                       {pen + q.x1 * k, baseline - q.y0 * k},
                       {q.s0, q.t1},
                       {q.s1, q.t0}});
      }
      pen += advance(cps[i], i + 1 < cps.size() ? cps[i + 1] : 0, size);
    }
    baseline -= lineH;
  }
}

}  // namespace engine
