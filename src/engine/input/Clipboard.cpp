/*
 * Hands text to SDL's clipboard while its video subsystem is up, and keeps the last set text in
 * one program-wide string that is read back when video is down.
 */
#include "engine/input/Clipboard.h"

#include <SDL.h>

#include "core/Log.h"

namespace engine {

namespace {
std::string& Kept() {
  static std::string text;
  return text;
}
}  // namespace

bool Clipboard::SetText(const std::string& text) {
  Kept() = text;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    core::Log::Warning(std::string("The clipboard refused the text: ") + SDL_GetError());
    return false;
  }
  return true;
}

std::string Clipboard::Text() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return Kept();
  char* text = SDL_GetClipboardText();
  std::string copy = text != nullptr ? text : "";
  // SDL allocated this text, so SDL frees it once it is copied.
  SDL_free(text);
  return copy;
}

}  // namespace engine
