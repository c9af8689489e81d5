/*
 * Compares the current language with the stored key every frame and swaps the image only when they
 * differ.
 */
#include "platform/LocalizationImage.h"

#include "engine/data/Reflection.h"
#include "engine/ui/UIImage.h"
#include "platform/LocalizationManager.h"

namespace game {

VAROKETT_COMPONENT(LocalizationImage);

void LocalizationImage::Repaint() {
  const std::string& language = LocalizationManager::GetInstance().language;
  if (key == language) return;
  // Stored before the image checks, so an unsupported language is not retried each frame.
  key = language;
  engine::UIImage* image = GetComponent<engine::UIImage>();
  if (image == nullptr) return;
  if (language == LocalizationManager::chinese) image->texture = zh;
  if (language == LocalizationManager::english) image->texture = en;
}

}  // namespace game
