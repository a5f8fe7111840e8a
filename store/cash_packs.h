#pragma once
// The cash panel: three packs filled by watched rewarded videos. A pack's
// counter counts videos toward it; the video that finds the counter at (or
// past) the threshold pays the pack's cash and starts the counter again.
// Each video is paid to the pack it was asked for.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "store/store_catalogue.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace kestrel {

class CashPacks : public engine::Component {
  KESTREL_COMPONENT_NAMED(CashPacks, "storeScript")

 public:
  static constexpr float kNoVideoSeconds = 2.0f;

  std::string catalogue = "store/catalogue.json";
  int packNum = 0;  // the pack the confirmation is open for
  engine::Ref<engine::Text> pack1Text, pack2Text, pack3Text;
  engine::Ref<engine::GameObject> textNoVideo;
  engine::Ref<engine::GameObject> confirmPopup;  // "Watch AD"
  engine::Ref<engine::Button> btnYes, btnNo;
  engine::Ref<engine::GameObject> menuManager;  // takes "UpdateValues"
  engine::Ref<engine::GameObject> cashPopup, cashStore;
  // What leads the player to the packs; gone in a build without ads.
  engine::Ref<engine::GameObject> videoPacksEntry;

  void cashPackBtn(int num);
  void showRewarded();
  void getReward(int val);
  void removeText();
  void dismissPopup();
  void openCashStore();
  void closeCashStore();
  void closeCashPopup();

  const std::vector<CashPack>& packs() const { return packs_; }
  static void reflect(engine::TypeBuilder& t);

 protected:
  void awake() override;

 private:
  engine::Text* label(int pack) const;
  void showCount(int pack, int count);

  std::vector<CashPack> packs_;
};

}  // namespace kestrel
