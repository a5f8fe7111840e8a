// The use button orders a friendly framework character that follows on use:
// a press under the reticle makes it follow, the next makes it stay.
#include <gtest/gtest.h>

#include "player/body/input_control.h"
#include "tests/enemies/framework_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

class FollowerOrders : public FrameworkScene {
 protected:
  FollowerOrders() {
    input = &player->gameObject().addComponent<InputControl>();
    player->input = input;
    eye = &scene().createObject("Eye");
    eye->setTag("MainCamera");
    player->cameraObj = eye;
  }
  // The player 1.5 m in front of the character at the origin, looking at its chest.
  void standBefore() {
    movePlayer({0, 1, -1.5f});
    eye->transform().setPosition({0, 1.4f, -1.5f});
  }
  void pressUse() {
    input->useHold = input->usePress = true;
    frames(1);
    input->useHold = false;
    frames(1);
  }

  InputControl* input = nullptr;
  engine::GameObject* eye = nullptr;
};

TEST_F(FollowerOrders, AUsePressOnAFollowerTogglesFollowAndStay) {
  FrameworkAi& ally = character({0, 0, 0}, 0, [](FrameworkAi& a) {
    a.factionNum = 1;
    a.followOnUse = true;
  });
  standBefore();
  runFor(1);
  pressUse();
  EXPECT_TRUE(ally.followPlayer);
  EXPECT_FALSE(input->usePress) << "the press is spent on the order";
  EXPECT_GT(player->commandedTime, 0.5f);
  runFor(0.7f);
  standBefore();
  pressUse();
  EXPECT_FALSE(ally.followPlayer) << "the second order: stay";
}

TEST_F(FollowerOrders, AFoeOrAFriendOutOfReachTakesNoOrder) {
  struct Case {
    const char* name;
    int faction;
    float playerZ;  // the character stands at z = 0
  };
  for (const Case& c : {Case{"a foe", 2, -1.5f}, Case{"a friend 6 m away", 1, -6}}) {
    SCOPED_TRACE(c.name);
    FrameworkAi& npc = character({0, 0, 0}, 0, [&](FrameworkAi& a) {
      a.factionNum = c.faction;
      a.followOnUse = true;
    });
    movePlayer({0, 1, c.playerZ});
    eye->transform().setPosition({0, 1.4f, c.playerZ});
    runFor(1);
    pressUse();
    EXPECT_FALSE(npc.followPlayer);
    EXPECT_LT(player->commandedTime, 0);
    engine::destroy(&npc.gameObject());
    frames(1);
  }
}

}  // namespace
}  // namespace kestrel::test
