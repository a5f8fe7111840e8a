/*
 * Runs the cash panel from the pack button to the payout. cashPackBtn() remembers the pack and
 * opens the confirmation, showRewarded() asks AdsManager for a video, and the callback passes the
 * pack to getReward(), which raises the pack's stored counter or trades it for cash through buy().
 * Pack numbers start at 1 and index packs_, which awake() fills from the catalogue. Scene
 * references are checked before use, so they may be left unset.
 */
#include "store/cash_packs.h"

#include "ads/ads_manager.h"
#include "engine/core/data_path.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "profile/game_configuration.h"
#include "store/purchase.h"

namespace kestrel {

using GC = GameConfiguration;

// The quoted names are the ones registered with the engine and partly differ from the members,
// such as btn_Yes for btnYes; renaming a member does not change them.
void CashPacks::reflect(engine::TypeBuilder& t) {
  t.field("catalogue", &CashPacks::catalogue)
      .field("pack1Text", &CashPacks::pack1Text)
      .field("pack2Text", &CashPacks::pack2Text)
      .field("pack3Text", &CashPacks::pack3Text)
      .field("TextNoVideo", &CashPacks::textNoVideo)
      .field("confirmPopup", &CashPacks::confirmPopup)
      .field("btn_Yes", &CashPacks::btnYes)
      .field("btn_No", &CashPacks::btnNo)
      .field("menuManager", &CashPacks::menuManager)
      .field("Cashpopup", &CashPacks::cashPopup)
      .field("cashstore", &CashPacks::cashStore)
      .field("videoPacksEntry", &CashPacks::videoPacksEntry)
      .operation("cashPackBtn", &CashPacks::cashPackBtn)
      .operation("ShowRewarded", &CashPacks::showRewarded)
      .operation("getReward", &CashPacks::getReward)
      .operation("removeText", &CashPacks::removeText)
      .operation("DismissPopup", &CashPacks::dismissPopup)
      .operation("OpenCashStore", &CashPacks::openCashStore)
      .operation("CloseCashStore", &CashPacks::closeCashStore)
      .operation("CloseCashPopup", &CashPacks::closeCashPopup);
}

void CashPacks::awake() {
  StoreCatalogue loaded = loadStoreCatalogue(engine::dataPath(catalogue));
  for (const std::string& e : loaded.errors) engine::logError("store: {}", e);
  packs_ = std::move(loaded.cashPacks);
  // Numbers follow the packs that loaded, not their place in the file. A fourth pack would load
  // too but has no label, so showCount() passes over it.
  for (int p = 1; p <= static_cast<int>(packs_.size()); ++p)
    showCount(p, GC::getIntegerGameKeyValue(packs_[static_cast<size_t>(p - 1)].counterKey));
  if (btnYes) btnYes->onClick.addListener([this] { showRewarded(); });
  if (btnNo) btnNo->onClick.addListener([this] { dismissPopup(); });
  if (textNoVideo) textNoVideo->setActive(false);
  if (confirmPopup) confirmPopup->setActive(false);
  if (videoPacksEntry && !AdsManager::builtIn()) videoPacksEntry->setActive(false);
}

engine::Text* CashPacks::label(int pack) const {
  switch (pack) {
    case 1:
      return pack1Text.get();
    case 2:
      return pack2Text.get();
    case 3:
      return pack3Text.get();
    default:
      return nullptr;
  }
}

void CashPacks::showCount(int pack, int count) {
  if (engine::Text* t = label(pack)) t->text = std::to_string(count);
}

// Yes leaves the confirmation open, so the player can watch again at once.
void CashPacks::cashPackBtn(int num) {
  packNum = num;
  if (confirmPopup) confirmPopup->setActive(true);
}

void CashPacks::dismissPopup() {
  if (confirmPopup) confirmPopup->setActive(false);
}

void CashPacks::openCashStore() {
  if (cashStore) cashStore->setActive(true);
}

void CashPacks::closeCashStore() {
  dismissPopup();
  removeText();
  if (cashStore) cashStore->setActive(false);
}

void CashPacks::closeCashPopup() {
  if (cashPopup) cashPopup->setActive(false);
}

void CashPacks::showRewarded() {
  // The callback keeps its own pack number because packNum may change before the video ends, and
  // checks self because the panel may be gone by then.
  engine::Ref<CashPacks> self = this;
  const int pack = packNum;
  const bool asked =
      AdsManager::requestRewardedVideo(runtime(), [self, pack](const engine::AdsPlacement&) {
        if (self) self->getReward(pack);
      });
  if (asked) return;
  // No manager (a build without ads) or no video: say so for a moment.
  if (textNoVideo) textNoVideo->setActive(true);
  // Restarts the wait: after failed requests at 0 s and 1.5 s the message goes at 3.5 s, not at 2
  // s.
  cancelCalls("removeText");
  callLater("removeText", kNoVideoSeconds);
}

void CashPacks::removeText() {
  if (textNoVideo) textNoVideo->setActive(false);
}

void CashPacks::getReward(int val) {
  // Pack 0, the value of packNum before a choice, ends here too.
  if (val < 1 || val > static_cast<int>(packs_.size())) return;
  const CashPack& pack = packs_[static_cast<size_t>(val - 1)];
  const int32_t counter = GC::getIntegerGameKeyValue(pack.counterKey);
  // Past the threshold too: a counter raised by an older build still pays.
  if (counter < pack.threshold) {
    // With a threshold of 3, three videos raise the counter from 0 to 3; the fourth passes this
    // branch by and is paid.
    GC::setIntegerGameKeyValue(pack.counterKey, counter + 1);
    showCount(val, counter + 1);
    return;
  }
  // The counter is spent whole for the cash, as one purchase: a kill between
  // the writes neither loses the cash nor pays it twice.
  buy({pack.counterKey, counter, GC::gameCashKey, pack.cash, false});
  // The price was the counter itself, so a counter of 5 ends at 0 even when the threshold is 3.
  showCount(val, 0);
  if (cashPopup) cashPopup->setActive(true);
  if (cashStore) cashStore->setActive(false);
  if (menuManager) menuManager->sendMessage("UpdateValues");
}

}  // namespace kestrel
