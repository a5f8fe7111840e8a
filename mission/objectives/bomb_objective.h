#pragma once
// The bomb of a bomb level: on the ground, carried, planted, exploded, in
// that order only. It also knows whether the player stands in the plant site,
// so the plant button is pressable exactly when a carried bomb is at the site.

namespace kestrel {

enum class BombState { OnGround, Carried, Planted, Exploded };

class BombObjective {
 public:
  BombState state() const { return state_; }
  bool atSite() const { return atSite_; }
  // A carried bomb at the site: what makes the plant button pressable.
  bool canPlant() const { return state_ == BombState::Carried && atSite_; }

  // Each returns whether the step happened; a step out of order changes nothing.
  bool pickUp();
  bool plant();
  bool explode();
  void enterSite() { atSite_ = true; }
  void leaveSite() { atSite_ = false; }

 private:
  BombState state_ = BombState::OnGround;
  bool atSite_ = false;
};

}  // namespace kestrel
