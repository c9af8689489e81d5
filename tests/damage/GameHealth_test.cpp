// Health and wrecking: the cap of a hit, glass steps and the darkening paint (both one hit
// behind), the HUD icon, the wreck at 0 (once), and invincible cars.
#include "damage/GameHealth.h"

#include <gtest/gtest.h>

#include "DamageFixture.h"
#include "data/CarCustomization.h"
#include "data/CarEffects.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "engine/data/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "mode/GameManagerBase.h"
#include "vehicle/CarFixture.h"
#include "vehicle/CarInfo.h"
#include "vehicle/CarLineup.h"
#include "vehicle/CarPlayer.h"

namespace game::test {
namespace {

// The loss is the smaller of the damage and maxHealth / 3 / strength, with its fraction cut off
// afterwards. For 300 health and strength 1.5 the cap is 66.67, so a hit of 300 takes 66. A
// negative damage is healing and passes through the same call.
TEST(GameHealthRules, AHitLosesAtMostAThirdOverTheStrengthInWholePoints) {
  struct Case {
    float damage, maxHealth, strength, loss;
  } cases[] = {
      {50.0f, 100.0f, 1.0f, 33.0f},                                 // cap 33.33, truncated
      {20.7f, 100.0f, 1.0f, 20.0f},                                 // under the cap, truncated
      {50.0f, 100.0f, 2.0f, 16.0f},                                 // cap 16.67
      {0.8f, 100.0f, 1.0f, 0.0f},                                   // a fraction removes nothing
      {33.0f, 100.0f, 1.0f, 33.0f},  {-5.0f, 100.0f, 1.0f, -5.0f},  // healing is not capped
      {300.0f, 300.0f, 1.5f, 66.0f},                                // 300 / 3 / 1.5
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(GameHealth::CappedLoss(c.damage, c.maxHealth, c.strength), c.loss) << c.damage << "/" << c.strength;
  }
}

// The step is the lost share times the number of materials less one, rounded, with halves going
// up. With four materials, 0.49 gives 1.47 and step 1, while 0.5 gives 1.5 and step 2. With one
// material or none the answer stays 0.
TEST(GameHealthRules, FourGlassMaterialsStepAtASixthAHalfAndFiveSixthsLost) {
  struct Case {
    float lost;
    int step;
  } cases[] = {{0.0f, 0}, {1.0f / 6.0f - 0.01f, 0}, {1.0f / 6.0f + 0.01f, 1}, {0.49f, 1},
               {0.5f, 2}, {5.0f / 6.0f - 0.01f, 2}, {5.0f / 6.0f + 0.01f, 3}, {1.0f, 3}};
  for (const Case& c : cases) EXPECT_EQ(GameHealth::GlassStep(c.lost, 4), c.step) << c.lost;
  EXPECT_EQ(GameHealth::GlassStep(0.9f, 1), 0);
  EXPECT_EQ(GameHealth::GlassStep(0.9f, 0), 0);
}

// A car's body and window renderers for the health display to change.
class PaintAndGlass : public engine::Component, public CarDamageLook {
 public:
  float strength = 1.0f;
  engine::MeshRenderer* body = nullptr;
  engine::MeshRenderer* glass = nullptr;
  float CarStrength() const override { return strength; }
  engine::Material* DamageBodyMaterial() override { return body->InstanceMaterial(0); }
  engine::MeshRenderer* GlassRenderer() const override { return glass; }
  int GlassSlot() const override { return 0; }
};

// A car with no controller, just health, a body, a window and a feedback log, so that ChangeHealth
// can be followed to what is displayed. The four glass materials are built here and differ in name
// and colour, which lets a test tell both the step shown and whether the window's own tint
// survived.
class HealthDisplay : public DamageWorld {
 protected:
  void SetUp() override {
    auto fx = std::make_shared<CarEffects>();
    for (int i = 0; i < 4; ++i) {
      auto m = std::make_shared<engine::Material>("Transparent/Diffuse");
      m->name = "Glass" + std::to_string(i);
      m->SetColor({0.1f * static_cast<float>(i), 0.5f, 0.5f, 0.5f});
      fx->glassMaterials.emplace_back("Glass" + std::to_string(i), m);
    }
    fx->glassShatterPrefab = engine::AssetRef<engine::EntityTemplate>(
        "Effects/GlassShatter", engine::Resources::Load<engine::EntityTemplate>("Effects/GlassShatter"));
    ASSERT_TRUE(fx->glassShatterPrefab);
    // Installed before the health component is added and the world first steps, because that step
    // already puts Glass0 on the window, before a hit has landed.
    CarEffects::SetInstance(fx);

    car = &world.Create("Car");
    look = &car->AddComponent<PaintAndGlass>();
    look->body = &car->AddComponent<engine::MeshRenderer>();
    look->body->SetMaterial(std::make_shared<engine::Material>("Standard"));
    look->glass = &world.Create("Glass", &car->transform()).AddComponent<engine::MeshRenderer>();
    auto tinted = std::make_shared<engine::Material>("Transparent/Diffuse");
    tinted->SetColor({0.9f, 0.2f, 0.1f, 0.7f});  // the player's chosen window colour
    look->glass->SetMaterial(tinted);
    health = &car->AddComponent<GameHealth>();
    screen = &car->AddComponent<FeedbackLog>();
    world.Advance(1);
  }
  void TearDown() override { CarEffects::SetInstance(nullptr); }

  // The fallback of -1 lies outside the 0 to 1 range of the paint value, so a value that was never
  // set cannot pass for an undamaged car.
  float Darkness() const { return look->body->materials[0]->GetFloat("_Damage", -1.0f); }
  const std::string& GlassName() const { return look->glass->materials[0]->name; }
  int Shatters() {
    int n = 0;
    world.scene().ForEachEntity([&](engine::Entity& e) { n += e.name() == "GlassShatter" ? 1 : 0; });
    return n;
  }

  engine::Entity* car = nullptr;
  PaintAndGlass* look = nullptr;
  GameHealth* health = nullptr;
  FeedbackLog* screen = nullptr;
};

TEST_F(HealthDisplay, GlassAndPaintShowTheHealthFromBeforeTheLatestHit) {
  EXPECT_EQ(GlassName(), "Glass0");
  EXPECT_EQ(look->glass->materials[0]->color(), engine::Color(0.9f, 0.2f, 0.1f, 0.7f)) << "the window keeps its colour";
  EXPECT_FLOAT_EQ(Darkness(), 0.0f);
  // The rows run in order on one car, so each starts from the healthAfter of the row above, and
  // that is the health its glass and paint show. Row four starts at 60: 0.4 lost times 3 is 1.2,
  // which keeps step 1, and the paint reads 0.4.
  struct Step {
    float damage;
    float healthAfter;
    int glassShown;
    float darknessShown;
    int shatters;
  } steps[] = {
      {20.0f, 80.0f, 0, 0.0f, 0},  // shows 100
      {20.0f, 60.0f, 1, 0.2f, 1},  // shows 80: 0.6 rounds to 1, the glass bursts
      {0.8f, 60.0f, 1, 0.4f, 1},   // shows 60: nothing removed, the display still refreshed
      {30.0f, 30.0f, 1, 0.4f, 1},  // shows 60 (1.2 rounds to 1)
      {50.0f, 0.0f, 2, 0.7f, 2},   // shows 30 (2.1 rounds to 2); a hit of 50 is capped at 33
      {10.0f, 0.0f, 3, 1.0f, 3},   // shows 0; never below 0
  };
  // No world time passes between the steps, so earlier bursts are still in the scene and the
  // shatter count adds up. It rises only when the glass step changes.
  for (const Step& s : steps) {
    health->ChangeHealth(-s.damage);
    EXPECT_FLOAT_EQ(health->curHealth, s.healthAfter) << s.damage;
    EXPECT_EQ(GlassName(), "Glass" + std::to_string(s.glassShown)) << s.damage;
    EXPECT_EQ(health->glassI, s.glassShown);
    EXPECT_NEAR(Darkness(), s.darknessShown, 1e-6f) << s.damage;
    EXPECT_EQ(Shatters(), s.shatters) << s.damage;
    EXPECT_EQ(look->glass->materials[0]->color(), engine::Color(0.9f, 0.2f, 0.1f, 0.7f));
  }
  EXPECT_FALSE(health->alive) << "no controller, but still marked dead";
  // Health ran out at the fifth hit; the sixth still refreshes glass and paint but must not report
  // a second wreck.
  EXPECT_EQ(Events("wreck").size(), 1u);
  // The burst goes after two seconds.
  world.AdvanceSeconds(2.1);
  EXPECT_EQ(Shatters(), 0);
  // The shared glass was never touched.
  EXPECT_EQ(CarEffects::I()->glassMaterials[1]->color(), engine::Color(0.1f, 0.5f, 0.5f, 0.5f));
}

TEST_F(HealthDisplay, ThePlayersIconFlashesToItsHealthColour) {
  health->isPlayer = true;
  health->ChangeHealth(-20.0f);
  ASSERT_EQ(screen->colors.size(), 1u);
  // 80 of 100 health left gives 0.8 of the way from red to white.
  const engine::Color expected = core::Lerp(engine::Color::Red(), engine::Color::White(), 0.8f);
  EXPECT_EQ(screen->colors[0], expected);
  health->invincible = true;
  // Each hit of 40 is capped at 33, so health goes 80, 47, 14, 0, 0 and the last colour is black.
  // With the first hit that makes five colours, the count the final check expects to stay
  // unchanged.
  for (int i = 0; i < 4; ++i) health->ChangeHealth(-40.0f);
  EXPECT_EQ(screen->colors.back(), engine::Color::Black());
  health->isPlayer = false;
  health->ChangeHealth(-1.0f);
  EXPECT_EQ(screen->colors.size(), 5u) << "other cars have no icon";
}

TEST_F(HealthDisplay, AStrongerCarLosesLessPerHit) {
  look->strength = 2.0f;
  health->ChangeHealth(-50.0f);
  // The cap is 100 / 3 / 2 = 16.67, cut to 16, which leaves 84. The strength was changed after
  // set-up, so it has to be read when the hit lands.
  EXPECT_FLOAT_EQ(health->curHealth, 84.0f);
}

// Remembers the wrecks the mode was told of.
class WreckCount : public GameManagerBase {
 public:
  std::vector<std::pair<std::string, bool>> wrecks;
  void DestroyedCar(engine::Entity& car, bool isPlayer) override { wrecks.emplace_back(car.name(), isPlayer); }
};

class Wrecks : public CarWorld {
 protected:
  void SetUp() override {
    CarWorld::SetUp();
    CarCustomization::InitializeFromDefault();
    Cars::InitializeFromDefault();
    Floor("Asphalt");
    // The mode is in the world before a car is spawned, ready to record the wreck it is told of.
    mode = &world.Add<WreckCount>("Mode");
  }
  void TearDown() override { Cars::OnQuit(); }

  WreckCount* mode = nullptr;
};

TEST_F(Wrecks, AShippedCarAtHealthZeroIsWreckedOnceAndShedsItsParts) {
  std::ostringstream lines;
  core::RunReport report(lines);
  Mox_CarControllerV3* car = SpawnCustomizedCar(world.scene(), 3, {0, 0.6f, 0}, core::IdentityQuat());
  ASSERT_NE(car, nullptr);
  Settle();
  GameHealth* health = car->entity().GetComponent<GameHealth>();
  ASSERT_NE(health, nullptr);
  ASSERT_EQ(health->disconnectOnDeath.size(), 2u);
  // The parts are collected while still attached, so that the same entities can be examined once
  // the wreck has cut them loose.
  std::vector<engine::Entity*> parts;
  for (const auto& ref : health->disconnectOnDeath) {
    ASSERT_TRUE(ref);
    EXPECT_EQ(&ref->transform().root(), &car->transform()) << "on the car until the wreck";
    parts.push_back(ref.get());
  }
  const float hp = health->maxHealth;
  // The same sum as CappedLoss, taken from the car's own values. With 300 health and strength 1.5
  // the cap is 66 and hits is 5: four blows leave 36, and the fifth brings the car to 0.
  const float cap = std::trunc(hp / 3.0f / car->entity().GetComponent<CarInfo>()->carStrength);
  const bool player = car->entity().GetComponent<CarPlayer>() != nullptr;
  // Each big hit is capped, so it takes several to run out.
  const int hits = static_cast<int>(std::ceil(hp / cap));
  // Stops one blow short, so the checks can show that the car is whole right up to the last one.
  for (int hit = 1; hit < hits; ++hit) {
    health->ChangeHealth(-1000.0f);
    ASSERT_TRUE(health->alive) << hit;
    EXPECT_FLOAT_EQ(health->curHealth, hp - static_cast<float>(hit) * cap);
  }
  EXPECT_FALSE(car->destroyed);
  health->ChangeHealth(-1000.0f);
  EXPECT_FLOAT_EQ(health->curHealth, 0.0f);
  EXPECT_FALSE(health->alive);
  EXPECT_TRUE(car->destroyed);
  EXPECT_FALSE(car->canControl);
  ASSERT_EQ(mode->wrecks.size(), 1u);
  EXPECT_EQ(mode->wrecks[0].first, car->entity().name());
  EXPECT_EQ(mode->wrecks[0].second, player);
  const int noDamage = GameSettings::I()->layerNoDamage;
  for (engine::Entity* part : parts) {
    EXPECT_EQ(part->transform().parent(), nullptr) << part->name();
    EXPECT_EQ(part->layer(), noDamage);
    // The layer is not inherited from a parent, so the part's direct children are checked as well.
    for (engine::Transform* child : part->transform().children()) EXPECT_EQ(child->entity().layer(), noDamage);
    ASSERT_NE(part->GetComponent<engine::Rigidbody>(), nullptr);
    ASSERT_NE(part->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_EQ(part->GetComponent<engine::BoxCollider>()->size, core::Vec3(0.25f, 0.8f, 0.8f));
  }
  EXPECT_EQ(car->entity().layer(), GameSettings::I()->layerDestroyed);
  const core::Vec3 front = parts[0]->transform().position();
  world.AdvanceSeconds(0.3);
  EXPECT_GT(glm::length(parts[0]->transform().position() - front), 0.2f) << "the part flies off";

  // Once only: a second wreck and further hits change nothing.
  health->Die();
  health->ChangeHealth(-50.0f);
  EXPECT_EQ(mode->wrecks.size(), 1u);
  const std::string text = lines.str();
  // One newline means one line in the whole report: the capped blows write none themselves, and
  // neither the second Die nor the late hit repeats the wreck.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("\"event\":\"wreck\""), std::string::npos) << text;
  std::vector<engine::BoxCollider*> boxes;
  parts[0]->GetComponents(boxes);
  // A repeated wreck would show here as a second box on the part.
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Wrecks, AnInvincibleCarKeepsDrivingAtZero) {
  Mox_CarControllerV3* car = SpawnCustomizedCar(world.scene(), 0, {0, 0.6f, 0}, core::IdentityQuat());
  ASSERT_NE(car, nullptr);
  Settle();
  GameHealth* health = car->entity().GetComponent<GameHealth>();
  // Invincibility holds back the wreck and not the loss: health still falls to 0, but alive stays
  // true, destroyed stays false and the mode hears nothing.
  health->invincible = true;
  for (int i = 0; i < 10; ++i) health->ChangeHealth(-1000.0f);
  EXPECT_FLOAT_EQ(health->curHealth, 0.0f);
  EXPECT_TRUE(health->alive);
  EXPECT_FALSE(car->destroyed);
  // A wreck takes canControl away, so driving off under gas at zero health shows that none of the
  // wreck's effects reached this car.
  car->canControl = true;
  car->gasInput = 1.0f;
  car->handbrakeInput = 0.0f;
  Run(3.0f);
  EXPECT_GT(car->speed, 20.0f);
  EXPECT_TRUE(mode->wrecks.empty());
}

}  // namespace
}  // namespace game::test
