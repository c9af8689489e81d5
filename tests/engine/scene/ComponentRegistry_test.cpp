#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/ComponentType.h"

namespace {

// A second type under a taken name would make scene files ambiguous: it is refused and
// said, and the name keeps meaning the first type.
TEST(ComponentRegistry, RefusesASecondTypeWithATakenName) {
  const engine::ComponentType* original = engine::ComponentRegistry::Find("Rigidbody");
  ASSERT_NE(original, nullptr);
  ASSERT_EQ(original, &engine::ComponentTypeOf<engine::Rigidbody>());

  static engine::ComponentType impostor;
  impostor.name = "Rigidbody";
  EXPECT_FALSE(engine::ComponentRegistry::Register(&impostor));

  EXPECT_EQ(engine::ComponentRegistry::Find("Rigidbody"), original);
  const auto& all = engine::ComponentRegistry::All();
  EXPECT_EQ(std::count(all.begin(), all.end(), &impostor), 0);
  const auto& refusals = engine::ComponentRegistry::Refusals();
  ASSERT_FALSE(refusals.empty());
  EXPECT_EQ(refusals.back(), "Two component types are named \"Rigidbody\"; the second is refused");

  // Registering the same type again is not a second type.
  EXPECT_TRUE(engine::ComponentRegistry::Register(const_cast<engine::ComponentType*>(original)));
}

}  // namespace
