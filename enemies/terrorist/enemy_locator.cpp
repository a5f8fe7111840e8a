/*
 * Builds a health bar from a template under the main canvas, keeps it over its character on screen
 * and fades it out after a hit. onEnable() makes the bar, with start() as a second try, and it
 * stays transparent until updateBarValue() reports a change. lateUpdate() then places it through
 * the camera and runs the fade, while isUpdate tells it that there is a fade to run.
 */
#include "enemies/terrorist/enemy_locator.h"

#include <algorithm>

#include "engine/core/data_path.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace kestrel {

void EnemyLocator::reflect(engine::TypeBuilder& t) {
  t.field("healthPanel", &EnemyLocator::healthPanel)
      .field("healthPanelOffset", &EnemyLocator::healthPanelOffset)
      .field("Bar", &EnemyLocator::Bar)
      .field("timeToStay", &EnemyLocator::timeToStay)
      .operation("DestroyHealthBar", &EnemyLocator::DestroyHealthBar)
      .operation("updateBarValue", &EnemyLocator::updateBarValue);
}

void EnemyLocator::onEnable() {
  // A missing canvas leaves made_ false, so start() can try again; a broken template counts as
  // made and is not retried.
  if (!made_) made_ = makeBar();
  if (HP) HP->setActive(true);
}

void EnemyLocator::start() {
  // A character woken while its scene was still being built finds the canvas now.
  if (!made_) made_ = true, makeBar();
  if (!View) View = engine::Camera::main(runtime());
}

void EnemyLocator::onDisable() {
  // An inactive character shows no bar.
  if (HP) HP->setActive(false);
}

void EnemyLocator::onDestroy() { DestroyHealthBar(); }

bool EnemyLocator::makeBar() {
  canvas = gameObject().scene().findWithTag("MainCanvas");
  // The character's own scene is searched first, then everything loaded.
  if (!canvas) canvas = runtime().findWithTag("MainCanvas");
  View = engine::Camera::main(runtime());
  if (!canvas || healthPanel.empty()) return false;
  auto built = engine::instantiateTemplate(canvas->scene(), engine::dataPath(healthPanel),
                                           &canvas->transform());
  if (!built.ok || !built.root) {
    engine::logError("EnemyLocator '{}': health bar '{}' not made: {}", name(), healthPanel,
                     built.error);
    return true;  // once is enough
  }
  HP = built.root;
  HP->setName("EnemyHealthBar");
  if (!Bar)
    if (engine::Transform* bar = HP->transform().find("Bar"))
      Bar = bar->gameObject().getComponent<engine::Image>();
  if (engine::Image* image = Bar.get()) image->setFillAmount(1);
  CG = HP->getComponent<engine::CanvasGroup>();
  if (!CG) CG = &HP->addComponent<engine::CanvasGroup>();
  // The bar starts transparent rather than inactive, because lateUpdate() uses the active state
  // for the camera test.
  CG->alpha = 0;
  return true;
}

// A first call with 1 stays hidden, while a first call with 0.6 shows the bar. After that first
// call, even a value of 1 shows it.
void EnemyLocator::updateBarValue(float value) {
  engine::Image* image = Bar.get();
  if (!image) return;
  image->setFillAmount(std::clamp(value, 0.0f, 1.0f));
  isUpdate = true;
  // The set-up call at full health shows nothing; a hit shows, even before it.
  const bool announcement = isStar && value >= 1;
  isStar = false;
  if (!announcement && CG) CG->alpha = 1;
}

float EnemyLocator::opacity() const { return CG ? CG->alpha : 0.0f; }

bool EnemyLocator::barVisible() const { return HP && HP->activeInHierarchy() && opacity() > 0; }

void EnemyLocator::lateUpdate() {
  engine::GameObject* bar = HP.get();
  engine::Camera* view = View.get();
  if (!bar) return;
  if (view) {
    const engine::Vector3 at = transform().position() + engine::Vector3{0, healthPanelOffset, 0};
    const engine::Vector3 screen = view->worldToScreenPoint(at);
    // A point behind the camera projects mirrored in front of it.
    const bool inFront = screen.z > 0;
    if (bar->activeSelf() != inFront) bar->setActive(inFront);
    if (inFront)
      if (auto* rect = bar->getComponent<engine::RectTransform>())
        rect->setScreenPosition({screen.x, screen.y});
  }
  // Opacity drops by the frame time, so a full bar fades in about a second; timer ends the work at
  // timeToStay.
  if (!isUpdate || !CG) return;
  const float dt = time().deltaTime();
  timer += dt;
  if (timer >= timeToStay) {
    timer = 0;
    CG->alpha = 0;
    isUpdate = false;
  }
  if (CG->alpha > 0) CG->alpha = std::max(0.0f, CG->alpha - dt);
}

// Clearing the references makes a second call harmless, such as onDestroy() after an explicit one.
// made_ stays set, so enabling the character again builds no new bar.
void EnemyLocator::DestroyHealthBar() {
  if (HP) engine::destroy(HP.get());
  HP = nullptr;
  Bar = nullptr;
  CG = nullptr;
}

void EnemyLocator::changeMainCamera(engine::Camera* cam) {
  engine::logInfo("camera is assigned");
  View = cam;
}

}  // namespace kestrel
