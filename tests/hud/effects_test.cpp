// The screen effects on the clock.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "hud/effects/cam_blur_controller.h"
#include "hud/effects/fade_in_out.h"
#include "hud/effects/fades.h"
#include "hud/effects/flash_effect_controller.h"
#include "hud/effects/hud_text_effect_controller.h"
#include "hud/effects/small_effects.h"
#include "hud/effects/ui_element_animation_controller.h"
#include "tests/hud/hud_fixture.h"

namespace kestrel::hud_test {
namespace {

// Switches screen effects on, steps the clock and compares alpha, position and active state with
// what is due at chosen moments. Most tests build an object switched off, add the graphic and the
// effect, and only then activate it, so the effect starts with its settings in place. Several cut
// an effect short or start it again, since state left over from an earlier run is what would spoil
// the next. The last test checks a texture against the window size instead.
class Effects : public HudFixture {
 protected:
  engine::GameObject& make(const char* name, engine::GameObject* parent = nullptr) {
    engine::GameObject& o =
        rt.activeScene().createObject(name, parent ? &parent->transform() : nullptr);
    o.addComponent<engine::RectTransform>();
    return o;
  }
};

TEST_F(Effects, WhiteoutHoldsThenClearsAndSwitchesItsRootOffEvenWhenFrozen) {
  // The second pass freezes game time, so the effect can finish only if it runs on unscaled time.
  for (float scale : {1.0f, 0.0f}) {
    SCOPED_TRACE(scale);
    engine::GameObject& root = make("Flash");
    root.setActive(false);
    engine::GameObject& white = make("White", &root);
    auto& image = white.addComponent<engine::Image>();
    // Starts clear, so the full white seen below has to come from the controller.
    image.color = {1, 1, 1, 0};
    white.addComponent<FlashEffectController>();
    rt.time().setTimeScale(scale);
    root.setActive(true);
    run(0.1f);
    EXPECT_FLOAT_EQ(image.color.a, 1) << "full white at once";
    EXPECT_FALSE(image.raycastTarget) << "never takes a touch";
    run(0.6f);
    EXPECT_FLOAT_EQ(image.color.a, 1) << "still white at 0.7 s";
    // 0.1 + 0.6 + 0.55 = 1.25 s since the root was switched on.
    run(0.55f);
    EXPECT_FLOAT_EQ(image.color.a, 0) << "clear at 1.25 s";
    EXPECT_FALSE(root.activeSelf());
    root.setActive(true);
    run(0.05f);
    EXPECT_FLOAT_EQ(image.color.a, 1) << "replays";
    run(1.5f);
    EXPECT_FALSE(root.activeSelf());
  }
  // Puts the clock back to normal after the frozen pass.
  rt.time().setTimeScale(1);
}

TEST_F(Effects, HeadShotTextRisesFadesAndSwitchesOff) {
  engine::GameObject& o = make("HeadShot");
  o.setActive(false);
  auto& text = o.addComponent<engine::Text>();
  // The low alpha shows that activation raises it to 1, while red must keep its value.
  text.color = {1, 0.8f, 0.2f, 0.3f};
  o.addComponent<HUDTextEffectController>();
  o.setActive(true);
  auto* rect = o.getComponent<engine::RectTransform>();
  // No frame has run yet, so the start height and full alpha must be set during activation itself.
  EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 50);
  EXPECT_FLOAT_EQ(text.color.a, 1);
  EXPECT_FLOAT_EQ(text.color.r, 1);
  run(0.7f);
  EXPECT_GT(text.color.a, 0);
  run(0.1f);
  EXPECT_FLOAT_EQ(text.color.a, 0) << "clear after about 0.77 s";
  EXPECT_TRUE(o.activeSelf());
  // The text is already clear at 0.8 s but still rising; the object goes off by height, not by
  // alpha.
  run(1.0f);
  EXPECT_FALSE(o.activeSelf()) << "off once past 140";
  EXPECT_GE(rect->anchoredPosition.y, 140);
}

TEST_F(Effects, FaderLandsOnItsTargetAndSetsTouchesOnlyAtTheEnds) {
  struct Case {
    float from, to, time;
    bool blocksAfter;
  };
  // Touches start caught; the 0.5 fade keeps that, the 0 fade lets them through.
  for (const Case c : {Case{1, 0, 0.3f, false}, Case{1, 0.5f, 0.3f, true}, Case{0, 1, 0, true},
                       Case{0.4f, 0.4f, 0.3f, true}, Case{0.2f, 7, 0.3f, true}}) {
    SCOPED_TRACE(c.to);
    engine::GameObject& o = make("Group");
    auto& group = o.addComponent<engine::CanvasGroup>();
    group.alpha = c.from;
    auto& fader = o.addComponent<FadeInOut>();
    // Gives the fader a frame before the request reaches it.
    run(kFrame);
    fader.setAlpha(c.to, c.time);
    // A zero time or a target equal to the current alpha must be finished within one frame; the
    // 0.3 s fades get 2 s.
    run(c.time == 0 || c.from == c.to ? kFrame : 2);
    EXPECT_FALSE(fader.isFading);
    // A target beyond the range lands on its limit: 7 ends at 1.
    EXPECT_FLOAT_EQ(group.alpha, std::min(c.to, 1.0f));
    EXPECT_EQ(group.blocksRaycasts, c.blocksAfter);
  }
}

TEST_F(Effects, AFadeCutShortKeepsTheDesignedAlpha) {
  engine::GameObject& o = make("Label");
  o.setActive(false);
  auto& image = o.addComponent<engine::Image>();
  image.color.a = 0.8f;
  auto& fade = o.addComponent<FadeInController>();
  for (int i = 0; i < 3; ++i) {
    // Three rounds, cut off at 0.3 s, so an effect that took its target from the current alpha
    // would drift further from 0.8 with each one.
    o.setActive(true);
    run(0.3f);
    o.setActive(false);
  }
  o.setActive(true);
  EXPECT_FLOAT_EQ(fade.targetAlpha, 0.8f) << "not the alpha a cut fade left";
  run(1.2f);
  EXPECT_FLOAT_EQ(image.color.a, 0.8f);
}

TEST_F(Effects, BlackOverlaysFadeAtTheirRates) {
  engine::GameObject& in = make("In");
  in.setActive(false);
  auto& inImage = in.addComponent<engine::Image>();
  in.addComponent<BlackFadeInController>();
  engine::GameObject& out = make("Out");
  out.setActive(false);
  auto& outImage = out.addComponent<engine::Image>();
  out.addComponent<FadeOutController>();
  in.setActive(true);
  out.setActive(true);
  run(1.0f);
  // After 1 s the rates are 0.75 a second in and 0.5 a second out.
  EXPECT_NEAR(inImage.color.a, 0.75f, 0.02f);
  EXPECT_NEAR(outImage.color.a, 0.5f, 0.02f);
  run(1.1f);
  // At 2.1 s those rates would give about 1.58 and -0.05, so these checks also show that both stop
  // at their limits.
  EXPECT_FLOAT_EQ(inImage.color.a, 1);
  EXPECT_FLOAT_EQ(outImage.color.a, 0);
  EXPECT_FLOAT_EQ(inImage.color.r, 0);
}

TEST_F(Effects, ASlideCutShortLeavesNoPendingStartOrTween) {
  engine::GameObject& o = make("Popup");
  o.setActive(false);
  auto& slide = o.addComponent<UIElementAnimationController>();
  slide.startPos = {0, -400, 0};
  slide.moveToPos = {0, 0, 0};
  slide.startWait = 0.2f;
  slide.speed = 0.3f;
  auto* rect = o.getComponent<engine::RectTransform>();
  o.setActive(true);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.y, -400);
  run(0.3f);  // mid-slide
  o.setActive(false);
  EXPECT_FALSE(slide.isCallPending("animateElement"));
  EXPECT_FALSE(rt.system<engine::TweenSystem>().isTweening(o));
  // A position that is neither the start nor the end of the slide, so a leftover call or tween
  // would show.
  rect->anchoredPosition = {0, -50};
  run(0.5f);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.y, -50) << "nothing moves it while off";
  o.setActive(true);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.y, -400);
  run(0.6f);
  EXPECT_NEAR(rect->anchoredPosition.y, 0, 0.01f);
}

TEST_F(Effects, LevelButtonPulseTakesAboutHalfASecondEachWay) {
  engine::GameObject& o = make("LevelButton");
  auto& image = o.addComponent<engine::Image>();
  o.addComponent<LevelBtnAnimationController>();
  run(0.45f);
  EXPECT_GT(image.color.a, 0.3f);
  run(0.05f);
  // Falling from 1 to 0.3 in 0.47 s is about 1.5 a second; 0.03 s after the turn the alpha is near
  // 0.35.
  EXPECT_LT(image.color.a, 0.36f) << "at 0.3 after 0.47 s, on its way back";
  run(0.45f);
  // 0.95 s in all, when a return at the same rate has just reached the top.
  EXPECT_GT(image.color.a, 0.95f);
}

TEST_F(Effects, TheFrozenBackdropFollowsTheWindowSize) {
  auto& render = rt.system<engine::RenderSystem>();
  render.setHeadlessScreenSize({1280, 720});
  engine::GameObject& camera = rt.activeScene().createObject("Camera");
  engine::GameObject& quad = rt.activeScene().createObject("Backdrop");
  quad.setActive(false);
  camera.setActive(false);
  auto& blur = camera.addComponent<CamBlurController>();
  // Set while the camera is off, so the backdrop is known when activation starts the controller.
  blur.quadObj = &quad;
  camera.setActive(true);
  const engine::TextureHandle first = blur.outputTexture();
  ASSERT_TRUE(first);
  EXPECT_FLOAT_EQ(render.textureSize(first).x, 1280);

  // The size changes after the first texture was made, so blurScreen must not reuse it.
  render.setHeadlessScreenSize({960, 720});
  blur.blurScreen();
  // The capture needs a frame to complete; updateTexture is expected to be off again after it.
  run(kFrame);
  EXPECT_TRUE(quad.activeSelf());
  EXPECT_FALSE(blur.updateTexture);
  EXPECT_FLOAT_EQ(render.textureSize(blur.outputTexture()).x, 960) << "a texture for the new size";
  EXPECT_FLOAT_EQ(render.textureSize(blur.outputTexture()).y, 720);
  blur.disableBlur();
  EXPECT_FALSE(quad.activeSelf());
}

}  // namespace
}  // namespace kestrel::hud_test
