/*
 * Holds the non-template half of field reflection: error reporting with a place, deferred
 * references, colour parsing and component dumps. Readers push a segment before each nested value
 * and pop it after, so an error raised in between names where it happened. References wait in a
 * queue until ResolveReferences runs, which has to come after the whole tree is read.
 */
#include "engine/data/Reflection.h"

#include <cctype>
#include <cstdio>

#include "core/Log.h"

namespace engine {

std::string Within::Text() const { return detail::NumberText(min) + ".." + detail::NumberText(max); }

std::string ReadContext::Place() const {
  std::string out;
  for (const Segment& s : place_) {
    // An index joins its array without a slash: "wheels", "[2]", "radius" gives
    // "wheels[2]/radius".
    if (!out.empty() && !s.index) out += '/';
    out += s.text;
  }
  return out;
}

void ReadContext::Error(std::string_view problem) {
  // Counted before the silent check, so errorCount() is the same for a silenced read.
  ++errors_;
  if (silent_) return;
  const std::string place = Place();
  std::string line = file_;
  if (!place.empty()) line += ": " + place;
  line += ": ";
  line += problem;
  core::Log::Error(line);
}

void ReadContext::ResolveReferences(const RefResolver* resolver) {
  std::vector<Pending> pending;
  // The queue is emptied first, so a fixup that defers another cannot disturb this loop; the new
  // one waits for the next call.
  pending.swap(fixups_);
  const std::vector<Segment> saved = place_;
  for (Pending& p : pending) {
    // Errors from a fixup name the field that held the reference, not where reading has got to
    // since.
    place_ = p.place;
    if (resolver == nullptr) {
      Error("references to objects only work inside a scene or template");
    } else {
      p.fixup(*resolver, *this);
    }
  }
  place_ = saved;
}

namespace detail {

std::string JsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unusable value";
  }
}

std::string NumberText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // tolower is undefined for a negative char, hence the unsigned cast.
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return 10 + c - 'a';
  return -1;
}
}  // namespace

// Three-channel input leaves rgba[3] alone, so the caller presets alpha. "#FF8000" gives 1,
// 128/255 (about 0.502) and 0. On failure rgba may be partly overwritten.
bool ReadColorChannels(const Json& j, ReadContext& ctx, float rgba[4]) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      bool ok = true;
      const int channels = s.size() == 9 ? 4 : 3;
      for (int i = 0; i < channels; ++i) {
        const int hi = HexDigit(s[static_cast<size_t>(1 + i * 2)]);
        const int lo = HexDigit(s[static_cast<size_t>(2 + i * 2)]);
        ok = ok && hi >= 0 && lo >= 0;
        rgba[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) return true;
    }
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4) &&
             std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); })) {
    for (size_t i = 0; i < j.size(); ++i) rgba[i] = j[i].get<float>();
    return true;
  }
  ctx.Error("expected a colour [r, g, b(, a)] or \"#RRGGBB(AA)\", found " + JsonKind(j));
  return false;
}

}  // namespace detail

Json DumpComponent(const Component& component, WriteContext* ctx) {
  WriteContext plain;
  // Without a caller's context, `plain` has no reference function, so references are written as
  // null.
  WriteContext& use = ctx != nullptr ? *ctx : plain;
  Json out = Json::object();
  out["type"] = component.type().name;
  if (!component.enabled()) out["enabled"] = false;
  // An unregistered type yields just its name and, when disabled, the enabled flag.
  if (const ComponentReflection* r = ReflectionOf(component.type())) {
    Json fields = r->write(component, use);
    for (auto it = fields.begin(); it != fields.end(); ++it) out[it.key()] = it.value();
  }
  return out;
}

}  // namespace engine
