// The project settings every scene and template starts with.
#include "engine/data/ProjectSettings.h"

#include <gtest/gtest.h>

#include "engine/data/SceneFile.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"
#include "support/TempAssets.h"

namespace {

// Each case applies the settings three times and then loads a template, yet the error is counted
// once. The step stays at 0.02 while the layer from the same file is taken, so a refused field
// costs nothing but itself.
TEST(ProjectSettings, AStepOutsideItsRangeIsRefusedOnceAndTheSceneKeepsItsStep) {
  struct Case {
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"1e-7", "ProjectSettings.json: fixedDeltaTime: 1e-07 is outside 0.001..0.1; keeping 0.02"},
      {"1e308", "ProjectSettings.json: fixedDeltaTime: 1e+308 is outside 0.001..0.1; keeping 0.02"},
      {"0", "ProjectSettings.json: fixedDeltaTime: 0 is outside 0.001..0.1; keeping 0.02"},
      {"-0.02", "ProjectSettings.json: fixedDeltaTime: -0.02 is outside 0.001..0.1; keeping 0.02"},
      {"\"fast\"", "ProjectSettings.json: fixedDeltaTime: expected a number, found a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    testsupport::TempAssets assets;
    engine::TestWorld w;
    // The value is pasted in as raw JSON, so "fast" carries its own quotes and arrives as a
    // string, where the others arrive as numbers.
    assets.Write("ProjectSettings.json", std::string(R"({"layers": {"8": "Car"}, "fixedDeltaTime": )") + c.value + "}");
    // Each scene and each template applies the settings; the file's fault is told once.
    for (int i = 0; i < 3; ++i) engine::ProjectSettings::Apply(w.scene());
    assets.Write("Templates/Box.json", R"({"name": "Box"})");
    ASSERT_TRUE(engine::Resources::Load<engine::EntityTemplate>("Box"));
    EXPECT_EQ(w.scene().clock().fixedDeltaTime, 0.02f);
    EXPECT_EQ(w.scene().layers().NameToLayer("Car"), 8) << "the rest of the file is used";
    EXPECT_EQ(w.log().Count(c.error), 1);
  }
  // The loop's folders and worlds are gone by now, so this empty log speaks for the good file
  // alone: 0.01 lies inside 0.001..0.1 and is taken without a word.
  testsupport::TempAssets assets;
  engine::TestWorld w;
  assets.Write("ProjectSettings.json", R"({"fixedDeltaTime": 0.01})");
  engine::ProjectSettings::Apply(w.scene());
  EXPECT_EQ(w.scene().clock().fixedDeltaTime, 0.01f);
  EXPECT_TRUE(w.log().Lines().empty());
}

TEST(TemplateRanges, ABodyOfImpossibleMassIsNotUsed) {
  for (const char* mass : {"0", "-1100", "1e308"}) {
    SCOPED_TRACE(mass);
    testsupport::TempAssets assets;
    engine::TestWorld w;
    assets.Write("Templates/Car.json",
                 std::string(R"({"name": "Car", "components": [{"type": "Rigidbody", "mass": )") + mass + "}]}");
    EXPECT_FALSE(engine::Resources::Load<engine::EntityTemplate>("Car"));
    // The message prints the parsed number, not the file's text. Of the three masses, 1e308 alone
    // begins with 1 and comes back as 1e+308; 0 and -1100 print as written.
    EXPECT_TRUE(testsupport::HasError(
        w.log(), std::string("mass: ") + (mass[0] == '1' ? "1e+308" : mass) + " is outside 0.01..1e+06"));
    EXPECT_TRUE(testsupport::HasError(w.log(), "Templates/Car.json: not used, for the values refused above"));
  }
}

}  // namespace
