// Writes the game's generated sound set as WAV files: soundgen OUTPUT_DIR
// (the files land in OUTPUT_DIR/Sounds/NAME.wav, resource paths "Sounds/NAME").
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/SoundSet.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Sounds";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "soundgen: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  int written = 0;
  for (const game::GeneratedSound& sound : game::GenerateSoundSet()) {
    const std::filesystem::path file = folder / (sound.name + ".wav");
    if (!sound.clip->SaveWavFile(file.string())) return 1;
    ++written;
  }
  std::printf("soundgen: wrote %d sounds to %s\n", written, folder.c_str());
  return 0;
}
