/*
 * Shows the simulated ad over the game and passes a press on the close button back to the
 * simulated SDK. create() makes the object, awake() builds the widgets once, and update() copies
 * the SDK's overlay state into them. The view holds no ad state of its own, so what is on screen
 * follows from the latest snapshot alone.
 */
#include "engine/platform/ads_overlay_view.h"

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/platform/ads_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {
constexpr int kAboveEverything = 10000;

GameObject& element(Scene& scene, const char* name, Transform& parent, Vector2 anchorMin,
                    Vector2 anchorMax, Vector2 position, Vector2 size) {
  GameObject& o = scene.createObject(name, &parent);
  auto& rect = o.addComponent<RectTransform>();
  rect.anchorMin = anchorMin;
  rect.anchorMax = anchorMax;
  rect.anchoredPosition = position;
  rect.sizeDelta = size;
  return o;
}

Text& label(GameObject& o, float size) {
  auto& t = o.addComponent<Text>();
  t.fontSize = size;
  t.color = Color::white();
  // Labels take no pointer hits, so the text on the close button does not get in the way of the
  // button.
  t.raycastTarget = false;
  return t;
}
}  // namespace

AdsOverlayView& AdsOverlayView::create(Runtime& runtime) {
  GameObject& root = runtime.persistentScene().createObject("Ads Overlay");
  // Off while the component is added, and on again only once it is in place.
  root.setActive(false);
  AdsOverlayView& view = root.addComponent<AdsOverlayView>();
  root.setActive(true);
  return view;
}

void AdsOverlayView::awake() {
  Scene& scene = gameObject().scene();
  gameObject().addComponent<Canvas>().sortingOrder = kAboveEverything;
  const Vector2 full0{0, 0}, full1{1, 1}, centre{0.5f, 0.5f};
  GameObject& panel = element(scene, "Panel", transform(), full0, full1, {}, {});
  auto& backdrop = panel.addComponent<Image>();
  backdrop.color = Color(0.05f, 0.06f, 0.08f, 0.96f);  // takes every touch while it shows
  title_ =
      &label(element(scene, "Title", panel.transform(), centre, centre, {0, 60}, {900, 80}), 48);
  countdown_ = &label(
      element(scene, "Countdown", panel.transform(), centre, centre, {0, -20}, {900, 50}), 28);
  GameObject& close =
      element(scene, "Close", panel.transform(), {1, 1}, {1, 1}, {-90, -60}, {140, 70});
  close.addComponent<Image>().color = Color(0.85f, 0.85f, 0.85f, 1);
  close.addComponent<Button>().onClick.addListener(
      [this] { runtime().system<AdsSystem>().simulated().pressClose(); });
  Text& closeLabel = label(element(scene, "Label", close.transform(), full0, full1, {}, {}), 28);
  closeLabel.text = "CLOSE";
  closeLabel.color = Color::black();
  closeButton_ = &close;
  panel_ = &panel;
  // Only the panel is switched off. The view's own object stays active, so update() can bring the
  // panel back.
  panel.setActive(false);
}

void AdsOverlayView::update() {
  const AdsOverlay overlay = runtime().system<AdsSystem>().simulated().overlay();
  const bool showing = overlay.kind != AdsOverlayKind::None;
  if (panel_->activeSelf() != showing) panel_->setActive(showing);
  if (!showing) return;
  title_->text = overlay.kind == AdsOverlayKind::RewardedVideo ? "Rewarded video" : "Advertisement";
  // Rounded up, so 2.1 s left reads as 3, and negative time counts as 0.
  const int seconds = static_cast<int>(std::ceil(std::max(0.0f, overlay.secondsLeft)));
  countdown_->text = overlay.closeActive ? "You can close this now"
                                         : "Closes in " + std::to_string(seconds) + " s";
  closeButton_->setActive(overlay.closeActive);
}

}  // namespace engine
