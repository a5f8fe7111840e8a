// Aiming, bob and roll tuning that only ever had its defaults now comes from
// the weapon's and the sights' templates, and the view follows it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "app/game_types.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_file.h"
#include "tests/player/weapons/weapon_rig.h"
#include "tests/support/temp_dir.h"

namespace kestrel {
namespace {

using testing::WeaponRig;

// Writes a template of one object with one component, using the type for both names. The fields
// are pasted as raw JSON between the braces, so the caller supplies the quotes and commas; an
// empty string gives an empty set of fields.
void writeTemplate(const std::filesystem::path& file, const std::string& type,
                   const std::string& fields) {
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before it is built from.
  std::ofstream(file) << R"({"object": {"name": ")" << type << R"(", "components": [{"type": ")"
                      << type << R"(", "fields": {)" << fields << "}}]}}";
}

// Empty hands, a rifle and the sights, the rifle and the sights built from
// templates with `weaponFields` and `sightsFields` added.
struct TemplateRig : WeaponRig {
  test_support::TempDir dir;
  WeaponBehavior* rifle = nullptr;
  Ironsights* sights = nullptr;
  TemplateRig(const std::string& weaponFields, const std::string& sightsFields) {
    // The types have to be registered before the templates are built, as the files name their
    // components by text.
    registerGameTypes();
    camera->addComponent<engine::Camera>().fieldOfView = 75;
    addHands();
    std::string fields = R"("haveWeapon": true, "bulletsPerClip": 30, "bulletsToReload": 30,
                            "bulletsLeft": 30, "ammo": 90)";
    // The comma goes in only when something follows, since JSON allows none at the end.
    if (!weaponFields.empty()) fields += ", " + weaponFields;
    writeTemplate(dir / "rifle.json", "WeaponBehavior", fields);
    writeTemplate(dir / "sights.json", "Ironsights", sightsFields);
    engine::BuildResult r =
        engine::instantiateTemplate(rt.activeScene(), dir / "rifle.json", &weapons->transform());
    engine::BuildResult s = engine::instantiateTemplate(rt.activeScene(), dir / "sights.json");
    if (!r.ok || !s.ok) {
      ADD_FAILURE() << r.error << s.error;
      // Leaves both pointers null after a failed build, which is why the test asserts them before
      // measuring.
      return;
    }
    rifle = r.root->getComponent<WeaponBehavior>();
    sights = s.root->getComponent<Ironsights>();
    // Hands are added first, so the rifle becomes slot 1, the slot begun below. Weapon and sights
    // are linked before that begin.
    inventory->weaponOrder.emplace_back(r.root);
    inventory->IronsightsComponent = sights;
    begin(1);
    settle();
    run(1.0f);
  }
};

TEST(TuningFromData, AimingBobAndRollValuesFromTemplatesChangeTheView) {
  // Each measure drives the rig it is given and returns one number, so the same steps run on a
  // plain and on a tuned rig.
  struct Case {
    const char* name;
    std::string weaponFields, sightsFields;
    std::function<float(TemplateRig&)> measure;
    float defaultValue, tunedValue;
  } cases[] = {
      {"aimed idle sway", R"("zoomIdleSwayAmt": 4)", "",
       [](TemplateRig& rig) {
         rig.host().zoomed = true;
         float peak = 0;  // over a whole period of the sway
         for (int i = 0; i < 300; ++i) {
           rig.step();
           peak = std::max(peak, std::fabs(rig.sights->idleY));
         }
         // Dividing by 0.0005 turns the peak back into the sway amount: a peak of 0.002 reads as
         // 4.
         return peak / 0.0005f;
       },
       1, 4},
      {"aimed strafe shift", R"("strafeSideZoom": 0.6)", "",
       [](TemplateRig& rig) {
         rig.host().zoomed = rig.host().moving = true;
         rig.host().inputX = 1;
         rig.run(1.0f);
         return rig.sights->strafeSideAmt;
       },
       0.2f, 0.6f},
      {"walking weapon height", R"("walkYPosition": -0.03)", "",
       [](TemplateRig& rig) {
         rig.host().moving = true;
         rig.host().inputY = 1;
         rig.run(0.5f);
         return rig.sights->bobMove;
       },
       -0.008f, -0.03f},
      {"camera roll with the sway", "", R"("lookRoll": 2.5)",
       [](TemplateRig& rig) {
         // The roll is -100 per unit of lookRoll, so 2.5 must give -250.
         rig.run(0.2f);
         return rig.sights->lookRollAmt;
       },
       -100, -250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The plain rig is measured first, so a tuned value that merely equals the default can't pass.
    TemplateRig plain("", "");
    ASSERT_TRUE(plain.rifle && plain.sights);
    // The tolerance is 2 percent of the expected value: 0.004 for 0.2 and 2 for -100.
    EXPECT_NEAR(c.measure(plain), c.defaultValue, std::fabs(c.defaultValue) * 0.02f);
    TemplateRig tuned(c.weaponFields, c.sightsFields);
    ASSERT_TRUE(tuned.rifle && tuned.sights);
    EXPECT_NEAR(c.measure(tuned), c.tunedValue, std::fabs(c.tunedValue) * 0.02f);
  }
}

}  // namespace
}  // namespace kestrel
