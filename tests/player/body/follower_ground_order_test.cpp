// What the use ray shows and sends beyond the character it rests on: the
// pick-up reticle over a character that takes orders, and the following
// characters sent to the ground point the player presses use on.
#include <gtest/gtest.h>

#include "player/body/input_control.h"
#include "tests/enemies/framework_scene.h"

namespace kestrel::test {
namespace {

using engine::Vector3;

class UseRayOrders : public FrameworkScene {
 protected:
  UseRayOrders() {
    input = &player->gameObject().addComponent<InputControl>();
    player->input = input;
    eye = &scene().createObject("Eye");
    eye->setTag("MainCamera");
    player->cameraObj = eye;
  }
  // The player at the origin, the eye at 1.4 m pitched down `pitch` degrees along +z.
  void look(float pitch) {
    movePlayer({0, 1, 0});
    eye->transform().setPositionAndRotation({0, 1.4f, 0}, engine::Quaternion::euler(pitch, 0, 0));
  }
  void pressUse() {
    input->useHold = input->usePress = true;
    frames(1);
    input->useHold = false;
    frames(1);
  }
  FrameworkAi& ally(Vector3 at, bool followOnUse = true) {
    return character(at, 180, [&](FrameworkAi& a) {
      a.factionNum = 1;
      a.followOnUse = followOnUse;
    });
  }

  InputControl* input = nullptr;
  engine::GameObject* eye = nullptr;
};

TEST_F(UseRayOrders, ThePickUpReticleShowsOnlyOverACharacterThatTakesOrders) {
  struct Case {
    const char* name;
    int faction;
    bool followOnUse;
    bool pickUpSprite;
  };
  for (const Case& c :
       {Case{"a follower", 1, true, true}, Case{"a friend on its post", 1, false, false},
        Case{"a foe", 2, true, false}}) {
    SCOPED_TRACE(c.name);
    FrameworkAi& npc = character({0, 0, 1.5f}, 180, [&](FrameworkAi& a) {
      a.factionNum = c.faction;
      a.followOnUse = c.followOnUse;
    });
    look(0);
    frames(3);
    EXPECT_EQ(player->crosshairTextureState, !c.pickUpSprite);
    engine::destroy(&npc.gameObject());
    frames(2);
    EXPECT_TRUE(player->crosshairTextureState) << "the aiming sprite returns";
  }
}

TEST_F(UseRayOrders, AUsePressOnTheGroundSendsTheFollowersThere) {
  FrameworkAi& follower = ally({4, 0, 0});
  FrameworkAi& stayer = ally({-4, 0, 0});
  runFor(1);
  follower.followPlayer = true;
  look(10);  // the ground 8 m ahead, beyond the use reach
  pressUse();
  EXPECT_FALSE(follower.followPlayer);
  EXPECT_TRUE(follower.orderedMove);
  EXPECT_NEAR(follower.startPosition.z, 1.4f / std::tan(10 * 3.14159265f / 180), 0.2f);
  EXPECT_NEAR(follower.startPosition.x, 0, 0.05f);
  EXPECT_FALSE(stayer.orderedMove) << "a character neither following nor ordered stays";
}

TEST_F(UseRayOrders, AGroundPressJustAfterAnOrderOrIntoTheSkySendsNobody) {
  FrameworkAi& follower = ally({4, 0, 0});
  runFor(1);
  follower.followPlayer = true;
  player->commandedTime = rt.time().time();
  look(10);
  pressUse();
  EXPECT_TRUE(follower.followPlayer) << "within half a second of an order";
  runFor(0.6f);
  look(-20);
  pressUse();
  EXPECT_TRUE(follower.followPlayer) << "the sky is no place to send anyone";
}

}  // namespace
}  // namespace kestrel::test
