#pragma once
// Field reflection: reading, writing and copying the fields a record lists in its Visit
// (see Fields.h for how a record declares them and names its enums).
//
// A component registers in its .cpp with VAROKETT_COMPONENT(Type); so scene files can name
// it. That one list drives loading from JSON (ReadValue), copying with references remapped
// into the copy (CopyFields), and debug dumps (WriteValue).
//
// JSON forms: bool, numbers, strings; enums by name (when EnumNames<E> is specialised)
// or number; arrays for std::vector; objects for nested records; [x, y(, z(, w))] for
// vectors; a quaternion as [x, y, z] Euler degrees or [x, y, z, w]; a colour as
// [r, g, b(, a)] in 0..1 or "#RRGGBB(AA)"; a Ref<> as an object path "Root/Child" from
// the file's top-level objects, an id number, or {"id": n}; null for an empty Ref.
// Types with their own `ReadJson`/`WriteJson` members (AssetRef) read themselves.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Math.h"
#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/data/Resources.h"
#include "engine/scene/Entity.h"

namespace engine {

// ---- reading context -----------------------------------------------------------

class ReadContext;

// Finds the entity a reference names inside the tree being loaded.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // Logs through ctx and returns null when the reference names nothing.
  virtual Entity* FindEntity(const Json& ref, ReadContext& ctx) const = 0;
};

// Where a load is (file and place inside it) and what it still has to resolve.
// Errors read "<file>: <place>: <problem>", e.g. "Scenes/Track.json: Cars/CarInfo/wheels[2]/radius: ...".
class ReadContext {
 public:
  explicit ReadContext(std::string file) : file_(std::move(file)) {}
  ReadContext(const ReadContext&) = delete;
  ReadContext& operator=(const ReadContext&) = delete;

  const std::string& file() const { return file_; }
  void Push(std::string_view segment) { place_.push_back({std::string(segment), false}); }
  void PushIndex(size_t index) { place_.push_back({"[" + std::to_string(index) + "]", true}); }
  void Pop() { place_.pop_back(); }
  std::string Place() const;

  void Error(std::string_view problem);
  int errorCount() const { return errors_; }
  // A value refused for being outside its sound range (also an error).
  void Refuse(std::string_view problem) {
    ++refusals_;
    Error(problem);
  }
  int refusalCount() const { return refusals_; }

  // Set by loaders that refuse a file with a refused value in it (a track description, a
  // template): the message then leaves out what the field would have kept.
  void RefuseWholeFile() { wholeFile_ = true; }
  bool refusesWholeFile() const { return wholeFile_; }
  // Counts errors without logging them: the file was read before and said so then.
  void Silence() { silent_ = true; }

  // References are resolved once the whole tree exists.
  using Fixup = std::function<void(const RefResolver&, ReadContext&)>;
  void Defer(Fixup fixup) { fixups_.push_back({place_, std::move(fixup)}); }
  // Runs the deferred references; without a resolver each one is an error.
  void ResolveReferences(const RefResolver* resolver);

 private:
  struct Segment {
    std::string text;
    bool index;
  };
  struct Pending {
    std::vector<Segment> place;
    Fixup fixup;
  };
  std::string file_;
  std::vector<Segment> place_;
  std::vector<Pending> fixups_;
  int errors_ = 0;
  int refusals_ = 0;
  bool wholeFile_ = false;
  bool silent_ = false;
};

// How a dump writes references (object paths relative to what is being dumped).
struct WriteContext {
  std::function<Json(const Object*)> reference;
};

// Original object -> its copy, for references inside a copied tree.
using RemapTable = std::unordered_map<const Object*, Object*>;

// ---- type traits -----------------------------------------------------------------

namespace detail {

struct AnyVisitor {
  template <class F>
  void operator()(std::string_view, F&) {}
  template <class F>
  void operator()(std::string_view, F&, const Within&) {}
};

template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};

template <class T>
struct RefTarget {
  using type = void;
};
template <class U>
struct RefTarget<Ref<U>> {
  using type = U;
};

template <class T>
struct SharedPtr : std::false_type {};
template <class U>
struct SharedPtr<std::shared_ptr<U>> : std::true_type {
  using element = U;
};

template <class T>
struct GlmVec : std::false_type {};
template <glm::length_t N, class U, glm::qualifier Q>
struct GlmVec<glm::vec<N, U, Q>> : std::true_type {
  static constexpr int size = N;
  using scalar = U;
};

template <class T>
struct GlmQuat : std::false_type {};
template <class U, glm::qualifier Q>
struct GlmQuat<glm::qua<U, Q>> : std::true_type {};

}  // namespace detail

template <class T>
concept Record = requires(T& t, detail::AnyVisitor& v) {
  t.Visit(v);
};

template <class T>
concept AssetLoadable = Record<T> || !requires {
  AssetLoader<T>::kDataAsset;
};

template <class T>
concept SelfReading = requires(T& t, const T& ct, const Json& j, ReadContext& rc, WriteContext& wc) {
  { t.ReadJson(j, rc) } -> std::same_as<bool>;
  { ct.WriteJson(wc) } -> std::same_as<Json>;
};

template <class T>
concept ColorLike = !Record<T> && requires(T & t) {
  t.r;
  t.g;
  t.b;
  t.a;
};

template <class T>
concept RefType = !std::is_void_v<typename detail::RefTarget<T>::type>;

// Values that can hold no references: copying never needs to walk them.
template <class T>
concept PlainValue = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
    detail::GlmVec<T>::value || detail::GlmQuat<T>::value || ColorLike<T>;

// ---- reading ---------------------------------------------------------------------

template <class T>
bool ReadValue(T& out, const Json& j, ReadContext& ctx);
template <class T>
bool ReadWithin(T& out, const Json& j, ReadContext& ctx, const Within& within);

namespace detail {
bool ReadColorChannels(const Json& j, ReadContext& ctx, float rgba[4]);
std::string JsonKind(const Json& j);
// A number as a file would write it (2e+07, 0.02, -16).
std::string NumberText(double value);
// A JSON number that fits the floating-point type; anything larger is refused, since it
// would read as infinity.
template <class T>
bool ReadFloat(T& out, const Json& j, ReadContext& ctx) {
  if (!j.is_number()) return false;
  const double value = j.get<double>();
  if (!(std::abs(value) <= static_cast<double>(std::numeric_limits<T>::max()))) {
    ctx.Refuse(NumberText(value) + " is too large a number for this field");
    return false;
  }
  out = static_cast<T>(value);
  return true;
}
}  // namespace detail

// Visitor that reads a record's fields from one JSON object and reports keys it never asked for.
class FieldReader {
 public:
  FieldReader(const Json& object, ReadContext& ctx) : object_(object), ctx_(ctx) {}

  template <class F>
  void operator()(std::string_view name, F& field) {
    auto it = object_.find(name);
    if (it == object_.end()) return;
    consumed_.push_back(name);
    ctx_.Push(name);
    ReadValue(field, *it, ctx_);
    ctx_.Pop();
  }
  template <class F>
  void operator()(std::string_view name, F& field, const Within& within) {
    auto it = object_.find(name);
    if (it == object_.end()) return;
    consumed_.push_back(name);
    ctx_.Push(name);
    ReadWithin(field, *it, ctx_, within);
    ctx_.Pop();
  }

  // Keys the record does not have, except the reserved ones the caller reads itself.
  void ReportUnknown(std::initializer_list<std::string_view> reserved = {}) {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      const std::string& key = it.key();
      bool known = false;
      for (std::string_view c : consumed_) known = known || c == key;
      for (std::string_view r : reserved) known = known || r == key;
      if (!known) {
        ctx_.Push(key);
        ctx_.Error("unknown field");
        ctx_.Pop();
      }
    }
  }

 private:
  const Json& object_;
  ReadContext& ctx_;
  std::vector<std::string_view> consumed_;
};

// Reads the fields of a record from a JSON object (fields it omits keep their values).
template <Record T>
void ReadFields(T& record, const Json& object, ReadContext& ctx,
                std::initializer_list<std::string_view> reserved = {}) {
  if (!object.is_object()) {
    ctx.Error("expected an object, found " + detail::JsonKind(object));
    return;
  }
  FieldReader reader(object, ctx);
  record.Visit(reader);
  reader.ReportUnknown(reserved);
}

template <class T>
bool ReadValue(T& out, const Json& j, ReadContext& ctx) {
  using detail::JsonKind;
  if constexpr (SelfReading<T>) {
    return out.ReadJson(j, ctx);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) {
      ctx.Error("expected true or false, found " + JsonKind(j));
      return false;
    }
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    double value = 0.0;
    if (j.is_number_integer()) {
      value = static_cast<double>(j.get<long long>());
    } else if (j.is_number_float() && j.get<double>() == static_cast<double>(static_cast<long long>(j.get<double>()))) {
      value = j.get<double>();
    } else {
      ctx.Error("expected an integer, found " + JsonKind(j));
      return false;
    }
    if (value < static_cast<double>(std::numeric_limits<T>::min()) ||
        value > static_cast<double>(std::numeric_limits<T>::max())) {
      ctx.Error("integer " + j.dump() + " is out of range");
      return false;
    }
    out = static_cast<T>(value);
    return true;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) {
      ctx.Error("expected a number, found " + JsonKind(j));
      return false;
    }
    return detail::ReadFloat(out, j, ctx);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) {
      ctx.Error("expected a string, found " + JsonKind(j));
      return false;
    }
    out = j.get<std::string>();
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    if (j.is_string()) {
      if (EnumFromName(j.get<std::string>(), out)) return true;
      std::string names;
      if constexpr (NamedEnum<T>) {
        for (const auto& e : EnumNames<T>::entries) names += (names.empty() ? "" : ", ") + std::string(e.name);
      }
      ctx.Error("unknown value " + j.dump() + (names.empty() ? " (give a number)" : " (one of " + names + ")"));
      return false;
    }
    U raw{};
    if (!j.is_number_integer() || !ReadValue(raw, j, ctx)) {
      if (!j.is_number_integer()) ctx.Error("expected a name or a number, found " + JsonKind(j));
      return false;
    }
    if constexpr (NamedEnum<T>) {
      if (EnumName(static_cast<T>(raw)).empty()) {
        ctx.Error("no value numbered " + j.dump());
        return false;
      }
    }
    out = static_cast<T>(raw);
    return true;
  } else if constexpr (detail::IsVector<T>::value) {
    if (!j.is_array()) {
      ctx.Error("expected an array, found " + JsonKind(j));
      return false;
    }
    using E = typename T::value_type;
    T items(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.PushIndex(i);
      if constexpr (std::is_same_v<E, bool>) {
        bool b = false;
        ok = ReadValue(b, j[i], ctx) && ok;
        items[i] = b;
      } else {
        ok = ReadValue(items[i], j[i], ctx) && ok;
      }
      ctx.Pop();
    }
    // Moving keeps the element storage, so deferred references into it stay valid.
    out = std::move(items);
    return ok;
  } else if constexpr (detail::GlmVec<T>::value) {
    constexpr int n = detail::GlmVec<T>::size;
    if (!j.is_array() || static_cast<int>(j.size()) != n) {
      ctx.Error("expected an array of " + std::to_string(n) + " numbers, found " + JsonKind(j));
      return false;
    }
    T v{};
    for (int i = 0; i < n; ++i) {
      if (!j[static_cast<size_t>(i)].is_number()) {
        ctx.Error("expected an array of " + std::to_string(n) + " numbers");
        return false;
      }
      if constexpr (std::is_floating_point_v<typename detail::GlmVec<T>::scalar>) {
        if (!detail::ReadFloat(v[i], j[static_cast<size_t>(i)], ctx)) return false;
      } else {
        v[i] = j[static_cast<size_t>(i)].get<typename detail::GlmVec<T>::scalar>();
      }
    }
    out = v;
    return true;
  } else if constexpr (detail::GlmQuat<T>::value) {
    const bool numbers = j.is_array() && std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); });
    if (numbers && j.size() == 3) {
      out = core::Euler(core::Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()));
      return true;
    }
    if (numbers && j.size() == 4) {
      const core::Quat q(j[3].get<float>(), j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
      const float length = glm::length(q);
      if (length < 1e-6f) {
        ctx.Error("a quaternion of length 0 is no rotation");
        return false;
      }
      // Written values read back bit for bit; only visibly unnormalised ones are fixed.
      out = std::abs(length - 1.0f) > 1e-6f ? q / length : q;
      return true;
    }
    ctx.Error("expected Euler degrees [x, y, z] or a quaternion [x, y, z, w], found " + JsonKind(j));
    return false;
  } else if constexpr (ColorLike<T>) {
    float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!detail::ReadColorChannels(j, ctx, c)) return false;
    out.r = c[0];
    out.g = c[1];
    out.b = c[2];
    out.a = c[3];
    return true;
  } else if constexpr (RefType<T>) {
    using U = typename detail::RefTarget<T>::type;
    if (j.is_null()) {
      out.reset();
      return true;
    }
    if (!j.is_string() && !j.is_number_integer() && !(j.is_object() && j.contains("id"))) {
      ctx.Error("expected an object path, an id or {\"id\": n}, found " + JsonKind(j));
      return false;
    }
    out.reset();
    T* field = &out;
    ctx.Defer([field, ref = j](const RefResolver& resolver, ReadContext& c) {
      Entity* e = resolver.FindEntity(ref, c);
      if (e == nullptr) return;
      if constexpr (std::is_same_v<U, Entity>) {
        *field = e;
      } else {
        static_assert(std::is_base_of_v<Component, U>, "Ref<> fields name entities or components");
        if (U* comp = e->GetComponent<U>()) {
          *field = comp;
        } else {
          c.Error("object '" + e->name() + "' has no " + detail::ShortTypeName(typeid(U)));
        }
      }
    });
    return true;
  } else if constexpr (detail::SharedPtr<T>::value) {
    // A shared asset: by resource path, or (for records) written out in place.
    using U = typename detail::SharedPtr<T>::element;
    if (j.is_null()) {
      out.reset();
      return true;
    }
    if (j.is_string()) {
      if constexpr (AssetLoadable<U>) {
        std::string whyNot;
        std::shared_ptr<U> asset = LoadAssetByPath<U>(j.get<std::string>(), &whyNot);
        if (!asset) ctx.Error("missing asset: " + whyNot);
        out = asset;
        return asset != nullptr;
      }
    }
    if constexpr (Record<U>) {
      if (j.is_object()) {
        auto value = std::make_shared<U>();
        ReadFields(*value, j, ctx);
        out = std::move(value);
        return true;
      }
    }
    ctx.Error(std::string(AssetLoadable<U> ? "expected a resource path" : "this field cannot be set from a file") +
              ", found " + JsonKind(j));
    return false;
  } else if constexpr (Record<T>) {
    ReadFields(out, j, ctx);
    return j.is_object();
  } else {
    static_assert(sizeof(T) == 0, "this field type cannot be read from JSON");
    return false;
  }
}

// Reads a value that must lie within a range (see Within); a value outside is refused
// and `out` keeps what it had.
template <class T>
bool ReadWithin(T& out, const Json& j, ReadContext& ctx, const Within& within) {
  auto refuse = [&](const std::string& problem, const std::string& kept) {
    ctx.Refuse(problem + (ctx.refusesWholeFile() || kept.empty() ? "" : "; keeping " + kept));
    return false;
  };
  if constexpr (detail::IsVector<T>::value) {
    // Checked before reading, so a huge count is never allocated.
    if (j.is_array() && !within.Contains(static_cast<double>(j.size()))) {
      return refuse(std::to_string(j.size()) + " items, where " + within.Text() + " are allowed", "");
    }
    return ReadValue(out, j, ctx);
  } else if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    // The number as written is checked, so one too large for the field says so too.
    if (j.is_number() && !within.Contains(j.get<double>())) {
      return refuse(detail::NumberText(j.get<double>()) + " is outside " + within.Text(),
                    detail::NumberText(static_cast<double>(out)));
    }
    return ReadValue(out, j, ctx);
  } else if constexpr (detail::GlmVec<T>::value) {
    if (j.is_array()) {
      for (const Json& component : j) {
        if (!component.is_number() || within.Contains(component.get<double>())) continue;
        std::string kept;
        for (int k = 0; k < detail::GlmVec<T>::size; ++k) {
          kept += (k == 0 ? "[" : ", ") + detail::NumberText(static_cast<double>(out[k]));
        }
        return refuse(detail::NumberText(component.get<double>()) + " is outside " + within.Text(), kept + "]");
      }
    }
    return ReadValue(out, j, ctx);
  } else {
    static_assert(sizeof(T) == 0, "a range fits numbers, vectors and arrays");
    return false;
  }
}

// ---- writing ---------------------------------------------------------------------

template <class T>
Json WriteValue(const T& value, WriteContext& ctx);

class FieldWriter {
 public:
  FieldWriter(Json& object, WriteContext& ctx) : object_(object), ctx_(ctx) {}
  template <class F>
  void operator()(std::string_view name, F& field) {
    object_[std::string(name)] = WriteValue(field, ctx_);
  }
  template <class F>
  void operator()(std::string_view name, F& field, const Within&) {
    (*this)(name, field);
  }

 private:
  Json& object_;
  WriteContext& ctx_;
};

template <Record T>
Json WriteFields(const T& record, WriteContext& ctx) {
  Json object = Json::object();
  FieldWriter writer(object, ctx);
  // Visit is one list for reading and writing; writing does not change the record.
  const_cast<T&>(record).Visit(writer);
  return object;
}

template <class T>
Json WriteValue(const T& value, WriteContext& ctx) {
  if constexpr (SelfReading<T>) {
    return value.WriteJson(ctx);
  } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return Json(value);
  } else if constexpr (std::is_enum_v<T>) {
    const std::string_view name = EnumName(value);
    if (!name.empty()) return Json(std::string(name));
    return Json(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (detail::IsVector<T>::value) {
    Json array = Json::array();
    for (const auto& item : value) {
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        array.push_back(static_cast<bool>(item));
      } else {
        array.push_back(WriteValue(item, ctx));
      }
    }
    return array;
  } else if constexpr (detail::GlmVec<T>::value) {
    Json array = Json::array();
    for (int i = 0; i < detail::GlmVec<T>::size; ++i) array.push_back(value[i]);
    return array;
  } else if constexpr (detail::GlmQuat<T>::value) {
    return Json::array({value.x, value.y, value.z, value.w});
  } else if constexpr (ColorLike<T>) {
    return Json::array({value.r, value.g, value.b, value.a});
  } else if constexpr (RefType<T>) {
    const Object* target = value.get();
    if (target == nullptr || !ctx.reference) return nullptr;
    return ctx.reference(target);
  } else if constexpr (detail::SharedPtr<T>::value) {
    using U = typename detail::SharedPtr<T>::element;
    if constexpr (Record<U>) {
      if (value) return WriteFields(*value, ctx);
    }
    return nullptr;
  } else if constexpr (Record<T>) {
    return WriteFields(value, ctx);
  } else {
    static_assert(sizeof(T) == 0, "this field type cannot be written to JSON");
    return nullptr;
  }
}

// ---- copying ---------------------------------------------------------------------

template <class T>
void RemapValue(T& value, const RemapTable& table);

class RemapVisitor {
 public:
  explicit RemapVisitor(const RemapTable& table) : table_(table) {}
  template <class F>
  void operator()(std::string_view, F& field) {
    RemapValue(field, table_);
  }
  template <class F>
  void operator()(std::string_view, F& field, const Within&) {
    RemapValue(field, table_);
  }

 private:
  const RemapTable& table_;
};

// Points references into the original tree at the same objects in the copy; references
// to anything outside the copied tree are left as they are.
template <class T>
void RemapValue(T& value, const RemapTable& table) {
  if constexpr (RefType<T>) {
    using U = typename detail::RefTarget<T>::type;
    if (const U* target = value.get()) {
      auto it = table.find(static_cast<const Object*>(target));
      if (it != table.end()) value = Ref<U>(static_cast<U*>(it->second));
    }
  } else if constexpr (detail::IsVector<T>::value) {
    if constexpr (!PlainValue<typename T::value_type>) {
      for (auto& item : value) RemapValue(item, table);
    }
  } else if constexpr (Record<T> && !SelfReading<T>) {
    RemapVisitor visitor(table);
    value.Visit(visitor);
  }
}

namespace detail {
class FieldCollector {
 public:
  template <class F>
  void operator()(std::string_view, F& field) {
    fields.push_back(&field);
  }
  template <class F>
  void operator()(std::string_view, F& field, const Within&) {
    fields.push_back(&field);
  }
  std::vector<void*> fields;
};

class FieldCopier {
 public:
  FieldCopier(const std::vector<void*>& source, const RemapTable& table) : source_(source), table_(table) {}
  template <class F>
  void operator()(std::string_view, F& field) {
    field = *static_cast<const F*>(source_[next_++]);
    RemapValue(field, table_);
  }
  template <class F>
  void operator()(std::string_view name, F& field, const Within&) {
    (*this)(name, field);
  }

 private:
  const std::vector<void*>& source_;
  const RemapTable& table_;
  size_t next_ = 0;
};
}  // namespace detail

// Copies every visited field of `source` into `target`, remapping references through the table.
template <Record T>
void CopyFields(T& target, const T& source, const RemapTable& table = {}) {
  detail::FieldCollector collector;
  const_cast<T&>(source).Visit(collector);
  detail::FieldCopier copier(collector.fields, table);
  target.Visit(copier);
}

// ---- components ------------------------------------------------------------------

// The type-erased field functions a component type registers (ComponentType::reflection).
struct ComponentReflection {
  // Reads fields from a component's JSON object; `type` and `enabled` are the loader's.
  void (*read)(Component& component, const Json& object, ReadContext& ctx) = nullptr;
  Json (*write)(const Component& component, WriteContext& ctx) = nullptr;
  void (*copy)(Component& target, const Component& source, const RemapTable& table) = nullptr;
};

template <class T>
const ComponentReflection& ReflectionFor() {
  static const ComponentReflection reflection = [] {
    ComponentReflection r;
    r.read = [](Component& c, const Json& object, ReadContext& ctx) {
      if constexpr (Record<T>) {
        ReadFields(static_cast<T&>(c), object, ctx, {"type", "enabled"});
      } else {
        FieldReader reader(object, ctx);
        reader.ReportUnknown({"type", "enabled"});
      }
    };
    r.write = [](const Component& c, WriteContext& ctx) -> Json {
      if constexpr (Record<T>) {
        return WriteFields(static_cast<const T&>(c), ctx);
      } else {
        return Json::object();
      }
    };
    r.copy = [](Component& target, const Component& source, const RemapTable& table) {
      if constexpr (Record<T>) CopyFields(static_cast<T&>(target), static_cast<const T&>(source), table);
    };
    return r;
  }();
  return reflection;
}

// The registered field functions of a type, or null when it was never registered.
inline const ComponentReflection* ReflectionOf(const ComponentType& type) {
  return static_cast<const ComponentReflection*>(type.reflection);
}

template <class T>
bool RegisterComponentType() {
  ComponentType& type = ComponentTypeOf<T>();
  type.reflection = const_cast<ComponentReflection*>(&ReflectionFor<T>());
  ComponentRegistry::Register(&type);
  return true;
}

// A component's fields as JSON (debug dumps; references as null unless ctx says otherwise).
Json DumpComponent(const Component& component, WriteContext* ctx = nullptr);

// ---- assets read from JSON -------------------------------------------------------

// A JSON document kept as JSON, for data read by hand or whose type is not built yet.
struct JsonAsset {
  Json document;
};

// Reads a JSON file; a syntax error is logged with the file, line and column, and yields nullopt.
std::optional<Json> ReadJsonFile(const std::filesystem::path& file, const std::string& displayName);

template <>
struct AssetLoader<JsonAsset> {
  static constexpr std::string_view kFolder = "";
  static constexpr std::array<std::string_view, 1> kExtensions = {".json"};
  static std::shared_ptr<JsonAsset> Load(const std::filesystem::path& file, const std::string& displayName);
};

// The default kind: a data asset, a record with a Visit list stored as JSON.
template <class T>
struct AssetLoader {
  static constexpr bool kDataAsset = true;  // only the default kind has this
  static constexpr std::string_view kFolder = "";
  static constexpr std::array<std::string_view, 1> kExtensions = {".json"};
  // A record may check what no single field can (`void Check(ReadContext&)`, refusing with
  // ReadContext::Refuse), and may ask that a file with a refused value be refused whole
  // (`static constexpr bool kWholeOrNothing`).
  static std::shared_ptr<T> Load(const std::filesystem::path& file, const std::string& displayName,
                                 std::string* whyNot) {
    static_assert(Record<T>, "a data asset needs a Visit list (or give its kind an AssetLoader)");
    std::optional<Json> doc = ReadJsonFile(file, displayName);
    if (!doc) return nullptr;
    auto asset = std::make_shared<T>();
    ReadContext ctx(displayName);
    if constexpr (requires { T::kWholeOrNothing; }) ctx.RefuseWholeFile();
    ReadFields(*asset, *doc, ctx);
    if constexpr (requires(T & t) { t.Check(ctx); }) {
      if (ctx.refusalCount() == 0) asset->Check(ctx);
    }
    ctx.ResolveReferences(nullptr);
    if (ctx.refusesWholeFile() && ctx.refusalCount() > 0) {
      *whyNot = displayName + ": not used, for the values refused above";
      return nullptr;
    }
    return asset;
  }
};

template <class T>
bool AssetRef<T>::ReadJson(const Json& j, ReadContext& ctx) {
  if (j.is_null()) {
    reset();
    return true;
  }
  if (!j.is_string()) {
    ctx.Error("expected a resource path, found " + detail::JsonKind(j));
    return false;
  }
  path_ = j.get<std::string>();
  std::string whyNot;
  asset_ = Resources::TryLoad<T>(path_, &whyNot);
  if (!asset_) ctx.Error("missing asset: " + whyNot);
  return asset_ != nullptr;
}

template <class T>
Json AssetRef<T>::WriteJson(WriteContext&) const {
  return path_.empty() ? Json(nullptr) : Json(path_);
}

}  // namespace engine
