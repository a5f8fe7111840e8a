/*
 * Checks how tweens advance with the runtime's frames: timing per curve, pausing, delays,
 * replacement, killing and completion callbacks. Tests start tweens through the tween system, step
 * the runtime by fixed amounts and read the target's scale or anchored position after each step. A
 * tween started between steps moves in the next step, while one started inside a frame waits for
 * the frame after. Callbacks capture test locals by reference, so those locals must outlive the
 * tweens that use them.
 */
#include "engine/ui/tween.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

// Starts its grow-in from inside a frame, as HUD code does.
class Grower : public Component {
  KESTREL_COMPONENT(Grower)

 protected:
  // The scale is set to zero before the tween is made, so the grow-in begins from nothing and not
  // from the object's default size.
  void start() override {
    transform().setLocalScale({0, 0, 0});
    runtime().system<TweenSystem>().scaleTo(gameObject(), Vector3::one(), 0.3f, Ease::Linear);
  }
};

class Tweens : public UiFixture {
 protected:
  TweenSystem& tweens() { return rt.system<TweenSystem>(); }
};

// The start button's grow-in: scale 0 to 1 in 0.3 s, stepped in frames of 0.05 s.
TEST_F(Tweens, ScaleTimingPerCurveAtTimeScaleOneAndZero) {
  struct Case {
    const char* what;
    Ease curve;
    float timeScale;
    std::vector<float> perFrame;  // x scale after each frame
  };
  // One frame of 0.05 s is a sixth of the 0.3 s duration, so linear reads 1/6, 2/6 and so on, and
  // the quadratic curve reads their squares, such as 1/36. The overshooting rows call the curve
  // function itself and so check only timing. The literal 1.0876975 at half way is what fixes the
  // curve's shape.
  const Case cases[] = {
      {"linear", Ease::Linear, 1, {1.0f / 6, 2.0f / 6, 0.5f, 4.0f / 6, 5.0f / 6, 1, 1}},
      {"overshooting ease-out",
       Ease::OutBack,
       1,
       {ease(Ease::OutBack, 1.0f / 6), ease(Ease::OutBack, 2.0f / 6), 1.0876975f,
        ease(Ease::OutBack, 4.0f / 6), ease(Ease::OutBack, 5.0f / 6), 1, 1}},
      {"ease-in quad", Ease::InQuad, 1, {1.0f / 36, 4.0f / 36, 0.25f, 16.0f / 36, 25.0f / 36, 1}},
      {"paused", Ease::Linear, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"paused, overshooting", Ease::OutBack, 0, {0, 0, 0, 0}},
      {"half speed", Ease::Linear, 0.5f, {1.0f / 12, 2.0f / 12, 3.0f / 12}},
  };
  for (const Case& c : cases) {
    GameObject& o = scene().createObject(c.what);
    o.transform().setLocalScale({0, 0, 0});
    rt.time().setTimeScale(c.timeScale);
    bool completed = false;
    tweens().scaleTo(o, Vector3::one(), 0.3f, c.curve, [&] { completed = true; });
    for (std::size_t f = 0; f < c.perFrame.size(); ++f) {
      rt.step(0.05f);
      const Vector3 s = o.transform().localScale();
      EXPECT_NEAR(s.x, c.perFrame[f], 1e-4f) << c.what << ", frame " << f;
      EXPECT_EQ(s.x, s.y) << c.what;
      EXPECT_EQ(s.x, s.z) << c.what;
    }
    // Six frames of 0.05 s make up the full duration, and only at normal speed. The half-speed row
    // stops after a quarter of it, and the paused rows never advance.
    EXPECT_EQ(completed, c.timeScale == 1 && c.perFrame.size() >= 6) << c.what;
    if (completed) {
      EXPECT_EQ(o.transform().localScale(), Vector3::one()) << "lands exactly";
    }
    EXPECT_EQ(tweens().isTweening(o), !completed) << c.what;
    // Paused and half-speed tweens are still alive here. They must go before the next case changes
    // the time scale, because their callback refers to a variable that ends with this pass of the
    // loop.
    tweens().killAll(o);
  }
  rt.time().setTimeScale(1);
}

TEST_F(Tweens, ATweenMadeDuringAFrameStartsMovingInTheNext) {
  GameObject& o = scene().createObject("StartButton");
  o.addComponent<Grower>();
  rt.step(0.05f);
  EXPECT_EQ(o.transform().localScale().x, 0) << "the making frame does not count";
  rt.step(0.05f);
  EXPECT_NEAR(o.transform().localScale().x, 1.0f / 6, 1e-5f);
  // With the frame above, these five make six moving frames, 0.3 s in all. The making frame adds
  // nothing to that.
  for (int i = 0; i < 5; ++i) rt.step(0.05f);
  EXPECT_EQ(o.transform().localScale().x, 1) << "0.3 s after the frame it was made in";
}

TEST_F(Tweens, PauseStopsScaledTweensNotRealTimeOnes) {
  GameObject& scaled = scene().createObject("scaled");
  GameObject& real = scene().createObject("real");
  tweens().scaleTo(scaled, {2, 2, 2}, 0.2f);
  TweenDef realTime;
  realTime.unscaledTime = true;
  tweens().scaleTo(real, {2, 2, 2}, 0.2f, realTime);
  rt.step(0.05f);  // both a quarter of the way
  // Each 0.05 s step is a quarter of the duration and adds 0.25. During the two paused steps the
  // unscaled tween goes on from 1.25 to 1.75 while the scaled one stays at 1.25.
  rt.time().setTimeScale(0);
  rt.step(0.05f);
  rt.step(0.05f);
  EXPECT_NEAR(scaled.transform().localScale().x, 1.25f, 1e-5f);
  EXPECT_NEAR(real.transform().localScale().x, 1.75f, 1e-5f);
  rt.time().setTimeScale(1);
  rt.step(0.05f);
  EXPECT_NEAR(scaled.transform().localScale().x, 1.5f, 1e-5f) << "resumes where it stood";
  EXPECT_EQ(real.transform().localScale().x, 2.0f);
}

TEST_F(Tweens, AnchoredMoveWithDelayReadsItsStartWhenItStarts) {
  GameObject& c = canvas();
  RectTransform& panel = *element(c, "Popup", 0, 0, 100, 100).getComponent<RectTransform>();
  panel.anchoredPosition = {-1280, 0};
  int done = 0;
  TweenDef later;
  later.delay = 0.1f;
  later.onComplete = [&] { ++done; };
  tweens().moveAnchoredTo(panel, {0, 0}, 0.1f, later);
  panel.anchoredPosition = {-640, 0};  // moved again before the delay is over
  rt.step(0.05f);
  rt.step(0.05f);  // the delay ends exactly here
  EXPECT_EQ(panel.anchoredPosition, (Vector2{-640, 0}));
  rt.step(0.05f);
  // Half way from -640 to 0 is -320. Had the start been read when the tween was requested, half
  // way from -1280 would be -640.
  EXPECT_NEAR(panel.anchoredPosition.x, -320, 1e-3f);
  rt.step(0.05f);
  EXPECT_EQ(panel.anchoredPosition, (Vector2{0, 0}));
  EXPECT_EQ(done, 1);
  rt.step(0.05f);
  EXPECT_EQ(done, 1) << "a completion runs once";
}

TEST_F(Tweens, KillReplaceAndDestroyedTargets) {
  GameObject& a = scene().createObject("a");
  int calls = 0;
  tweens().scaleTo(a, {3, 3, 3}, 1, Ease::Linear, [&] { ++calls; });
  rt.step(0.25f);
  rt.step(0.25f);
  // The scale goes from 1 to 3 in one second, so after two quarter-second steps it stands at 2.
  // The return value is the number of tweens removed.
  EXPECT_EQ(tweens().killAll(a), 1);
  EXPECT_NEAR(a.transform().localScale().x, 2, 1e-5f) << "a killed tween stays where it was";
  rt.step(1);
  EXPECT_EQ(calls, 0) << "no completion for a killed tween";

  // A new scale tween replaces the running one; a move of the same element would not.
  tweens().scaleTo(a, {0, 0, 0}, 1, Ease::Linear, [&] { calls += 100; });
  // The callbacks add different amounts, so the total shows which of them ran. A final count of 1
  // means the replaced tween's 100 was never added.
  tweens().scaleTo(a, {4, 4, 4}, 0.2f, Ease::Linear, [&] { ++calls; });
  EXPECT_EQ(tweens().count(), 1);
  rt.step(0.2f);
  EXPECT_EQ(a.transform().localScale().x, 4);
  EXPECT_EQ(calls, 1);

  GameObject& b = scene().createObject("b");
  tweens().scaleTo(b, {2, 2, 2}, 1, Ease::Linear, [&] { calls += 1000; });
  destroy(&b);
  rt.step(0.1f);
  // This step goes well past the one-second duration, so a tween that had outlived its target
  // would have completed by now and added 1000.
  rt.step(2);
  EXPECT_EQ(tweens().count(), 0);
  EXPECT_EQ(calls, 1) << "a destroyed target's tween is dropped quietly";

  // A completion that starts the next tween (a pulse that repeats).
  GameObject& pulse = scene().createObject("pulse");
  int beats = 0;
  // The callback passes itself on to the next tween, which needs a named std::function because a
  // lambda cannot refer to itself. It captures that variable by reference, so the variable has to
  // stay alive until the last beat.
  std::function<void()> beat = [&] {
    if (++beats < 3) {
      pulse.transform().setLocalScale({0.6f, 0.6f, 0.6f});
      tweens().scaleTo(pulse, Vector3::one(), 0.2f, Ease::OutBack, beat);
    }
  };
  tweens().scaleTo(pulse, Vector3::one(), 0.2f, Ease::Linear, beat);
  // Three tweens of 0.2 s need 0.6 s. Ten steps of 0.1 s leave room to show that no fourth beat
  // follows.
  for (int i = 0; i < 10; ++i) rt.step(0.1f);
  EXPECT_EQ(beats, 3);
  EXPECT_EQ(pulse.transform().localScale(), Vector3::one());
}

TEST_F(Tweens, ZeroDurationLandsInTheNextFrameEvenWhenPaused) {
  GameObject& a = scene().createObject("a");
  rt.time().setTimeScale(0);
  bool done = false;
  // A duration of zero must neither divide by zero nor wait for scaled time, which is stopped
  // here. The tween jumps to its end value and completes in the next step.
  tweens().scaleTo(a, {5, 5, 5}, 0, Ease::Linear, [&] { done = true; });
  EXPECT_EQ(a.transform().localScale(), Vector3::one()) << "nothing moves in the making frame";
  rt.step(testing::kFrame);
  EXPECT_TRUE(done);
  EXPECT_EQ(a.transform().localScale(), (Vector3{5, 5, 5}));
  rt.time().setTimeScale(1);
}

}  // namespace
}  // namespace engine
