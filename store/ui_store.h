#pragma once
// The store screen: a tab per category of the catalogue and, for each
// category with items, a panel of item tiles; pressing a tile buys the item
// when the balance is enough. Opens on the second tab (the first when there
// is only one); any number of categories, none included, is safe.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "store/store_catalogue.h"

namespace kestrel {

class UIStore : public engine::Component {
  KESTREL_COMPONENT(UIStore)

 public:
  static constexpr float kUnselectedAlpha = 0.35f;

  std::string catalogue = "store/catalogue.json";
  std::string itemMainCategory = "templates/store/category_tab.json";
  std::string itemSubCategory = "templates/store/item_tile.json";
  engine::Ref<engine::GameObject> parentMainCategory, parentSubCategory;
  engine::Ref<engine::GameObject> menuManager;  // takes "UpdateValues" after a purchase

  void initGameStore();
  void gotoCategory(int index);
  void onMainCategory(int index);
  // Buys item `item` of category `category` (indices into the catalogue).
  bool purchaseProduct(int category, int item);

  const std::vector<StoreCategory>& categories() const { return categories_; }
  int selectedTab() const { return selected_; }
  engine::GameObject* tab(int index) const;
  // The panel shown, or null when no category has items.
  engine::GameObject* shownPanel() const;
  engine::GameObject* tile(int category, int item) const;

  static void reflect(engine::TypeBuilder& t);

 protected:
  void start() override;

 private:
  struct Panel {
    engine::Ref<engine::GameObject> object;
    int category;
    std::vector<engine::Ref<engine::GameObject>> tiles;
  };
  engine::GameObject* make(const std::string& templateFile, engine::GameObject* parent);
  void buildPanel(int category);
  int panelOf(int category) const;

  std::vector<StoreCategory> categories_;
  std::vector<engine::Ref<engine::GameObject>> tabs_;
  std::vector<Panel> panels_;
  int selected_ = -1;
  bool built_ = false;
};

}  // namespace kestrel
