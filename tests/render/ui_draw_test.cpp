// The UI's canvases as the renderer draws them: the commands built from
// images and texts, and a HUD drawn where its layout says.

#include "engine/render/ui_draw.h"

#include <gtest/gtest.h>

#include <stb_image.h>
#include <cmath>

#include <cstdlib>

#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

class UiDrawTest : public ::testing::Test {
 protected:
  UiDrawTest() {
    registerUiTypes();
    rt.system<UISystem>();
    rs();
    hud = &rt.activeScene().createObject("HUD");
    hud->addComponent<Canvas>();
  }
  RenderSystem& rs() { return rt.system<RenderSystem>(); }

  // x, y from the canvas's bottom-left, in canvas units (screen pixels at 1280x720).
  GameObject& element(const std::string& name, float x, float y, float w, float h) {
    GameObject& o = rt.activeScene().createObject(name, &hud->transform());
    RectTransform& r = o.addComponent<RectTransform>();
    // With both anchors and the pivot at the parent's bottom-left corner, anchoredPosition is the
    // offset between the two bottom-left corners, and sizeDelta is the full size because the
    // anchors enclose no area.
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.anchoredPosition = {x, y};
    r.sizeDelta = {w, h};
    return o;
  }
  // A 400 by 40 bar that fills from its left edge: an amount of 0.25 covers the first 100 units.
  Image& bar(float x, float y, float amount) {
    Image& i = element("Bar", x, y, 400, 40).addComponent<Image>();
    i.color = Color::yellow();
    i.type = ImageType::Filled;
    i.fillMethod = FillMethod::Horizontal;
    i.setFillAmount(amount);
    return i;
  }
  Text& label(const std::string& s, float x, float y) {
    Text& t = element("Label", x, y, 400, 60).addComponent<Text>();
    t.text = s;
    t.fontSize = 40;
    t.color = Color::black();
    t.alignment = TextAnchor::MiddleLeft;
    return t;
  }

  Runtime rt;
  GameObject* hud = nullptr;
};

TEST_F(UiDrawTest, ImagesAndTextsBecomeCommandsInDrawOrder) {
  bar(100, 100, 0.3f);
  Text& ammo = label("AMMO 30", 100, 200);
  ammo.wrap = true;  // a briefing's long line breaks inside its box
  Image& icon = element("Icon", 600, 100, 64, 64).addComponent<Image>();
  icon.sprite = "enemy_dot";
  element("TouchArea", 0, 0, 50, 50).addComponent<Graphic>();  // draws nothing
  rs().setHeadlessScreenSize({640, 360});                      // half the reference size
  rt.step(0.02f);

  const std::vector<UiDrawCommand>& ui = rs().lastFrame().ui;
  // Four elements give three commands. A wrong count must stop the test here, because the checks
  // below index up to ui[2].
  ASSERT_EQ(ui.size(), 3u);
  EXPECT_EQ(ui[0].fill, UiFill::Horizontal);
  EXPECT_FLOAT_EQ(ui[0].fillAmount, 0.3f);
  // The screen is half of 1280x720, so everything measured in canvas units halves: 100 to 50,
  // 400x40 to 200x20, font size 40 to 20.
  EXPECT_EQ(ui[0].position, Vector2(50, 50));  // laid out on the smaller screen
  EXPECT_EQ(ui[0].size, Vector2(200, 20));
  EXPECT_EQ(ui[1].text, "AMMO 30");
  EXPECT_FLOAT_EQ(ui[1].fontSize, 20.0f);
  EXPECT_EQ(ui[1].align, TextAlign::Left);
  EXPECT_EQ(ui[1].verticalAlign, TextVerticalAlign::Middle);
  EXPECT_EQ(ui[1].color, Color::black());
  EXPECT_TRUE(ui[1].wrap);
  EXPECT_FALSE(ui[0].wrap);
  EXPECT_FALSE(ui[2].texture) << "headless: no textures, a plain quad";

  hud->addComponent<CanvasGroup>().alpha = 0.5f;
  rt.step(0.02f);
  // The bar's own alpha of 1 times the group's 0.5.
  EXPECT_FLOAT_EQ(rs().lastFrame().ui[0].color.a, 0.5f);
}

TEST_F(UiDrawTest, AShadowedLabelDrawsARimRoundItFirst) {
  Text& text = label("AMMO 30", 100, 200);
  text.shadow = {0, 0, 0, 0.8f};
  hud->addComponent<CanvasGroup>().alpha = 0.5f;
  rs().setHeadlessScreenSize({1280, 720});
  rt.step(0.02f);
  const std::vector<UiDrawCommand>& ui = rs().lastFrame().ui;
  ASSERT_EQ(ui.size(), 5u);
  // From here on the name means the last command and hides the fixture's helper.
  const UiDrawCommand& label = ui[4];
  EXPECT_EQ(label.color, (Color{0, 0, 0, 0.5f})) << "the label itself last";
  Vector2 spread;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ui[i].text, "AMMO 30");
    // The shadow's own 0.8 times the group's 0.5.
    EXPECT_FLOAT_EQ(ui[i].color.a, 0.4f) << "the rim fades with its group";
    const Vector2 d = ui[i].position - label.position;
    EXPECT_FLOAT_EQ(std::fabs(d.x), 2.0f);
    EXPECT_FLOAT_EQ(std::fabs(d.y), 2.0f);
    // Offsets of 2 either way cancel out when the rim is centred on the label; three copies at (2,
    // 2) and one at (-2, -2) would leave (4, 4).
    spread += d;
  }
  EXPECT_EQ(spread, Vector2(0, 0)) << "one copy off each diagonal";
}

TEST(SpriteTexels, CoverageBecomesAlpha) {
  const std::vector<uint8_t> t = spriteTexels("enemy_dot", 16, 16);
  ASSERT_EQ(t.size(), 16u * 16u * 4u);
  // Texels are four bytes with alpha last, row by row: column 8 of row 8 is texel 136, so its
  // alpha is byte 547.
  EXPECT_EQ(t[(8 * 16 + 8) * 4 + 3], 255);  // the dot's middle
  EXPECT_EQ(t[0 * 4 + 0], 255);             // white everywhere; alpha shapes it
  EXPECT_TRUE(spriteTexels("no such sprite", 16, 16).empty());
}

TEST_F(UiDrawTest, HudTextAndFillBarDrawWhereTheLayoutSays) {
  WindowSettings s;
  s.vsync = false;
  if (!std::getenv("SDL_VIDEODRIVER")) s.videoDriver = "offscreen";
  std::string error;
  if (!rs().openWindow(s, error)) GTEST_SKIP() << "no GL context can be made here: " << error;
  GameObject& eyes = rt.activeScene().createObject("Eyes");
  eyes.setTag("MainCamera");
  Camera& cam = eyes.addComponent<Camera>();
  cam.clearFlags = CameraClear::SolidColor;
  // White is the ground the checks measure against: a pixel nothing was drawn on reads 1.0 in
  // every channel.
  cam.backgroundColor = Color::white();
  Image& fill = bar(100, 100, 0.25f);
  Text& text = label("AMMO 30", 100, 300);
  Image& icon = element("Icon", 800, 100, 128, 128).addComponent<Image>();
  icon.sprite = "enemy_dot";
  icon.color = Color::red();

  const std::string path = ::testing::TempDir() + "hud_shot.png";
  // A starting value that tells a callback that never ran from one that reported an error.
  std::string shot = "not called";
  rs().requestScreenshot(path, [&](const std::string& e) { shot = e; });
  rt.step(0.02f);
  ASSERT_EQ(shot, "");
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels fixes the pixel stride at four bytes whatever the file holds; n only
  // receives the file's own channel count.
  unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(h, 720);
  // Mean colour of a screen rect (bottom-left origin) in the file (top row first).
  auto mean = [&](const Rect& r) {
    // The rect must lie inside the image and cover at least one pixel, since p is not
    // bounds-checked and count is the divisor.
    double sum[3] = {};
    int count = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
      for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
        // Screen y counts up while file rows count down, so y 0 reads row 719 and y 100 reads row
        // 619 of a 720-row image.
        const unsigned char* p = png + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
        for (int k = 0; k < 3; ++k) sum[k] += p[k] / 255.0;
        ++count;
      }
    }
    return Color(float(sum[0] / count), float(sum[1] / count), float(sum[2] / count));
  };
  const Rect barRect = fill.getComponent<RectTransform>()->screenRect();
  // The bar spans x 100 to 500, so its fill ends at 200. The samples stay 5 pixels clear of that
  // edge and of the bar's outline.
  const float quarter = barRect.min.x + barRect.width() * 0.25f;
  const Color filled =
      mean({{barRect.min.x + 5, barRect.min.y + 5}, {quarter - 5, barRect.max.y - 5}});
  const Color empty =
      mean({{quarter + 5, barRect.min.y + 5}, {barRect.max.x - 5, barRect.max.y - 5}});
  EXPECT_NEAR(filled.b, Color::yellow().b, 0.02f);
  EXPECT_NEAR(empty.b, 1.0f, 0.01f);

  const Rect textRect = text.getComponent<RectTransform>()->screenRect();
  // The text starts at the left of its 400-wide box, so the first 150 pixels mix black ink with
  // white ground, and everything from 250 on must still be background.
  const Color inText = mean({textRect.min, {textRect.min.x + 150, textRect.max.y}});
  const Color pastText = mean({{textRect.min.x + 250, textRect.min.y}, textRect.max});
  EXPECT_LT(inText.r, 0.9f) << "black ink in the text's rectangle";
  EXPECT_GT(inText.r, 0.4f) << "ink, not a filled box";
  EXPECT_NEAR(pastText.r, 1.0f, 0.01f);

  const Rect iconRect = icon.getComponent<RectTransform>()->screenRect();
  // Green is the telling channel: red and white both have full red, but only the white ground has
  // green. The sample is 16 pixels square around (864, 164).
  const Color iconMiddle =
      mean({iconRect.center() - Vector2{8, 8}, iconRect.center() + Vector2{8, 8}});
  EXPECT_NEAR(iconMiddle.g, 0.0f, 0.02f) << "the sprite's shape drawn in the image's colour";
  const Color iconCorner = mean({iconRect.min, iconRect.min + Vector2{6, 6}});
  EXPECT_NEAR(iconCorner.g, 1.0f, 0.02f) << "outside the dot: transparent";
  stbi_image_free(png);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace engine
