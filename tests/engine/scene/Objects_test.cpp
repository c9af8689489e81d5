// Entities, handles, destruction, finder, hierarchy order and kept-on-load entities.
#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"

namespace {

using engine::Component;
using engine::Entity;
using engine::Ref;
using engine::TestWorld;

// The value tells the markers apart, so a test can check in which order a search returned them.
struct Marker : Component {
  int value = 0;
};
// Derives from Marker, so a search for Marker also returns these, while a search for OtherMarker
// skips plain Markers.
struct OtherMarker : Marker {};

TEST(Handles, ReadEmptyAfterDestroyAtEndOfFrame) {
  TestWorld w;
  Entity& e = w.Create("car");
  auto& m = e.AddComponent<Marker>();
  Ref<Entity> er(e);
  Ref<Marker> mr(m);
  w.scene().Destroy(e);
  EXPECT_TRUE(er) << "Destroy waits for the end of the frame";
  // The frame's end carries out the destruction. From here e and m dangle, so the test reads the
  // handles only; the component's handle empties along with its entity's.
  w.Advance(1);
  EXPECT_FALSE(er);
  EXPECT_FALSE(mr);
  EXPECT_EQ(w.scene().entityCount(), 0u);
}

TEST(Handles, DelayedDestroyAndDestroyNow) {
  TestWorld w;
  Ref<Entity> later(w.Create("later"));
  Ref<Entity> now(w.Create("now"));
  w.scene().Destroy(*later, 0.5f);
  w.scene().DestroyNow(*now);
  EXPECT_FALSE(now);
  // 20 frames of 0.02 s make 0.4 s, short of the 0.5 s delay. The next ten bring it to 0.6 s, far
  // enough past the delay that float rounding cannot decide the result.
  w.Advance(20, 0.02f);
  EXPECT_TRUE(later);
  w.Advance(10, 0.02f);
  EXPECT_FALSE(later);
}

TEST(Handles, DestroyingAParentTakesChildrenAndOnlyThatComponent) {
  TestWorld w;
  Entity& p = w.Create("p");
  Entity& c = w.Create("c", &p.transform());
  Ref<Entity> child(c);
  auto& keep = p.AddComponent<Marker>();
  auto& drop = p.AddComponent<OtherMarker>();
  Ref<Marker> keepRef(keep);
  Ref<OtherMarker> dropRef(drop);
  // Destroying a component leaves its entity alone, and also the other component, though both are
  // Markers.
  w.scene().Destroy(drop);
  w.Advance(1);
  EXPECT_TRUE(keepRef);
  EXPECT_FALSE(dropRef);
  EXPECT_EQ(p.GetComponent<OtherMarker>(), nullptr);
  w.scene().DestroyNow(p);
  // No frame has passed since DestroyNow, so the child must go within the call itself.
  EXPECT_FALSE(child);
}

TEST(Finder, ByNameTagTypeAndPathInHierarchyOrder) {
  TestWorld w;
  Entity& a = w.Create("a");
  Entity& a1 = w.Create("a1", &a.transform());
  Entity& a2 = w.Create("a2", &a.transform());
  Entity& b = w.Create("b");
  a2.SetTag("Player");
  b.SetTag("Player");
  // Values follow the order in which the components are added (a1, b, a2), which differs from the
  // hierarchy order. A search in creation order would give 1, 2, 3 and fail below.
  a1.AddComponent<Marker>().value = 1;
  b.AddComponent<Marker>().value = 2;
  a2.AddComponent<OtherMarker>().value = 3;

  EXPECT_EQ(w.scene().Find("a2"), &a2);
  EXPECT_EQ(w.scene().Find("a/a2"), &a2);
  EXPECT_EQ(w.scene().Find("a/missing"), nullptr);
  // Both a2 and b carry the tag; the single search returns the one that comes first in the
  // hierarchy.
  EXPECT_EQ(w.scene().FindWithTag("Player"), &a2);
  EXPECT_EQ(w.scene().FindAllWithTag("Player").size(), 2u);

  // Hierarchy order: a, a1, a2, b. GetComponent<Marker> also finds derived types.
  std::vector<int> order;
  for (Marker* m : w.scene().FindAllOfType<Marker>()) order.push_back(m->value);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));

  // Switching off a also takes a1 and a2 out of the default searches. Of the three markers only
  // b's is left, until the search is told to include inactive ones.
  a.SetActive(false);
  EXPECT_EQ(w.scene().Find("a2"), nullptr) << "inactive entities are not found by name";
  EXPECT_EQ(w.scene().FindAllOfType<Marker>().size(), 1u);
  EXPECT_EQ(w.scene().FindAllOfType<Marker>(true).size(), 3u);
  EXPECT_EQ(a.GetComponentInChildren<OtherMarker>(), nullptr);
  EXPECT_NE(a.GetComponentInChildren<OtherMarker>(true), nullptr);
  // The search upwards begins at the entity itself, and finds the component although a2 is
  // inactive through its parent.
  EXPECT_EQ(a2.GetComponentInParent<OtherMarker>(), a2.GetComponent<OtherMarker>());
}

TEST(Finder, SiblingOrderCanChange) {
  TestWorld w;
  Entity& p = w.Create("p");
  Entity& x = w.Create("x", &p.transform());
  Entity& y = w.Create("y", &p.transform());
  // y moves from index 1 to 0, which pushes x from 0 to 1.
  y.transform().SetAsFirstSibling();
  EXPECT_EQ(&p.transform().GetChild(0), &y.transform());
  EXPECT_EQ(x.transform().siblingIndex(), 1);
}

TEST(Scenes, KeptEntitiesSurviveLoads) {
  TestWorld w;
  Ref<Entity> shell(w.Create("Utility"));
  shell->KeepOnLoad();
  Ref<Entity> level(w.Create("Track"));
  // The child is made after KeepOnLoad and never marked itself; it survives because its parent
  // does.
  Ref<Entity> child(w.Create("Child", &shell->transform()));
  w.scene().BeginLoad("TracksRacing");
  EXPECT_TRUE(shell);
  EXPECT_TRUE(child);
  EXPECT_FALSE(level);
  EXPECT_EQ(w.scene().name(), "TracksRacing");
}

TEST(Entities, LayersAndMessages) {
  TestWorld w;
  Entity& e = w.Create("bridge");
  e.SetLayer(8);
  EXPECT_EQ(e.layer(), 8);
  EXPECT_EQ(w.scene().layers().NameToLayer("Default"), 0);
  EXPECT_EQ(w.scene().layers().NameToLayer("IgnoreCollision"), 2);
  EXPECT_EQ(w.scene().layers().NameToLayer("NoSuchLayer"), -1);

  auto& m = e.AddComponent<Marker>();
  std::string got;
  m.ListenMessage("RewardSuccess", [&](std::string_view arg) { got = std::string(arg); });
  // The result says whether a listener took the message. It is delivered inside the call, so got
  // can be read straight away.
  EXPECT_TRUE(e.SendMessage("RewardSuccess", "video"));
  EXPECT_EQ(got, "video");
  EXPECT_FALSE(e.SendMessage("Unknown"));
  e.SetActive(false);
  EXPECT_FALSE(e.SendMessage("RewardSuccess", "again"));
  EXPECT_EQ(got, "video");
}

TEST(Entities, IdsAreUnique) {
  TestWorld w;
  Entity& a = w.Create();
  Entity& b = w.Create();
  auto& c = a.AddComponent<Marker>();
  EXPECT_NE(a.id(), b.id());
  // Components and entities draw on the same ids, so a component must not share its own entity's
  // id.
  EXPECT_NE(a.id(), c.id());
}

}  // namespace
