#include "engine/render/font.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    font_ = FontAtlas::load(kDefaultFontPath, error).release();
    ASSERT_NE(font_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  static FontAtlas* font_;
};
FontAtlas* FontTest::font_ = nullptr;

TEST(Font, MissingOrBadFileGivesAClearError) {
  std::string error;
  EXPECT_EQ(FontAtlas::load("/nonexistent/font.ttf", error), nullptr);
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
  error.clear();
  EXPECT_EQ(FontAtlas::load(KESTREL_SOURCE_DIR "/CMakeLists.txt", error), nullptr);
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
}

TEST_F(FontTest, MeasuresScaleWithSizeAndLength) {
  const float w24 = font_->measureWidth("Mission 1", 24);
  EXPECT_GT(w24, 24.0f);
  EXPECT_NEAR(font_->measureWidth("Mission 1", 48), 2 * w24, 0.01f);
  EXPECT_GT(font_->measureWidth("Mission 10", 24), w24);
  EXPECT_FLOAT_EQ(font_->measureWidth("", 24), 0.0f);
  // The widest line counts, not the sum.
  EXPECT_FLOAT_EQ(font_->measureWidth("ab\nabcd", 24), font_->measureWidth("abcd", 24));
  // The size is ascent to descent; this font adds no line gap.
  EXPECT_NEAR(font_->lineHeight(20), 20.0f, 0.01f);
  // Characters outside the atlas measure as '?', not as nothing.
  EXPECT_FLOAT_EQ(font_->measureWidth("\xE2\x82\xAC", 24), font_->measureWidth("?", 24));
  EXPECT_GT(font_->measureWidth("\xC3\xA9t\xC3\xA9", 24), 0.0f);  // Latin-1 is baked
}

TEST_F(FontTest, WrapsBetweenWordsAtTheWidth) {
  const float word = font_->measureWidth("terrorist", 20);
  const auto lines = font_->breakLines("terrorist terrorist terrorist", 20, word * 2.2f);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "terrorist terrorist");
  EXPECT_EQ(lines[1], "terrorist");
  // A word wider than the rectangle still gets a line of its own.
  EXPECT_EQ(font_->breakLines("a supercalifragilistic b", 20, 30).size(), 3u);
  EXPECT_EQ(font_->breakLines("one\n\nthree", 20, 0).size(), 3u);
}

TEST_F(FontTest, LayoutPlacesGlyphsByAlignment) {
  struct Case {
    TextAlign align;
    TextVerticalAlign vertical;
    float expectLeft;  // of the glyph block, relative to the rectangle
    float expectTop;
  };
  UiDrawCommand item;
  item.text = "HUD";
  item.fontSize = 30;
  item.position = {100, 200};
  item.size = {300, 100};
  const float width = font_->measureWidth(item.text, item.fontSize);
  const Case cases[] = {
      {TextAlign::Left, TextVerticalAlign::Top, 0, 100},
      {TextAlign::Center, TextVerticalAlign::Middle, (300 - width) / 2, 50 + 15},
      {TextAlign::Right, TextVerticalAlign::Bottom, 300 - width, 30},
  };
  for (const Case& c : cases) {
    item.align = c.align;
    item.verticalAlign = c.vertical;
    std::vector<GlyphQuad> quads;
    font_->layout(item, quads);
    ASSERT_EQ(quads.size(), 3u);
    float left = 1e9f, right = -1e9f, top = -1e9f, bottom = 1e9f;
    for (const GlyphQuad& q : quads) {
      left = std::min(left, q.min.x);
      right = std::max(right, q.max.x);
      top = std::max(top, q.max.y);
      bottom = std::min(bottom, q.min.y);
      EXPECT_LT(q.uvMin.x, q.uvMax.x);
    }
    // Glyph ink sits a few pixels inside the advance box and below the ascent.
    EXPECT_NEAR(left - item.position.x, c.expectLeft, 4.0f);
    EXPECT_LE(right - item.position.x, c.expectLeft + width + 1.0f);
    EXPECT_NEAR(top - item.position.y, c.expectTop, 8.0f);
    EXPECT_GT(top - bottom, 15.0f);  // capitals of a 30 px font are ~22 px tall
  }
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  EXPECT_EQ(decodeUtf8("A\xC3\xA9\xE2\x82\xAC"), (std::vector<uint32_t>{'A', 0xE9, 0x20AC}));
  EXPECT_EQ(decodeUtf8("\xC3"), (std::vector<uint32_t>{0xFFFD}));
  EXPECT_EQ(decodeUtf8("\xFFx"), (std::vector<uint32_t>{0xFFFD, 'x'}));
  EXPECT_EQ(decodeUtf8("\xE2\x28\xA1"), (std::vector<uint32_t>{0xFFFD, '(', 0xFFFD}));
}

}  // namespace
}  // namespace engine
