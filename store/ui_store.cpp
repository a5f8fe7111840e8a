/*
 * Builds the store screen from the JSON catalogue and sells its items. The first call of
 * initGameStore loads the categories, makes their tabs and, through buildPanel, the panels of
 * tiles, then selects a tab. A press on a tab goes through onMainCategory to gotoCategory, which
 * dims the other tabs and switches panels; a press on a tile goes to purchaseProduct, which pays
 * through buy and tells the menu manager. The button listeners hold plain indices, so categories_
 * must keep its order once the screen is built.
 */
#include "store/ui_store.h"

#include "engine/core/data_path.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "profile/game_configuration.h"
#include "store/purchase.h"

namespace kestrel {

using GC = GameConfiguration;

// The strings are the names scene files use, and they differ from the C++ names: a member can be
// renamed here freely, but a changed string no longer matches the scenes that use it.
void UIStore::reflect(engine::TypeBuilder& t) {
  t.field("catalogue", &UIStore::catalogue)
      .field("item_MainCategory", &UIStore::itemMainCategory)
      .field("item_SubCategory", &UIStore::itemSubCategory)
      .field("parent_MainCategory", &UIStore::parentMainCategory)
      .field("parent_SubCategory", &UIStore::parentSubCategory)
      .field("menuManager", &UIStore::menuManager)
      .operation("InitGameStore", &UIStore::initGameStore)
      .operation("GotoCategory", &UIStore::gotoCategory);
}

void UIStore::start() { initGameStore(); }

engine::GameObject* UIStore::make(const std::string& templateFile, engine::GameObject* parent) {
  engine::BuildResult built =
      engine::instantiateTemplate(gameObject().scene(), engine::dataPath(templateFile),
                                  parent ? &parent->transform() : nullptr);
  // A template that cannot be built gives null. The callers keep that null in their lists as a
  // placeholder and go on with the next entry.
  if (!built.ok) {
    engine::logError("store: {}", built.error);
    return nullptr;
  }
  return built.root;
}

void UIStore::initGameStore() {
  if (built_) return;
  // Set before the work starts: both start and the InitGameStore operation lead here, and a second
  // run would add every tab and panel again.
  built_ = true;
  finishPendingPurchase();
  StoreCatalogue loaded = loadStoreCatalogue(engine::dataPath(catalogue));
  for (const std::string& e : loaded.errors) engine::logError("store: {}", e);
  categories_ = std::move(loaded.categories);
  constexpr float kTabStep = 240;
  // Centres the row on its parent: three tabs give -0.5 * 240 * 2 = -240, so they sit at -240, 0
  // and 240. With no categories the loop below does not run and the value goes unused.
  const float first = -0.5f * kTabStep * static_cast<float>(categories_.size() - 1);
  for (int c = 0; c < static_cast<int>(categories_.size()); ++c) {
    engine::GameObject* tabObject = make(itemMainCategory, parentMainCategory.get());
    // Pushed even when null, so that a tab's position in tabs_ stays equal to its category's
    // index.
    tabs_.push_back(tabObject);
    if (!tabObject) continue;
    tabObject->setName(categories_[static_cast<size_t>(c)].category);
    if (auto* rect = tabObject->getComponent<engine::RectTransform>())
      rect->anchoredPosition = {first + kTabStep * static_cast<float>(c), 0};
    if (auto* label = tabObject->getComponentInChildren<engine::Text>())
      label->text = categories_[static_cast<size_t>(c)].category;
    if (auto* button = tabObject->getComponent<engine::Button>())
      button->onClick.addListener([this, c] { onMainCategory(c); });
    buildPanel(c);
  }
  // With no categories this passes 0, which gotoCategory rejects because tabs_ is empty, and
  // selected_ stays -1.
  gotoCategory(categories_.size() > 1 ? 1 : 0);
}

void UIStore::buildPanel(int c) {
  const StoreCategory& category = categories_[static_cast<size_t>(c)];
  // Such a category adds nothing to panels_, so positions there can differ from category indices;
  // panelOf translates between them.
  if (!category.haveSubCategories || category.subCategories.empty()) return;
  engine::GameObject& panel = gameObject().scene().createObject(category.category);
  if (parentSubCategory) panel.transform().setParent(&parentSubCategory->transform(), false);
  panel.addComponent<engine::RectTransform>();
  Panel p{&panel, c, {}};
  constexpr float kTileStep = 280;
  const float first = -0.5f * kTileStep * static_cast<float>(category.subCategories.size() - 1);
  for (int i = 0; i < static_cast<int>(category.subCategories.size()); ++i) {
    const SubCategoryAttributes& item = category.subCategories[static_cast<size_t>(i)];
    engine::GameObject* tileObject = make(itemSubCategory, &panel);
    p.tiles.push_back(tileObject);
    if (!tileObject) continue;
    tileObject->setName(item.itemName);
    if (auto* rect = tileObject->getComponent<engine::RectTransform>())
      rect->anchoredPosition = {first + kTileStep * static_cast<float>(i), 0};
    // A tile template may lack any of these children, or the text on them; that line is then
    // skipped.
    auto setText = [&](const char* path, const std::string& text) {
      if (engine::Transform* t = tileObject->transform().find(path))
        if (auto* label = t->gameObject().getComponent<engine::Text>()) label->text = text;
    };
    setText("Title", item.itemName);
    setText("Description", "+ " + std::to_string(item.itemQuantity) + " " + category.category);
    setText("Price", std::to_string(item.itemPrice) +
                         (item.purchaseType == PurchaseType::Gold ? " gold" : " cash"));
    if (auto* button = tileObject->getComponent<engine::Button>())
      button->onClick.addListener([this, c, i] { purchaseProduct(c, i); });
  }
  panels_.push_back(std::move(p));
}

// Finds the panel by its stored category. If only categories 1 and 2 have items, panels_ holds
// them at 0 and 1, so panelOf(2) gives 1, and panelOf(0) falls back to 0, the panel of category 1.
int UIStore::panelOf(int category) const {
  for (size_t p = 0; p < panels_.size(); ++p)
    if (panels_[p].category == category) return static_cast<int>(p);
  return 0;  // a category without items shows the first panel
}

void UIStore::onMainCategory(int index) {
  if (GameConfiguration* gc = runtime().findObjectOfType<GameConfiguration>())
    gc->playButtonSound();
  gotoCategory(index);
}

void UIStore::gotoCategory(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  selected_ = index;
  for (size_t t = 0; t < tabs_.size(); ++t) {
    if (!tabs_[t]) continue;
    auto* group = tabs_[t]->getComponent<engine::CanvasGroup>();
    if (!group) continue;
    const bool chosen = static_cast<int>(t) == index;
    group->alpha = chosen ? 1.0f : kUnselectedAlpha;
    group->blocksRaycasts = !chosen;  // the selected tab cannot be pressed again
  }
  const int shown = panelOf(index);
  for (size_t p = 0; p < panels_.size(); ++p)
    if (panels_[p].object) panels_[p].object->setActive(static_cast<int>(p) == shown);
}

bool UIStore::purchaseProduct(int category, int item) {
  // Both indices are checked before the click sound and the purchase, so a call with a bad index
  // has no effect at all.
  if (category < 0 || category >= static_cast<int>(categories_.size())) return false;
  const StoreCategory& c = categories_[static_cast<size_t>(category)];
  if (item < 0 || item >= static_cast<int>(c.subCategories.size())) return false;
  if (GameConfiguration* gc = runtime().findObjectOfType<GameConfiguration>())
    gc->playButtonSound();
  const SubCategoryAttributes& it = c.subCategories[static_cast<size_t>(item)];
  const char* currency = it.purchaseType == PurchaseType::Gold ? GC::gameGoldKey : GC::gameCashKey;
  // Not enough: nothing happens and nothing is shown.
  if (!buy({currency, it.itemPrice, it.itemKey, it.itemQuantity, false})) return false;
  if (menuManager) menuManager->sendMessage("UpdateValues");
  return true;
}

engine::GameObject* UIStore::tab(int index) const {
  return index >= 0 && index < static_cast<int>(tabs_.size())
             ? tabs_[static_cast<size_t>(index)].get()
             : nullptr;
}

engine::GameObject* UIStore::shownPanel() const {
  for (const Panel& p : panels_)
    if (p.object && p.object->activeSelf()) return p.object.get();
  return nullptr;
}

engine::GameObject* UIStore::tile(int category, int item) const {
  for (const Panel& p : panels_)
    if (p.category == category && item >= 0 && item < static_cast<int>(p.tiles.size()))
      return p.tiles[static_cast<size_t>(item)].get();
  return nullptr;
}

}  // namespace kestrel
