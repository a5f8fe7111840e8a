#pragma once
// A runtime with a 1280x720 screen, helpers to build UI by hand and to drive it with an
// input script.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace engine::testing {

inline constexpr float kFrame = 1.0f / 60.0f;

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    registerUiTypes();
    rt.system<UISystem>();  // and the input system before it
  }

  Runtime rt;
  UISystem& ui() { return rt.system<UISystem>(); }
  InputSystem& input() { return rt.system<InputSystem>(); }
  Scene& scene() { return rt.activeScene(); }

  // A canvas at the reference size: its units are the screen's pixels.
  GameObject& canvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    GameObject& o = scene().createObject(name);
    o.addComponent<Canvas>().sortingOrder = sortingOrder;
    return o;
  }
  // An element whose rect is x, y (bottom-left) and w, h in its parent's units, measured
  // from the parent's bottom-left corner.
  GameObject& element(GameObject& parent, const std::string& name, float x, float y, float w,
                      float h) {
    GameObject& o = scene().createObject(name, &parent.transform());
    RectTransform& r = o.addComponent<RectTransform>();
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0, 0};
    r.anchoredPosition = {x, y};
    r.sizeDelta = {w, h};
    return o;
  }
  GameObject& image(GameObject& parent, const std::string& name, float x, float y, float w,
                    float h) {
    GameObject& o = element(parent, name, x, y, w, h);
    o.addComponent<Image>();
    return o;
  }

  void play(std::string_view script) {
    InputScriptParse p = parseInputScript(script, "test.input");
    ASSERT_TRUE(p.script) << p.error;
    input().setSource(std::make_unique<ScriptedInputSource>(std::move(*p.script)));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }
};

}  // namespace engine::testing
