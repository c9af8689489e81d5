// The player-name editor: the name it starts with, saving and cancelling, typing with
// the on-screen keys, and the saved name reaching a later launch.
#include "menu/UINameChange.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIButton.h"
#include "support/TempAssets.h"

namespace {

// Panel starts inactive, so a visible panel in a test is the editor's doing. Components refer to
// each other by full path from the root, so renaming or moving an object means changing the paths
// here and in the tests. The Space and Backspace keys carry Chinese labels, which are not what
// they type: the editor must tell them from a letter key such as "A".
constexpr const char* kEditor = R"({"objects": [{"name": "Menu", "components": [{"type": "UICanvas"},
    {"type": "UINameChange", "getTextFrom": "Menu/Panel/Field", "setTextIn": "Menu/Name", "panel": "Menu/Panel",
     "btnOpen": "Menu/Open", "btnSave": "Menu/Panel/Save", "btnCancel": "Menu/Panel/Cancel",
     "keyboard": "Menu/Panel/Keys"}],
  "children": [
    {"name": "Name", "components": [{"type": "UIText"}]},
    {"name": "Open", "components": [{"type": "UIButton"}]},
    {"name": "Panel", "active": false, "children": [
      {"name": "Field", "components": [{"type": "UIInputField", "textComponent": "Menu/Panel/Field/Text"}],
       "children": [{"name": "Text", "components": [{"type": "UIText"}]}]},
      {"name": "Save", "components": [{"type": "UIButton"}]},
      {"name": "Cancel", "components": [{"type": "UIButton"}]},
      {"name": "Keys", "children": [
        {"name": "KeyA", "components": [{"type": "UIButton"}],
         "children": [{"name": "Label", "components": [{"type": "UIText", "text": "A"}]}]},
        {"name": "Space", "components": [{"type": "UIButton"}],
         "children": [{"name": "Label", "components": [{"type": "UIText", "text": "空格"}]}]},
        {"name": "Backspace", "components": [{"type": "UIButton"}],
         "children": [{"name": "Label", "components": [{"type": "UIText", "text": "删除"}]}]}]}]}]}]})";

class NameEditor : public ::testing::Test {
 protected:
  // A saved name has to be in the store before this call, because the editor takes its starting
  // name while the scene loads and runs its first frame. The result is null when the scene holds
  // no editor, so callers assert it before use.
  game::UINameChange* Load() {
    assets.Write("Scenes/SceneList.json", R"({"scenes": ["Editor"]})");
    assets.Write("Scenes/Editor.json", kEditor);
    EXPECT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Editor"));
    world.Advance(1);
    return world.scene().FindFirstOfType<game::UINameChange>();
  }
  std::string Label(const char* path) { return world.scene().Find(path)->GetComponent<engine::UIText>()->text; }
  // Fires the button's event directly, with no pointer input, so layout and hit testing play no
  // part in these tests.
  void Press(const char* path) { world.scene().Find(path)->GetComponent<engine::UIButton>()->onClick.Invoke(); }

  // Declared before the world, so the temporary assets and store exist before it is built and are
  // still there while it is torn down.
  testsupport::TempAssets assets;
  testsupport::TempStore store;
  engine::TestWorld world;
};

TEST_F(NameEditor, StartsFromTheSavedNameOrThePlayersDefault) {
  struct Case {
    const char* saved;  // nullptr: never saved
    const char* shown;
  };
  // A missing key gives the default, while a saved empty string stays empty: it is the key's
  // absence that picks the default, not the text being empty. The store is wiped at the start of
  // each round so that one case's name cannot leak into the next.
  for (const Case& c : {Case{nullptr, "玩家"}, Case{"", ""}, Case{"赛车手", "赛车手"}}) {
    store->DeleteAll();
    if (c.saved) store->SetString("PlayerName", c.saved);
    game::UINameChange* editor = Load();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentName, c.shown);
    EXPECT_EQ(Label("Menu/Name"), c.shown);
    EXPECT_EQ(editor->getTextFrom->text, c.shown);
    EXPECT_EQ(editor->getTextFrom->textComponent->text, c.shown) << "the field's shown text too";
  }
}

TEST_F(NameEditor, TypedAndKeyedNamesAreSavedOnlyWhenSaved) {
  game::UINameChange* editor = Load();
  ASSERT_NE(editor, nullptr);
  Press("Menu/Open");
  EXPECT_TRUE(editor->panel->activeSelf());
  EXPECT_TRUE(editor->getTextFrom->isFocused()) << "typing and the input method go straight in";
  auto& input = world.scene().GetOrAddSystem<engine::Input>();
  // The text goes to the field that Open focused, and the frame after it must run before the keys
  // are pressed. The field then goes from "玩家" to "玩家李", two Backspaces leave "玩", and A, Space, A
  // make "玩A A".
  input.InjectText("李");
  world.Advance(1);
  Press("Menu/Panel/Keys/Backspace");  // "李" is one character of three bytes
  Press("Menu/Panel/Keys/Backspace");
  Press("Menu/Panel/Keys/KeyA");
  Press("Menu/Panel/Keys/Space");
  Press("Menu/Panel/Keys/KeyA");
  EXPECT_EQ(editor->getTextFrom->text, "玩A A");
  Press("Menu/Panel/Cancel");
  EXPECT_FALSE(editor->panel->activeSelf());
  EXPECT_EQ(editor->getTextFrom->text, "玩家");
  // The key is still absent, so neither showing the default name nor cancelling an edit writes to
  // the store.
  EXPECT_FALSE(store->HasKey("PlayerName"));

  Press("Menu/Open");
  input.InjectText("王");
  world.Advance(1);
  Press("Menu/Panel/Save");
  EXPECT_EQ(Label("Menu/Name"), "玩家王");
  // Reading the name back through a reopened store stands for a later launch; a name held only by
  // the editor or the open store would not pass.
  store.Close();
  store.Reopen();
  EXPECT_EQ(store->GetString("PlayerName"), "玩家王");
}

}  // namespace
