/*
 * Checks how assets are found, read, cached and refused, using files that the tests write into a
 * temporary assets folder. A typical test writes a file, asks Resources::Load for it by a path
 * without its extension, then compares the resulting object and the captured log lines. The record
 * types describe themselves through a Visit template, and the reader and the writer both walk that
 * one list. Resources is reached through static calls and keeps its cache between loads, so a test
 * that rewrites a file it has already loaded must unload it first. A load that fails gives a null
 * pointer and an error in the log.
 */
#include "engine/data/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/Curve.h"
#include "engine/audio/AudioClip.h"
#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/data/SceneFile.h"
#include "engine/render/Color.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "support/TempAssets.h"

namespace {

// The enumerators number 0 to 2, and a file may give a mode by name or by number. That is why 7 is
// refused with "no value numbered 7", while a boolean is refused for its type.
enum class Mode { Off, Slow, Fast };

}  // namespace

// These strings are the spelling in JSON both ways: "Fast" reads as Mode::Fast, and WriteFields
// puts "Fast" back.
VAROKETT_ENUM_NAMES(Mode, {Mode::Off, "Off"}, {Mode::Slow, "Slow"}, {Mode::Fast, "Fast"});

namespace {

// Serves both as an element of Settings::levels and as an asset with its own file, which
// Holder::level loads. A key absent from the JSON leaves the initial value here in place.
struct Level {
  int opponents = 0;
  core::Vec3 rewards{0.0f};
  // The string is the JSON key and also the name in error messages, so renaming one changes the
  // file format and the expected texts. V is a template parameter so that the same list works for
  // reading and for writing.
  template <class V>
  void Visit(V& v) {
    v("opponents", opponents);
    v("rewards", rewards);
  }
};

// Holds one field for each kind of value the reader has to handle. A Visit list is all it
// supplies; it needs no loader of its own to be loaded as a data asset.
struct Settings {
  Mode mode = Mode::Off;
  std::vector<Level> levels;
  // std::vector<bool> packs its elements and hands out proxies, not bool references, so code that
  // fills other vectors through a reference to the element does not work for it.
  std::vector<bool> flags;
  std::vector<std::string> names;
  engine::Color tint;
  // Kept as a quaternion but written in files as three Euler angles in degrees, so [0, 90, 0] is a
  // quarter turn about y.
  core::Quat turn = core::IdentityQuat();
  core::Curve curve;
  // Unsigned so that all 32 bits can be used: the test reads 4294967295, which is 0xffffffff and
  // would not fit in a 32-bit int. A negative number is refused as out of range and does not wrap.
  unsigned mask = 0;
  double precise = 0.0;
  // Written as a resource path in JSON. Reading it loads the asset, and writing gives the same
  // path back.
  engine::AssetRef<engine::TextAsset> notes;
  template <class V>
  void Visit(V& v) {
    v("mode", mode);
    v("levels", levels);
    v("flags", flags);
    v("names", names);
    v("tint", tint);
    v("turn", turn);
    v("curve", curve);
    v("mask", mask);
    v("precise", precise);
    v("notes", notes);
  }
};

class ResourcesTest : public ::testing::Test {
 protected:
  // The tests load from this folder without setting the root themselves. GoogleTest builds a new
  // fixture for each test, so files and log lines do not carry over from one to the next.
  testsupport::TempAssets assets;
  core::LogCapture log;
};

TEST_F(ResourcesTest, DataAssetReadsEveryFieldKind) {
  assets.Write("Notes/Readme.txt", "hello");
  // The second level leaves out "rewards" and the tint has no alpha; neither counts as an error,
  // and the tint comes out with alpha 1.
  assets.Write("DataAssets/Settings.json", R"({
    "mode": "Fast", "levels": [{"opponents": 3, "rewards": [500, 300, 150]}, {"opponents": 5}],
    "flags": [true, false, true], "names": ["a", "b"], "tint": [0.5, 0.25, 1],
    "turn": [0, 90, 0], "curve": {"keys": [{"time": 0, "value": 1}, {"time": 1, "value": 3}]},
    "mask": 4294967295, "precise": 0.125, "notes": "Notes/Readme"})");
  auto s = engine::Resources::Load<Settings>("DataAssets/Settings");
  ASSERT_TRUE(s);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty log here.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().message;
  EXPECT_EQ(s->mode, Mode::Fast);
  ASSERT_EQ(s->levels.size(), 2u);
  EXPECT_EQ(s->levels[0].opponents, 3);
  EXPECT_FLOAT_EQ(s->levels[0].rewards.y, 300.0f);
  EXPECT_EQ(s->levels[1].opponents, 5);
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
  // the commas in the list would otherwise split the macro's arguments.
  EXPECT_EQ(s->flags, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(s->names, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(core::ApproxEqual(s->tint, engine::Color(0.5f, 0.25f, 1.0f, 1.0f)));
  // Compared with a tolerance because the angle went from degrees to a quaternion and back in
  // floating point.
  EXPECT_NEAR(core::ToEuler(s->turn).y, 90.0f, 1e-3f);
  // Time 1 is exactly the last key, so the answer is that key's value, 3, whatever the shape of
  // the curve between the keys.
  EXPECT_FLOAT_EQ(s->curve.Evaluate(1.0f), 3.0f);
  EXPECT_EQ(s->mask, 0xffffffffu);
  EXPECT_DOUBLE_EQ(s->precise, 0.125);
  ASSERT_TRUE(s->notes);
  EXPECT_EQ(s->notes->text, "hello");

  // The dump reads back to the same values.
  engine::WriteContext w;
  // Settings has no equality operator, so the round trip is judged on JSON: write, read into a
  // fresh object, write again and compare the two dumps. The zero error count shows that the
  // reader accepts what the writer produces.
  const engine::Json dump = engine::WriteFields(*s, w);
  EXPECT_EQ(dump["mode"], "Fast");
  EXPECT_EQ(dump["notes"], "Notes/Readme");
  Settings again;
  engine::ReadContext ctx("dump");
  engine::ReadFields(again, dump, ctx);
  EXPECT_EQ(ctx.errorCount(), 0);
  EXPECT_EQ(engine::WriteFields(again, w), dump);
}

TEST_F(ResourcesTest, FieldValuesOutsideTheirTypeAreRefused) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The messages locate a value by its route through the record: an index in brackets for an array
  // element, then a slash before a field inside it, as in levels[0]/opponents.
  const Case cases[] = {
      {R"({"mode": 7})", "DataAssets/Bad.json: mode: no value numbered 7"},
      {R"({"mode": true})", "DataAssets/Bad.json: mode: expected a name or a number, found a boolean"},
      {R"({"levels": [{"opponents": 2.5}]})",
       "DataAssets/Bad.json: levels[0]/opponents: expected an integer, found a number"},
      {R"({"levels": {"opponents": 2}})", "DataAssets/Bad.json: levels: expected an array, found an object"},
      {R"({"mask": -1})", "DataAssets/Bad.json: mask: integer -1 is out of range"},
      {R"({"tint": "#12345"})", "DataAssets/Bad.json: tint: expected a colour"},
      {R"({"turn": [1, 2]})", "DataAssets/Bad.json: turn: expected Euler degrees"},
      {R"({"levels": [{"rewards": [1, 2]}]})",
       "DataAssets/Bad.json: levels[0]/rewards: expected an array of 3 numbers"},
      {R"({"notes": 5})", "DataAssets/Bad.json: notes: expected a resource path, found a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    log.Clear();
    // The cases share one path. Without this, the second Load would return the object cached by
    // the first case, and the new contents would not be read.
    engine::Resources::UnloadAll();
    assets.Write("DataAssets/Bad.json", c.json);
    auto s = engine::Resources::Load<Settings>("DataAssets/Bad");
    ASSERT_TRUE(s);  // what is sound still loads
    // The log may be empty when this fails, so the message checks before it calls front().
    EXPECT_TRUE(testsupport::HasError(log, c.error)) << (log.Lines().empty() ? "" : log.Lines().front().message);
  }
}

TEST_F(ResourcesTest, LoadedOnceSharedAndUnloadedOnRequest) {
  assets.Write("DataAssets/Settings.json", R"({"mode": "Slow"})");
  auto a = engine::Resources::Load<Settings>("DataAssets/Settings");
  auto b = engine::Resources::Load<Settings>("DataAssets/Settings");
  ASSERT_TRUE(a);
  // The same address, not just equal contents, shows that the second Load was answered from the
  // cache.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(engine::Resources::FindFirstLoaded<Settings>(), a.get());
  EXPECT_TRUE(engine::Resources::IsLoaded<Settings>("DataAssets/Settings"));

  // A file change is only seen after an unload.
  assets.Write("DataAssets/Settings.json", R"({"mode": "Fast"})");
  EXPECT_EQ(engine::Resources::Load<Settings>("DataAssets/Settings")->mode, Mode::Slow);
  EXPECT_TRUE(engine::Resources::Unload("DataAssets/Settings"));
  EXPECT_FALSE(engine::Resources::IsLoaded<Settings>("DataAssets/Settings"));
  // Unload drops the cache's own reference only. The object lives on while a and b share it, with
  // the values it was read with.
  EXPECT_EQ(a->mode, Mode::Slow);  // holders keep theirs
  auto c = engine::Resources::Load<Settings>("DataAssets/Settings");
  // The old object is still held by a, so its memory cannot have been reused and a different
  // address really means a different object.
  EXPECT_NE(c.get(), a.get());
  EXPECT_EQ(c->mode, Mode::Fast);

  // UnloadUnused drops only what nobody else holds.
  assets.Write("Notes/A.txt", "a");
  // The returned pointer is dropped at once, which leaves the cache as the only holder. The
  // settings asset is still held by c, so UnloadUnused counts 1 and not 2.
  engine::Resources::Load<engine::TextAsset>("Notes/A");
  EXPECT_EQ(engine::Resources::UnloadUnused(), 1);
  EXPECT_TRUE(engine::Resources::IsLoaded<Settings>("DataAssets/Settings"));
  EXPECT_FALSE(engine::Resources::IsLoaded<engine::TextAsset>("Notes/A"));
  c.reset();
  // With c gone, the cached settings have no outside holder and go as well. The older object in a
  // and b does not matter here, since it left the cache at the earlier Unload, and so the search
  // that follows finds nothing.
  EXPECT_EQ(engine::Resources::UnloadUnused(), 1);
  EXPECT_EQ(engine::Resources::FindFirstLoaded<Settings>(), nullptr);
}

// Another folder gives its own file for a path loaded from the first; the same folder set
// again keeps what is loaded.
TEST_F(ResourcesTest, AnotherFolderIsReadAfreshAndTheSameOneKeepsItsCache) {
  assets.Write("Notes/Which.txt", "first");
  const testsupport::TempDir other;
  std::filesystem::create_directories(other / "Notes");
  // The stream is a temporary, so it is closed and its text written out at the end of this
  // statement, before anything loads the file.
  std::ofstream(other / "Notes/Which.txt") << "other";
  auto first = engine::Resources::Load<engine::TextAsset>("Notes/Which");
  ASSERT_TRUE(first);
  // This is the folder already in use, so the cache must survive: the next Load has to return the
  // very pointer held in first.
  engine::Resources::SetRoot(assets.Path());
  EXPECT_EQ(engine::Resources::Load<engine::TextAsset>("Notes/Which"), first);

  engine::Resources::SetRoot(other.Path());
  auto second = engine::Resources::Load<engine::TextAsset>("Notes/Which");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text, "other");
  EXPECT_EQ(first->text, "first") << "holders keep theirs";
  // Returning to the first folder must not serve the "other" text cached under the same path. It
  // also moves the root off the local folder before that goes out of scope.
  engine::Resources::SetRoot(assets.Path());
  auto again = engine::Resources::Load<engine::TextAsset>("Notes/Which");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->text, "first");
}

TEST_F(ResourcesTest, PathsMustStayInsideTheAssetsFolder) {
  // This file exists so that spellings such as "DataAssets//Settings" and "./DataAssets/Settings"
  // would reach a real file. They must be refused for how they are written, not for being missing.
  assets.Write("DataAssets/Settings.json", "{}");
  const char* refused[] = {"../outside/Secret",
                           "DataAssets/../../outside/Secret",
                           "/etc/passwd",
                           "DataAssets//Settings",
                           "./DataAssets/Settings",
                           "DataAssets\\Settings",
                           "",
                           "C:/Windows/win",
                           "DataAssets/.."};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    log.Clear();
    EXPECT_FALSE(engine::Resources::Load<Settings>(path));
    EXPECT_TRUE(testsupport::HasError(log, "is refused")) << (log.Lines().empty() ? "" : log.Lines().front().message);
  }
  // A link inside the folder that leads out of it is refused too.
  const std::filesystem::path secret = assets.Path().string() + "-secret.json";
  { std::ofstream(secret) << "{}"; }
  // The name "DataAssets/Link" has nothing wrong in its spelling. Only following the link shows
  // where it ends, hence the different message from the one for the paths above.
  std::filesystem::create_symlink(secret, assets.Path() / "DataAssets/Link.json");
  log.Clear();
  EXPECT_FALSE(engine::Resources::Load<Settings>("DataAssets/Link"));
  EXPECT_TRUE(testsupport::HasError(log, "leads outside the assets folder"));
  // The target lies outside the assets folder, so it is removed by hand. The checks before it are
  // EXPECT and not ASSERT, so a failed one still reaches this line.
  std::filesystem::remove(secret);
  // And the plain path still works.
  EXPECT_TRUE(engine::Resources::Load<Settings>("DataAssets/Settings"));
}

TEST_F(ResourcesTest, MissingAndMalformedFilesNameThemselves) {
  EXPECT_FALSE(engine::Resources::Load<Settings>("DataAssets/Nope"));
  EXPECT_TRUE(testsupport::HasError(log, "Resource not found: 'DataAssets/Nope'"));
  assets.Write("DataAssets/Broken.json", "{\n\"mode\": \"Fast\"\n\"levels\": []}");
  EXPECT_FALSE(engine::Resources::Load<Settings>("DataAssets/Broken"));
  EXPECT_TRUE(testsupport::HasError(log, "DataAssets/Broken.json: syntax error at line 3, column 8"))
      << log.Lines()[log.Lines().size() - 2].message;
  // Templates live under Templates/.
  assets.Write("Templates/Loop.json", R"({"name": "Loop", "components": []})");
  // The name is given without the Templates/ folder, unlike notes and data assets, whose paths
  // include theirs.
  auto loop = engine::Resources::Load<engine::EntityTemplate>("Loop");
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->root()->name(), "Loop");
  EXPECT_EQ(loop->name(), "Loop");
}

}  // namespace

namespace {

// Shared assets named by path: any kind with its own loader, and data assets.
struct Holder {
  std::shared_ptr<engine::TextAsset> text;
  // Accepts two forms: a string is a path to load, and an object is a Level written in place.
  std::shared_ptr<Level> level;
  template <class V>
  void Visit(V& v) {
    v("text", text);
    v("level", level);
  }
};

TEST_F(ResourcesTest, SharedFieldsNameAssetsByPath) {
  assets.Write("Notes/A.txt", "a");
  assets.Write("DataAssets/Level.json", R"({"opponents": 4})");
  Holder h;
  engine::ReadContext ctx("Holder.json");
  engine::ReadFields(h, engine::Json::parse(R"({"text": "Notes/A", "level": "DataAssets/Level"})"), ctx);
  EXPECT_EQ(ctx.errorCount(), 0);
  ASSERT_TRUE(h.text && h.level);
  EXPECT_EQ(h.text->text, "a");
  EXPECT_EQ(h.level->opponents, 4);
  // A path in a field goes through the same cache as a direct Load, so both give one shared
  // object.
  EXPECT_EQ(h.text.get(), engine::Resources::Load<engine::TextAsset>("Notes/A").get());
  // A record may also be written in place.
  engine::ReadFields(h, engine::Json::parse(R"({"level": {"opponents": 6}})"), ctx);
  EXPECT_EQ(h.level->opponents, 6);
}

}  // namespace

namespace {

// Fields that carry their sound range in the Visit list.
struct Ranged {
  // These initial values are what a refused field falls back on, and the messages quote them, as
  // in "keeping 4". Changing one means changing the expected texts too.
  int count = 4;
  float size = 2.0f;
  float plain = 1.0f;
  core::Vec3 at{0.0f};
  std::vector<int> items{1};
  template <class V>
  void Visit(V& v) {
    // What Within limits depends on the field: the value of a number, each component of a vector,
    // but the number of items in a list. So items may hold 1 to 3 entries, and the range says
    // nothing about their values.
    v("count", count, engine::Within{0, 100});
    v("size", size, engine::Within{0.5, 10});
    v("plain", plain);
    v("at", at, engine::Within{-1000, 1000});
    v("items", items, engine::Within{1, 3});
  }
};

// The same fields, for a kind of asset that is refused whole when a value is.
struct WholeRanged : Ranged {
  // The fields and ranges are inherited, so the same JSON is refused for the same reasons. The
  // difference is the outcome: Load gives null instead of an object with the bad field left at its
  // initial value.
  static constexpr bool kWholeOrNothing = true;
};

TEST_F(ResourcesTest, ValuesOutsideTheirRangeAreRefusedAndTheFieldKeepsItsValue) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Numbers in the messages are shortened, so 20000000 appears as 2e+07. For a field with a range,
  // the range is what gets reported: 1e308 in size is "outside 0.5..10", although it is too large
  // for a float as well. One bad component refuses the whole vector.
  const Case cases[] = {
      {R"({"count": 20000000})", "DataAssets/Ranged.json: count: 2e+07 is outside 0..100; keeping 4"},
      {R"({"count": -1})", "DataAssets/Ranged.json: count: -1 is outside 0..100; keeping 4"},
      {R"({"size": 0})", "DataAssets/Ranged.json: size: 0 is outside 0.5..10; keeping 2"},
      {R"({"size": -16})", "DataAssets/Ranged.json: size: -16 is outside 0.5..10; keeping 2"},
      {R"({"size": 1e308})", "DataAssets/Ranged.json: size: 1e+308 is outside 0.5..10; keeping 2"},
      // A float field without a range still refuses what would read as infinity.
      {R"({"plain": 1e39})", "DataAssets/Ranged.json: plain: 1e+39 is too large a number for this field"},
      {R"({"at": [0, 1e308, 0]})", "DataAssets/Ranged.json: at: 1e+308 is outside -1000..1000; keeping [0, 0, 0]"},
      {R"({"at": [0, 5000, 0]})", "DataAssets/Ranged.json: at: 5000 is outside -1000..1000; keeping [0, 0, 0]"},
      {R"({"items": [1, 2, 3, 4]})", "DataAssets/Ranged.json: items: 4 items, where 1..3 are allowed"},
      {R"({"items": []})", "DataAssets/Ranged.json: items: 0 items, where 1..3 are allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    log.Clear();
    engine::Resources::UnloadAll();
    assets.Write("DataAssets/Ranged.json", c.json);
    auto r = engine::Resources::Load<Ranged>("DataAssets/Ranged");
    ASSERT_TRUE(r);
    EXPECT_TRUE(log.Contains(core::LogLevel::Error, c.error))
        << (log.Lines().empty() ? "" : log.Lines().front().message);
    // All five fields are checked in every case, so a refused value must neither get through nor
    // disturb its neighbours.
    EXPECT_EQ(r->count, 4);
    EXPECT_EQ(r->size, 2.0f);
    EXPECT_EQ(r->plain, 1.0f);
    EXPECT_EQ(r->at, core::Vec3(0.0f));
    EXPECT_EQ(r->items, std::vector<int>{1});

    // Where the whole file is refused, nothing of it is used and the message says so.
    log.Clear();
    assets.Write("DataAssets/WholeRanged.json", c.json);
    EXPECT_FALSE(engine::Resources::Load<WholeRanged>("DataAssets/WholeRanged"));
    EXPECT_TRUE(testsupport::HasError(log, "DataAssets/WholeRanged.json: not used, for the values refused above"));
  }

  // Both ends are inside.
  log.Clear();
  engine::Resources::UnloadAll();
  assets.Write("DataAssets/Ranged.json",
               R"({"count": 100, "size": 0.5, "plain": 3e38, "at": [-1000, 0, 1000], "items": [1, 2, 3]})");
  // Read as the all-or-nothing type on purpose: if a single limit value were refused, the load
  // would give null. The 3e38 for plain is just under the largest float, about 3.4e38.
  auto r = engine::Resources::Load<WholeRanged>("DataAssets/Ranged");
  ASSERT_TRUE(r);
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().message;
  EXPECT_EQ(r->count, 100);
  EXPECT_EQ(r->size, 0.5f);
  EXPECT_EQ(r->at, core::Vec3(-1000.0f, 0.0f, 1000.0f));
  EXPECT_EQ(r->items, (std::vector<int>{1, 2, 3}));
}

// A PNG signature and header chunk claiming a size, with no pixels after it.
std::string PngHeader(uint32_t width, uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  // PNG stores its integers with the highest byte first. For 10000, which is 0x2710, this appends
  // 00 00 27 10.
  auto be32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xff);
  };
  // The length of the header's data: 4 bytes of width, 4 of height and the 5 bytes that follow
  // them.
  be32(13);
  png += "IHDR";
  be32(width);
  be32(height);
  // The length is given because the literal contains zero bytes; without it the string would end
  // after the first two.
  png += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  be32(0);                                        // checksum, not checked by the reader
  return png;
}

// Image data may begin with an empty chunk (the format allows it); the picture reads as it is.
TEST_F(ResourcesTest, PictureWhoseImageDataStartsWithAnEmptyChunkLoads) {
  static const char kPng[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06"
      "\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x00\x49\x44\x41\x54\x35\xaf\x06\x1e\x00\x00\x00\x0d\x49\x44"
      "\x41\x54\x78\x9c\x63\xf8\xaf\x20\xf0\x1f\x00\x05\x80\x02\x2f\x1a\xe1\x03\x4f\x00\x00\x00\x00\x49\x45"
      "\x4e\x44\xae\x42\x60\x82";
  // The picture contains zero bytes, so its length comes from the array, less the terminating zero
  // that the compiler adds.
  assets.Write("Textures/Spare.png", std::string(kPng, sizeof kPng - 1));
  const std::shared_ptr<engine::Texture> tex = engine::Resources::Load<engine::Texture>("Textures/Spare");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 1);
  EXPECT_EQ(tex->height(), 1);
  const engine::Color c = tex->GetPixel(0, 0);
  // Colours run from 0 to 1, so a stored byte is divided by 255. One step is about 0.0039, which
  // makes the tolerance of 0.001 tight enough to catch a channel that is off by one.
  EXPECT_NEAR(c.r, 1.0f, 1e-3f);
  EXPECT_NEAR(c.g, 32.0f / 255.0f, 1e-3f);
  EXPECT_NEAR(c.b, 16.0f / 255.0f, 1e-3f);
}

TEST_F(ResourcesTest, FilesThatCannotBeUsedAreNamedAsTheyAreWithTheReason) {
  struct Case {
    const char* file;
    // A std::string and not a char pointer, because PngHeader returns text with zero bytes inside
    // it.
    std::string contents;
    // Each case loads a different asset type, which is a template argument, so the call is wrapped
    // in a function that reports only whether something came back.
    std::function<bool()> load;
    const char* error;
  };
  // The huge picture is a header with no pixels, so its size must be judged from the header alone:
  // 10000 is over the limit of 8192. The first mesh has 2 numbers where points need 3 each, and in
  // the loose one the second submesh is a plain 1. 1e400 is beyond a double, which ends near
  // 1.8e308.
  const Case cases[] = {
      {"Textures/Garbage.png", "not a picture",
       [] { return engine::Resources::Load<engine::Texture>("Textures/Garbage") != nullptr; },
       "Textures/Garbage.png: not a readable picture: "},
      {"Textures/Huge.png", PngHeader(10000, 10000),
       [] { return engine::Resources::Load<engine::Texture>("Textures/Huge") != nullptr; },
       "Textures/Huge.png: the picture is 10000x10000 pixels, more than 8192 on a side"},
      // The mesh's file ends in .mesh.json, and the message says so.
      {"Meshes/Body.mesh.json", R"({"vertices": [1, 2]})",
       [] { return engine::Resources::Load<engine::Mesh>("Meshes/Body") != nullptr; },
       "Meshes/Body.mesh.json: \"vertices\" must be a flat number array of 3s"},
      {"Meshes/Flat.mesh.json", R"({"vertices": [0, 0, 0], "submeshes": "uv"})",
       [] { return engine::Resources::Load<engine::Mesh>("Meshes/Flat") != nullptr; },
       "Meshes/Flat.mesh.json: \"submeshes\" must be an array of index arrays"},
      {"Meshes/Loose.mesh.json", R"({"vertices": [0, 0, 0], "submeshes": [[0, 0, 0], 1]})",
       [] { return engine::Resources::Load<engine::Mesh>("Meshes/Loose") != nullptr; },
       "Meshes/Loose.mesh.json: \"submeshes\" must be an array of index arrays"},
      // Well-formed numbers beyond a double are refused like a syntax error, by any reader.
      {"DataAssets/Far.json", R"({"mode": -1e400})",
       [] { return engine::Resources::Load<engine::JsonAsset>("DataAssets/Far") != nullptr; },
       "DataAssets/Far.json: a number is too large: number overflow parsing '-1e400'"},
      {"Meshes/Far.mesh.json", R"({"vertices": [1e400, 0, 0]})",
       [] { return engine::Resources::Load<engine::Mesh>("Meshes/Far") != nullptr; },
       "Meshes/Far.mesh.json: a number is too large: number overflow parsing '1e400'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    log.Clear();
    // Each case has a path of its own, so no unloading is needed between them.
    assets.Write(c.file, c.contents);
    EXPECT_FALSE(c.load());
    EXPECT_TRUE(testsupport::HasError(log, c.error)) << (log.Lines().empty() ? "" : log.Lines().back().message);
  }
}

}  // namespace

namespace {

TEST_F(ResourcesTest, AFileThatFailsIsToldOnceHoweverOftenItIsAskedForAndReadAgainOnceItChanges) {
  struct Case {
    const char* file;
    const char* contents;
    std::function<bool()> load;
    const char* error;
  };
  // In "{" the input ends just after the brace, which is why the error is placed at column 2.
  const Case cases[] = {
      {"DataAssets/Broken.json", "{",
       [] { return engine::Resources::Load<engine::JsonAsset>("DataAssets/Broken") != nullptr; },
       "DataAssets/Broken.json: syntax error at line 1, column 2"},
      {"Sounds/Broken.wav", "RIFF",
       [] { return engine::Resources::Load<engine::AudioClip>("Sounds/Broken") != nullptr; },
       "Sounds/Broken.wav: file is 4 bytes, too short for a RIFF header"},
      {"Textures/Broken.png", "junk",
       [] { return engine::Resources::Load<engine::Texture>("Textures/Broken") != nullptr; },
       "Textures/Broken.png: not a readable picture: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    log.Clear();
    assets.Write(c.file, c.contents);
    // Every car of a race asks for its sounds and pictures.
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(c.load());
    // After twelve failed loads there must be exactly one line, so a failure has to be remembered
    // as well as a success. Clearing the log at the start of each case keeps the count to that
    // file.
    ASSERT_EQ(log.Lines().size(), 1u) << log.Lines().back().message;
    EXPECT_TRUE(testsupport::HasError(log, c.error)) << log.Lines().front().message;
  }

  // Once the file is mended, it is read again.
  assets.Write("DataAssets/Broken.json", "{}");
  // There is no unload before this. An asset that loaded well stays as it was until it is
  // unloaded, but one that failed is tried again once its file has changed.
  EXPECT_TRUE(engine::Resources::Load<engine::JsonAsset>("DataAssets/Broken"));
}

}  // namespace
