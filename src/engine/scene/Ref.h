#pragma once
// Weak handles to entities and components: they read as empty once the target is
// destroyed, so nothing dangles. A handle is a shared liveness token plus a cast.
#include <memory>

namespace engine {

class Object;

// Shared between an object and every handle to it; cleared when the object dies.
struct Liveness {
  Object* object = nullptr;
};

class Object {
 public:
  Object() : liveness_(std::make_shared<Liveness>(Liveness{this})), id_(NextId()) {}
  virtual ~Object() { liveness_->object = nullptr; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique for the life of the program.
  int id() const { return id_; }
  // False from the moment the object is destroyed (before its memory is released).
  bool alive() const { return liveness_->object != nullptr; }
  // The token weak handles share; the scheduler keeps one to outlive-check owners.
  const std::shared_ptr<Liveness>& liveness() const { return liveness_; }

 protected:
  void MarkDead() { liveness_->object = nullptr; }

 private:
  template <class T>
  friend class Ref;
  static int NextId();
  std::shared_ptr<Liveness> liveness_;
  int id_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : liveness_(target ? target->liveness_ : nullptr) {}
  Ref(T& target) : liveness_(target.liveness_) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : liveness_(other.liveness_) {}

  T* get() const { return liveness_ && liveness_->object ? static_cast<T*>(liveness_->object) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  void reset() { liveness_.reset(); }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<Liveness> liveness_;
};

}  // namespace engine
