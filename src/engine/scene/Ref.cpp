/*
 * Hands out object ids from one process-wide counter, starting at 1.
 */
#include "engine/scene/Ref.h"

namespace engine {

int Object::NextId() {
  static int last = 0;
  return ++last;
}

}  // namespace engine
