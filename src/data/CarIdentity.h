#pragma once
// A car template's identity in the saved keys and the catalogue rows. The car's info
// component offers it, so the catalogue can name a car without knowing the car's parts.
namespace game {

class CarIdentity {
 public:
  virtual int SaveId() const = 0;

 protected:
  ~CarIdentity() = default;
};

}  // namespace game
