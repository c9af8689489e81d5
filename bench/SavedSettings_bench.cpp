// The saved-settings store: one durable write (committed and synced before it returns)
// and one read of a key, on a store in a scratch folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/Log.h"
#include "engine/save/SavedSettings.h"

namespace {

class ScratchStore {
 public:
  ScratchStore() {
    // mkdtemp overwrites the six X characters in place, hence a mutable string rather than a
    // literal. If it fails, dir_ stays empty and the destructor skips the removal.
    std::string pattern = (std::filesystem::temp_directory_path() / "varokett-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    core::LogCapture quiet;
    store_ = engine::SavedSettings::Open(engine::SavedSettings::FileIn(dir_));
  }
  ~ScratchStore() {
    // The store goes first, so it is destroyed before the folder it works in is deleted; left to
    // itself the member would outlive this body.
    store_.reset();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  engine::SavedSettings* operator->() { return store_.get(); }
  explicit operator bool() const { return static_cast<bool>(store_); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<engine::SavedSettings> store_;
};

void SavesWrite(benchmark::State& state) {
  ScratchStore store;
  if (!store) {
    state.SkipWithError("could not open a store");
    return;
  }
  int coins = 0;
  for (auto _ : state) {
    // The pre-increment gives each pass a new value (1, 2, 3, ...), so no write repeats the one
    // before it.
    if (!store->SetInt("Coins", ++coins)) {
      state.SkipWithError("write failed");
      break;
    }
  }
}
BENCHMARK(SavesWrite)->Name("Saves/Write")->Unit(benchmark::kMicrosecond);

void SavesRead(benchmark::State& state) {
  ScratchStore store;
  if (!store) {
    state.SkipWithError("could not open a store");
    return;
  }
  // Fills the store before the timed loop, so the read has to find its key among 201.
  for (int i = 0; i < 200; ++i) store->SetInt("CarLocked" + std::to_string(i), 1);
  store->SetInt("Coins", 2500);
  for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("Coins", 2000));
}
BENCHMARK(SavesRead)->Name("Saves/Read")->Unit(benchmark::kMicrosecond);

}  // namespace
