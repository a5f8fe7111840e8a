// The store screen built from a catalogue: tabs, panels, tiles and purchases.
#include "store/ui_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "profile/game_configuration.h"
#include "profile/profile.h"

namespace kestrel {
namespace {

using GC = GameConfiguration;

// Each test gets its own runtime and a freshly reset profile, so balances set by one test never
// reach the next. Types are registered before a test body can add components.
class Store : public ::testing::Test {
 protected:
  Store() {
    Profile::reset();
    registerGameTypes();
  }
  // A test that used the default catalogue wrote no file; remove() then just returns false.
  ~Store() override { std::filesystem::remove(file_); }

  // The screen stays inactive until the catalogue path and both parents are set, so activation
  // finds them filled in; the one step after it lets the screen run a frame before the checks.
  // Calling it again adds another canvas and points store at the newest screen.
  UIStore& build(const std::string& catalogueJson = {}) {
    engine::Scene& s = rt.activeScene();
    engine::GameObject& canvas = s.createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    engine::GameObject& screen = s.createObject("Store");
    screen.transform().setParent(&canvas.transform(), false);
    screen.setActive(false);
    store = &screen.addComponent<UIStore>();
    // An empty string leaves the component's own default path in place. The temporary stream
    // closes at the end of its statement, so the file is complete before the store can read it.
    if (!catalogueJson.empty()) {
      std::ofstream(file_) << catalogueJson;
      store->catalogue = file_.string();
    }
    for (auto* parent : {&store->parentMainCategory, &store->parentSubCategory}) {
      engine::GameObject& p = s.createObject("Parent");
      p.addComponent<engine::RectTransform>();
      p.transform().setParent(&canvas.transform(), false);
      *parent = &p;
    }
    screen.setActive(true);
    rt.step(1.0f / 60);
    return *store;
  }
  // category("A", 2) gives items I0 and I1, each costing 1 and both using "A" as their key; 0
  // items gives an empty list.
  static std::string category(const std::string& name, int items) {
    std::string list;
    for (int i = 0; i < items; ++i)
      list += std::string(i ? ", " : "") + R"({"itemName": "I)" + std::to_string(i) +
              R"(", "itemQuantity": 1, "itemPrice": 1, "itemKey": ")" + name + "\"}";
    return R"({"category": ")" + name + R"(", "haveSubCategories": true, "subCategories": [)" +
           list + "]}";
  }

  engine::Runtime rt;
  UIStore* store = nullptr;
  // The process id keeps test processes running at the same time from sharing a file.
  std::filesystem::path file_ = std::filesystem::temp_directory_path() /
                                ("kestrel_catalogue_" + std::to_string(getpid()) + ".json");
};

TEST_F(Store, OpensOnTheSecondCategoryWhoseTabCannotBePressedAgain) {
  build();
  ASSERT_GE(store->categories().size(), 2u);
  EXPECT_EQ(store->selectedTab(), 1);
  ASSERT_TRUE(store->shownPanel());
  EXPECT_EQ(store->shownPanel()->name(), store->categories()[1].category);
  for (int t = 0; t < static_cast<int>(store->categories().size()); ++t) {
    const auto* group = store->tab(t)->getComponent<engine::CanvasGroup>();
    EXPECT_FLOAT_EQ(group->alpha, t == 1 ? 1.0f : UIStore::kUnselectedAlpha) << t;
    // The open tab stops taking touches, which is what keeps it from being pressed again.
    EXPECT_EQ(group->blocksRaycasts, t != 1) << t;
  }
  store->tab(0)->getComponent<engine::Button>()->click();
  EXPECT_EQ(store->selectedTab(), 0);
  EXPECT_EQ(store->shownPanel()->name(), store->categories()[0].category);
}

TEST_F(Store, ATilePressBuysWhenTheBalanceIsEnoughAndAddsTheQuantity) {
  build();
  // Grenades, Grenade Pack: 3 for 600 cash.
  GC::setIntegerGameKeyValue("Dollars", 600);
  GC::setIntegerGameKeyValue("storeGrenades", 5);
  engine::GameObject* tile = store->tile(1, 0);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->transform().find("Description")->gameObject().getComponent<engine::Text>()->text,
            "+ 3 Grenades");
  tile->getComponent<engine::Button>()->click();
  EXPECT_EQ(GC::getIntegerGameKeyValue("Dollars"), 0) << "exactly the price leaves 0";
  EXPECT_EQ(GC::getIntegerGameKeyValue("storeGrenades"), 8);
  // The first press took 600 from 600 and made 5 grenades 8; with 0 left, the second must change
  // nothing.
  tile->getComponent<engine::Button>()->click();
  EXPECT_EQ(GC::getIntegerGameKeyValue("storeGrenades"), 8) << "short: nothing happens";
}

// With an empty second category the tab still moves to 1 while the panel of A is the one shown, so
// the selected tab and the shown panel can differ.
TEST_F(Store, AnyNumberOfCategoriesIsSafe) {
  struct Case {
    std::string name, categories;
    int selected;
    std::string shown;  // "" for none
  };
  const std::vector<Case> cases = {
      {"none", "", -1, ""},
      {"one", category("A", 2), 0, "A"},
      {"the second has no items", category("A", 1) + ", " + category("B", 0), 1, "A"},
      {"three", category("A", 1) + ", " + category("B", 1) + ", " + category("C", 1), 1, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(R"({"categories": [)" + c.categories + "]}");
    EXPECT_EQ(store->selectedTab(), c.selected);
    engine::GameObject* shown = store->shownPanel();
    EXPECT_EQ(shown ? shown->name() : "", c.shown);
    // The next case builds in the same scene, so this case's screen goes at once. Its canvas and
    // the two parents stay behind.
    rt.destroyImmediately(store->gameObject());
  }
}

}  // namespace
}  // namespace kestrel
