/*
 * Makes widget objects as children of a given parent, in its scene and on its layer. rect() and
 * fill() create the bare rects, one sized at an anchor point and the other stretched over the
 * parent. label() and button() add graphics to these, and a button's text sits in a fill() child.
 */
#include "menus/ui_build.h"

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"

namespace kestrel::ui_build {

// Each byte becomes a share of 255, red from the top byte and alpha from the lowest: 0xf0b541ff
// has red 240/255 and alpha 1.
engine::Color rgba(unsigned v) {
  auto part = [v](int shift) { return static_cast<float>((v >> shift) & 255u) / 255.0f; };
  return {part(24), part(16), part(8), part(0)};
}

engine::GameObject& rect(engine::GameObject& parent, const std::string& name, const Place& at) {
  engine::GameObject& o = parent.scene().createObject(name, &parent.transform());
  o.setLayer(parent.layer());
  auto& r = o.addComponent<engine::RectTransform>();
  // Both anchors on one point make sizeDelta the rect's own size.
  r.anchorMin = r.anchorMax = at.anchor;
  r.pivot = at.pivot;
  r.anchoredPosition = at.position;
  r.sizeDelta = at.size;
  return o;
}

engine::GameObject& fill(engine::GameObject& parent, const std::string& name) {
  engine::GameObject& o = parent.scene().createObject(name, &parent.transform());
  o.setLayer(parent.layer());
  auto& r = o.addComponent<engine::RectTransform>();
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 1};
  // With the anchors on opposite corners, sizeDelta is the difference from the parent's size, so
  // zero matches it and follows when it changes.
  r.sizeDelta = {0, 0};
  return o;
}

engine::Text& label(engine::GameObject& parent, const std::string& name, const Place& at,
                    const std::string& text, float fontSize, engine::TextAnchor align,
                    unsigned color) {
  auto& t = rect(parent, name, at).addComponent<engine::Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.alignment = align;
  t.color = rgba(color);
  // Light text keeps a dark rim, so it reads over any backdrop.
  if (color == kTextColor || color == kTitleColor) t.shadow = rgba(0x000000b0);
  return t;
}

engine::Button& button(engine::GameObject& parent, const std::string& name, const Place& at,
                       const std::string& text, float fontSize, unsigned fillColor,
                       unsigned labelColor) {
  engine::GameObject& o = rect(parent, name, at);
  auto& image = o.addComponent<engine::Image>();
  image.color = rgba(fillColor);
  image.sprite = "rounded_panel";
  auto& b = o.addComponent<engine::Button>();
  auto& t = fill(o, "Label").addComponent<engine::Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = rgba(labelColor);
  return b;
}

void setButtonText(engine::Button& button, const std::string& text) {
  // Changes the first Text found below the button; without one, nothing happens.
  if (auto* t = button.gameObject().getComponentInChildren<engine::Text>(true)) t->text = text;
}

}  // namespace kestrel::ui_build
