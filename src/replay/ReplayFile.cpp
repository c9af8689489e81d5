/*
 * Turns a replay record into the bytes of one file and back, and writes or reads that file on
 * disk. The body holds the event's data, then for each car a block of pose samples and a block of
 * dents, and it lies between a preamble and a checksum. Poses are stored as small changes from the
 * previous sample: encoder and decoder step the same CarCoder state in the same way, so samples
 * can be decoded only in order from the first. On reading, counts and lengths are held against the
 * bytes left before memory is taken for them, and the first fault found becomes the error text.
 */
#include "replay/ReplayFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace game {
namespace {

constexpr size_t kQuats = 5;                                       // the body, then the four wheels
constexpr float kWholeTurnBelowW = 0.26f;                          // cos(75°): a turn over 150° is written whole
constexpr float kWholeUnit = 1.0f / 32767.0f;                      // component of a rotation written whole
constexpr std::int64_t kMaxPositionUnits = std::int64_t{1} << 40;  // about a billion metres
constexpr int kMaxTurnUnits = 8192;
// 1 + 3 + 15 = 19 bytes. DecodeReplay refuses sample counts by this number, so it must not exceed
// what EncodeSample can write at the least.
constexpr size_t kMinSampleBytes = 1 + 3 + kQuats * 3;  // flags, position, one byte a turn component
constexpr size_t kMaxCars = 1024;
constexpr size_t kMaxTextBytes = 4096;
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{4} << 30;
constexpr size_t kPayloadBytesPerSample = 92;  // the recorder's pose and wheel records
constexpr std::uint64_t kMaxMeshes = 64;
constexpr std::uint64_t kMaxVertex = std::uint64_t{1} << 24;
constexpr size_t kMinChangeBytes = 2 + 6 * 4;  // mesh, vertex, position and normal
// Must hold for the smallest dent of every format read: format 2 has no kind byte, so two bytes
// are the least there.
constexpr size_t kMinDentBytes = 2;            // sample, change count
constexpr std::uint64_t kMaxContacts = 4096;   // points of one contact
constexpr size_t kContactBytes = 6 * 4;        // a point and its push, per mesh

// ---- checksum ----------------------------------------------------------------

std::uint32_t Crc32(const std::uint8_t* data, size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// ---- bytes -------------------------------------------------------------------

struct Writer {
  std::vector<std::uint8_t> out;

  void U8(std::uint8_t v) { out.push_back(v); }
  // Low byte first whatever the machine's own order: 0x0102 is written as 02 01. Reader puts
  // numbers together in the same order.
  void U16(std::uint16_t v) {
    for (int i = 0; i < 2; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  // The bits are copied as they are, so a float comes back exactly, without rounding.
  void F32(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  // Cut at the limit, because Reader::Text refuses anything longer and the whole file with it.
  void Text(const std::string& s) {
    const size_t n = std::min(s.size(), kMaxTextBytes);
    U32(static_cast<std::uint32_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Seven bits to a byte, the lowest first; the top bit says that more follow. 300 becomes AC 02:
  // the low seven bits are 2C, marked with 80, and 2 is left over.
  void Varint(std::uint64_t v) {
    while (v >= 0x80u) {
      U8(static_cast<std::uint8_t>(v | 0x80u));
      v >>= 7;
    }
    U8(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit, so small numbers of either sign stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3, and -64 to 63 fit in one byte.
  void Signed(std::int64_t v) { Varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
  void Bytes(const std::vector<std::uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
};

// Reads within [pos, end); the first shortfall or bad value sets `fault` and every later
// read returns zero, so a decoder checks once per record instead of after every number.
struct Reader {
  const std::uint8_t* data;
  size_t pos;
  size_t end;
  const char* fault = nullptr;

  bool ok() const { return fault == nullptr; }
  size_t left() const { return end - pos; }
  // Keeps the first cause, since later ones only follow from it. Moving to the end makes the next
  // U8 fail as well and return zero. Only the pointer is kept, so `why` must be text that lasts,
  // such as a literal.
  void Fail(const char* why) {
    if (fault == nullptr) fault = why;
    pos = end;
  }
  std::uint8_t U8() {
    if (pos >= end) {
      Fail("a record runs past its end");
      return 0;
    }
    return data[pos++];
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() {
    const std::uint32_t bits = U32();
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  std::string Text() {
    const std::uint32_t n = U32();
    // Compared with what is left instead of adding to `pos`, so a huge length cannot wrap round.
    if (n > kMaxTextBytes || n > left()) {
      Fail("a name is longer than the file allows");
      return {};
    }
    std::string s(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return s;
  }
  std::uint64_t Varint() {
    std::uint64_t v = 0;
    // Ten bytes at most, which is enough for 64 bits. After a shortfall U8 returns 0, whose clear
    // top bit ends the loop.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = U8();
      v |= static_cast<std::uint64_t>(b & 0x7Fu) << shift;
      if ((b & 0x80u) == 0) return v;
    }
    Fail("a number is longer than any the game writes");
    return 0;
  }
  std::int64_t Signed() {
    const std::uint64_t z = Varint();
    // Undoes Writer::Signed: 3 gives 1 ^ -1, which is -2.
    return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1u);
  }
};

// ---- pose coding ----------------------------------------------------------------

// What encoder and decoder both carry from one sample to the next for one car.
struct CarCoder {
  std::array<std::int64_t, 3> p{}, d{};           // last position and its last difference, in units
  std::array<core::Quat, kQuats> q{};             // last decoded rotations
  std::array<std::array<int, 3>, kQuats> turn{};  // last turns, in units

  // Both sides start each car from position 0 and unturned rotations, so the first sample needs no
  // form of its own.
  CarCoder() { q.fill(core::IdentityQuat()); }
};

core::Quat& QuatOf(ReplayPose& pose, size_t k) { return k == 0 ? pose.rot : pose.wheels[k - 1]; }
const core::Quat& QuatOf(const ReplayPose& pose, size_t k) { return k == 0 ? pose.rot : pose.wheels[k - 1]; }

// Only x, y and z of a turn are stored; w follows from the unit length. The root gives the
// positive w, which is why EncodeSample flips turns with a negative one. Rounded components can
// bring the sum just above 1, so the root's argument is held at 0. Encoder and decoder must both
// use this function to stay in step.
core::Quat ApplyTurn(const core::Quat& from, const std::array<int, 3>& units) {
  const float x = static_cast<float>(units[0]) * kReplayTurnUnit;
  const float y = static_cast<float>(units[1]) * kReplayTurnUnit;
  const float z = static_cast<float>(units[2]) * kReplayTurnUnit;
  const float w = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y - z * z));
  return glm::normalize(from * core::Quat(w, x, y, z));
}

// The clamp keeps a component that rounding pushed past 1 within ±32767, the range DecodeSample
// accepts.
std::int16_t WholeUnits(float c) {
  return static_cast<std::int16_t>(std::lround(std::clamp(c, -1.0f, 1.0f) / kWholeUnit));
}

core::Quat FromWhole(const std::array<std::int16_t, 4>& u) {
  const core::Quat q(static_cast<float>(u[0]) * kWholeUnit, static_cast<float>(u[1]) * kWholeUnit,
                     static_cast<float>(u[2]) * kWholeUnit, static_cast<float>(u[3]) * kWholeUnit);
  const float len = glm::length(q);
  // Four numbers near zero have no direction to normalize; the unturned rotation stands in for
  // them.
  return len > 0.5f ? q / len : core::IdentityQuat();
}

// Each turn is measured from the rotation the decoder will have, not from the true previous pose.
// Rounding errors are therefore corrected by the next sample instead of adding up.
void EncodeSample(const ReplayPose& pose, CarCoder& c, Writer& w) {
  // The turns first, to know which rotations go whole.
  std::uint8_t flags = 0;
  std::array<core::Quat, kQuats> turns{};
  for (size_t k = 0; k < kQuats; ++k) {
    // The turn that leads from the last decoded rotation to this one, so that c.q[k] * r is the
    // new rotation, as ApplyTurn multiplies it.
    core::Quat r = glm::conjugate(c.q[k]) * glm::normalize(QuatOf(pose, k));
    // q and -q are the same rotation; the one with positive w is taken because w is not stored.
    if (r.w < 0.0f) r = -r;
    turns[k] = r;
    // Near w = 0 a small rounding error in x, y or z makes a large one in the rebuilt w, so such
    // turns are not sent as three components.
    if (r.w < kWholeTurnBelowW) flags |= static_cast<std::uint8_t>(1u << k);
  }
  w.U8(flags);
  const core::Vec3 at = pose.pos;
  for (int i = 0; i < 3; ++i) {
    const std::int64_t now = std::llround(static_cast<double>(at[i]) / kReplayPositionUnit);
    const std::int64_t diff = now - c.p[static_cast<size_t>(i)];
    // Writes the change of the difference, which is small while the speed is steady. Positions
    // 100, 110, 121 in units have the differences 100, 10, 11 and are written as 100, -90, 1.
    w.Signed(diff - c.d[static_cast<size_t>(i)]);
    c.d[static_cast<size_t>(i)] = diff;
    c.p[static_cast<size_t>(i)] = now;
  }
  for (size_t k = 0; k < kQuats; ++k) {
    if (flags & (1u << k)) {
      const core::Quat q = glm::normalize(QuatOf(pose, k));
      const std::array<std::int16_t, 4> u{WholeUnits(q.w), WholeUnits(q.x), WholeUnits(q.y), WholeUnits(q.z)};
      for (std::int16_t v : u) w.Signed(v);
      // Taken back from the rounded numbers, so that the next turn starts from what the decoder
      // holds.
      c.q[k] = FromWhole(u);
      // DecodeSample clears the last turn at the same point; the next turn is then written as a
      // step from zero on both sides.
      c.turn[k] = {0, 0, 0};
      continue;
    }
    const core::Quat& r = turns[k];
    const std::array<int, 3> units{static_cast<int>(std::lround(r.x / kReplayTurnUnit)),
                                   static_cast<int>(std::lround(r.y / kReplayTurnUnit)),
                                   static_cast<int>(std::lround(r.z / kReplayTurnUnit))};
    // A wheel spinning evenly makes nearly the same turn each sample, so the steps stay near zero:
    // turns of 40 and 41 units are written as 40 and 1.
    for (int i = 0; i < 3; ++i) w.Signed(units[static_cast<size_t>(i)] - c.turn[k][static_cast<size_t>(i)]);
    c.turn[k] = units;
    c.q[k] = ApplyTurn(c.q[k], units);
  }
}

// Must follow EncodeSample step by step, in the order of reads as well as in what it leaves in
// `c`. False means the sample is not to be used, and `r` then holds the reason.
bool DecodeSample(Reader& r, CarCoder& c, ReplayPose& pose) {
  const std::uint8_t flags = r.U8();
  // One flag bit per rotation; the three bits above them must be clear.
  if (flags >> kQuats) {
    r.Fail("a sample has flags the game never writes");
    return false;
  }
  for (size_t i = 0; i < 3; ++i) {
    // Positions stay within ±kMaxPositionUnits, so a sound change of difference does too,
    // four times over; anything larger would overflow the sums below.
    const std::int64_t change = r.Signed();
    if (change > 4 * kMaxPositionUnits || change < -4 * kMaxPositionUnits) {
      r.Fail("a car is placed impossibly far away");
      return false;
    }
    // Sums up twice: a change of 1 on a last difference of 10 makes it 11 and moves the car from
    // 110 to 121.
    c.d[i] += change;
    c.p[i] += c.d[i];
    if (c.p[i] > kMaxPositionUnits || c.p[i] < -kMaxPositionUnits) {
      r.Fail("a car is placed impossibly far away");
      return false;
    }
    pose.pos[static_cast<int>(i)] = static_cast<float>(static_cast<double>(c.p[i]) * kReplayPositionUnit);
  }
  for (size_t k = 0; k < kQuats; ++k) {
    if (flags & (1u << k)) {
      std::array<std::int16_t, 4> u{};
      for (std::int16_t& v : u) {
        const std::int64_t s = r.Signed();
        // No return is needed here: after Fail the remaining reads give zero, and the final r.ok()
        // refuses the sample.
        if (s < -32767 || s > 32767) r.Fail("a rotation is out of range");
        v = static_cast<std::int16_t>(s);
      }
      c.q[k] = FromWhole(u);
      c.turn[k] = {0, 0, 0};
    } else {
      for (size_t i = 0; i < 3; ++i) {
        const std::int64_t step = r.Signed();
        // Checked before the sum, which a step near 2^63 would overflow.
        const std::int64_t v = step < -2 * kMaxTurnUnits || step > 2 * kMaxTurnUnits ? step : c.turn[k][i] + step;
        if (v < -kMaxTurnUnits || v > kMaxTurnUnits) {
          r.Fail("a rotation is out of range");
          return false;
        }
        c.turn[k][i] = static_cast<int>(v);
      }
      c.q[k] = ApplyTurn(c.q[k], c.turn[k]);
    }
    QuatOf(pose, k) = c.q[k];
  }
  return r.ok();
}

// ---- dents ----------------------------------------------------------------------

// Format 3: per dent its sample (as the step from the previous dent's), its kind, then
// either the vertices as in format 2 or the contact's inputs.
enum class DentKind : std::uint8_t { Vertices = 0, Contact = 1 };

void EncodeVec3(core::Vec3 v, Writer& w) {
  for (int k = 0; k < 3; ++k) w.F32(v[k]);
}

core::Vec3 DecodeVec3(Reader& r) {
  core::Vec3 v(0.0f);
  for (int k = 0; k < 3; ++k) v[k] = r.F32();
  return v;
}

bool Finite(core::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void EncodeChanges(const std::vector<ReplayVertexChange>& changes, Writer& w) {
  w.Varint(changes.size());
  for (const ReplayVertexChange& c : changes) {
    w.Varint(c.mesh);
    w.Varint(c.vertex);
    EncodeVec3(c.position, w);
    EncodeVec3(c.normal, w);
  }
}

// The number of points is not written: DecodeContact expects meshes times contacts pairs, so `in`
// must hold just that many. Two meshes with three contacts make 6 pairs, 144 bytes.
void EncodeContact(const DentInputs& in, Writer& w) {
  w.F32(in.strength);
  for (std::uint32_t word : in.random.words) w.U32(word);
  w.Varint(in.contacts);
  w.Varint(in.meshes.size());
  std::uint32_t previous = 0;
  for (std::uint32_t m : in.meshes) {
    // Meshes 1, 4 and 5 are written as 1, 3, 1.
    w.Varint(m - previous);  // ascending: the step from the one before
    previous = m;
  }
  for (size_t i = 0; i < in.points.size() && i < in.pushes.size(); ++i) {
    EncodeVec3(in.points[i], w);
    EncodeVec3(in.pushes[i], w);
  }
}

void EncodeDents(const std::vector<ReplayDentRecord>& dents, size_t samples, Writer& w) {
  // The count stands before the dents, so those to be written are counted first, by the same test
  // the loop below skips by.
  size_t kept = 0;
  for (const ReplayDentRecord& d : dents) kept += d.sample < samples ? 1 : 0;
  w.Varint(kept);
  std::uint32_t previous = 0;
  for (const ReplayDentRecord& d : dents) {
    if (d.sample >= samples) continue;  // after the last sample: never shown
    // Dents at samples 5, 5 and 12 are written as 5, 0, 7.
    w.Varint(d.sample - std::min(previous, d.sample));
    previous = d.sample;
    w.U8(static_cast<std::uint8_t>(d.byContact ? DentKind::Contact : DentKind::Vertices));
    if (d.byContact) {
      EncodeContact(d.contact, w);
    } else {
      EncodeChanges(d.changes, w);
    }
  }
}

bool DecodeChanges(Reader& r, std::vector<ReplayVertexChange>& out) {
  const std::uint64_t changes = r.Varint();
  // Divided, not multiplied: a count near 2^64 would wrap round to a small product.
  if (!r.ok() || changes > r.left() / kMinChangeBytes) {
    r.Fail("a dent is out of range");
    return false;
  }
  // By now the count is known to fit in the bytes left, at 26 or more a change, so a damaged count
  // cannot ask for a huge allocation.
  out.resize(static_cast<size_t>(changes));
  for (ReplayVertexChange& c : out) {
    const std::uint64_t mesh = r.Varint();
    const std::uint64_t vertex = r.Varint();
    if (mesh >= kMaxMeshes || vertex >= kMaxVertex) {
      r.Fail("a dent names a vertex out of range");
      return false;
    }
    c.mesh = static_cast<std::uint32_t>(mesh);
    c.vertex = static_cast<std::uint32_t>(vertex);
    c.position = DecodeVec3(r);
    c.normal = DecodeVec3(r);
    if (!Finite(c.position) || !Finite(c.normal)) {
      r.Fail("a dent moves a vertex to no place");
      return false;
    }
  }
  return r.ok();
}

bool DecodeContact(Reader& r, DentInputs& in) {
  in.strength = r.F32();
  for (std::uint32_t& word : in.random.words) word = r.U32();
  const std::uint64_t contacts = r.Varint();
  const std::uint64_t meshes = r.Varint();
  // Asked as "not within the range" so that a NaN, which fails every comparison, is refused too.
  if (!r.ok() || !(in.strength >= 0.0f && in.strength <= 1.0f)) {
    r.Fail("a dent has a strength the game never makes");
    return false;
  }
  // The limits are tested first, which keeps the product small: 64 * 4096 * 24 is 6291456 at most.
  // The added `meshes` stands for the one byte or more that each mesh step takes.
  if (meshes > kMaxMeshes || contacts > kMaxContacts || meshes * contacts * kContactBytes + meshes > r.left()) {
    r.Fail("a dent claims more contacts than it holds");
    return false;
  }
  in.contacts = static_cast<std::uint32_t>(contacts);
  in.meshes.resize(static_cast<size_t>(meshes));
  std::uint64_t at = 0;
  for (size_t k = 0; k < in.meshes.size(); ++k) {
    const std::uint64_t step = r.Varint();
    at += step;
    // A step of nearly 2^64 would wrap the sum round to an earlier mesh.
    if ((k > 0 && step == 0) || step >= kMaxMeshes || at >= kMaxMeshes) {
      r.Fail("a dent names a mesh out of range");
      return false;
    }
    in.meshes[k] = static_cast<std::uint32_t>(at);
  }
  const size_t n = static_cast<size_t>(meshes * contacts);
  in.points.resize(n);
  in.pushes.resize(n);
  for (size_t i = 0; i < n; ++i) {
    in.points[i] = DecodeVec3(r);
    in.pushes[i] = DecodeVec3(r);
    if (!Finite(in.points[i]) || !Finite(in.pushes[i])) {
      r.Fail("a dent is pushed from no place");
      return false;
    }
  }
  return r.ok();
}

bool DecodeDents(Reader& r, size_t samples, std::uint16_t version, std::vector<ReplayDentRecord>& out) {
  const std::uint64_t count = r.Varint();
  // Divided, not multiplied: a count near 2^64 would wrap round to a small product.
  if (count > r.left() / kMinDentBytes) {
    r.Fail("it claims more dents than it holds");
    return false;
  }
  out.resize(static_cast<size_t>(count));
  std::uint64_t sample = 0;
  for (ReplayDentRecord& d : out) {
    // Format 2 wrote each dent's sample whole, format 3 the step from the previous one.
    const std::uint64_t read = r.Varint();
    // In format 3 the steps 5, 0, 7 give the samples 5, 5 and 12.
    sample = version >= 3 ? sample + read : read;
    // A step past the recording would wrap the sum round to an earlier sample.
    if (!r.ok() || read >= samples || sample >= samples) {
      r.Fail("a dent is out of range");
      return false;
    }
    d.sample = static_cast<std::uint32_t>(sample);
    // Format 2 has no kind byte; reading one there would shift everything after it.
    const auto kind = version >= 3 ? static_cast<DentKind>(r.U8()) : DentKind::Vertices;
    if (kind == DentKind::Contact) {
      d.byContact = true;
      if (!DecodeContact(r, d.contact)) return false;
    } else if (kind == DentKind::Vertices) {
      if (!DecodeChanges(r, d.changes)) return false;
    } else {
      r.Fail("a dent is of a kind the game never writes");
      return false;
    }
  }
  return r.ok();
}

// ---- header -------------------------------------------------------------------

constexpr size_t kPreambleBytes = sizeof kReplayMagic + 2 + 4;  // magic, version, body length
constexpr size_t kCrcBytes = 4;

}  // namespace

// An estimate from the poses alone; dents and names are not counted.
size_t ReplayPayloadBytes(const ReplayRecord& record) {
  size_t n = 0;
  for (const ReplayCarRecord& car : record.cars) n += car.poses.size() * kPayloadBytesPerSample;
  return n;
}

std::vector<std::uint8_t> EncodeReplay(const ReplayRecord& record) {
  size_t samples = record.sampleCount();
  // One sample count serves all cars, so the car with the fewest poses sets it and the others lose
  // their surplus at the end.
  for (const ReplayCarRecord& car : record.cars) samples = std::min(samples, car.poses.size());
  // DecodeReplay refuses a file with more cars than this, so the rest are left out.
  const size_t cars = std::min(record.cars.size(), kMaxCars);

  Writer body;
  body.Text(record.scene);
  body.I32(record.track);
  body.I32(record.raceType);
  body.I32(record.laps);
  body.I32(record.difficulty);
  body.F32(record.step);
  body.U32(static_cast<std::uint32_t>(cars));
  body.U32(static_cast<std::uint32_t>(samples));
  for (size_t i = 0; i < cars; ++i) {
    body.Text(record.cars[i].name);
    body.Text(record.cars[i].tag);
    body.I32(record.cars[i].carId);
  }
  for (size_t i = 0; i < cars; ++i) {
    Writer stream;
    stream.out.reserve(samples * kMinSampleBytes);
    CarCoder coder;
    for (size_t s = 0; s < samples; ++s) EncodeSample(record.cars[i].poses[s], coder, stream);
    // The length goes before the block, so the samples are first coded into a writer of their own.
    // The reader uses it to keep each car within its own bytes.
    body.U32(static_cast<std::uint32_t>(stream.out.size()));
    body.Bytes(stream.out);
    Writer dents;
    EncodeDents(record.cars[i].dents, samples, dents);
    body.U32(static_cast<std::uint32_t>(dents.out.size()));
    body.Bytes(dents.out);
  }

  Writer file;
  file.out.reserve(kPreambleBytes + body.out.size() + kCrcBytes);
  for (char ch : kReplayMagic) file.U8(static_cast<std::uint8_t>(ch));
  file.U16(kReplayFormatVersion);
  file.U32(static_cast<std::uint32_t>(body.out.size()));
  file.Bytes(body.out);
  // Covers the preamble as well as the body, so it must be taken after everything else is in
  // place.
  file.U32(Crc32(file.out.data(), file.out.size()));
  // `out` is a member, which a plain return would copy.
  return std::move(file.out);
}

ReplayReadResult DecodeReplay(const std::vector<std::uint8_t>& bytes) {
  ReplayReadResult result;
  // Hands back the error with an empty record: what is read goes into a separate `record`, moved
  // into the result only once everything has passed.
  const auto fail = [&](std::string why) {
    result.error = std::move(why);
    return result;
  };
  if (bytes.size() < sizeof kReplayMagic || std::memcmp(bytes.data(), kReplayMagic, sizeof kReplayMagic) != 0)
    return fail("it is not a Varokett replay");
  if (bytes.size() < kPreambleBytes) return fail("it is cut short");
  // Looked at before the length and the checksum, so a newer format gets its own message even if
  // the rest of it is laid out differently.
  const std::uint16_t version = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
  if (version > kReplayFormatVersion) {
    return fail("it was made by a newer version of the game (replay format " + std::to_string(version) +
                "; this version reads format " + std::to_string(kReplayFormatVersion) + ")");
  }
  if (version == 0) return fail("it is damaged (format 0 does not exist)");
  Reader pre{bytes.data(), 10, kPreambleBytes};
  const std::uint32_t bodyBytes = pre.U32();
  const size_t whole = kPreambleBytes + static_cast<size_t>(bodyBytes) + kCrcBytes;
  if (bytes.size() < whole) {
    return fail("it is cut short (" + std::to_string(bytes.size()) + " of " + std::to_string(whole) + " bytes)");
  }
  if (bytes.size() > whole) return fail("it is damaged (it has bytes after its end)");
  Reader crc{bytes.data(), whole - kCrcBytes, whole};
  if (crc.U32() != Crc32(bytes.data(), whole - kCrcBytes)) return fail("it is damaged (its checksum does not match)");

  Reader r{bytes.data(), kPreambleBytes, kPreambleBytes + bodyBytes};
  ReplayRecord record;
  record.scene = r.Text();
  record.track = r.I32();
  record.raceType = r.I32();
  record.laps = r.I32();
  record.difficulty = r.I32();
  record.step = r.F32();
  const std::uint32_t cars = r.U32();
  const std::uint32_t samples = r.U32();
  // One check covers the whole header, since a failed read makes all later ones return zero.
  if (!r.ok()) return fail(std::string("it is damaged (") + r.fault + ")");
  // Written so that a NaN step is refused as well.
  if (!(record.step > 0.0f && record.step <= 1.0f)) return fail("it is damaged (its step length is not usable)");
  if (cars > kMaxCars) return fail("it is damaged (it names more cars than an event holds)");
  record.cars.resize(cars);
  // Not checked in here: a fault among the names shows at the next r.ok(), before any samples are
  // read.
  for (ReplayCarRecord& car : record.cars) {
    car.name = r.Text();
    car.tag = r.Text();
    car.carId = r.I32();
  }
  for (ReplayCarRecord& car : record.cars) {
    const std::uint32_t streamBytes = r.U32();
    if (!r.ok() || streamBytes > r.left()) return fail("it is damaged (a car's samples run past the end)");
    // Every sample takes at least this many bytes: a count the bytes cannot hold is refused
    // before anything is allocated for it.
    if (static_cast<std::uint64_t>(samples) * kMinSampleBytes > streamBytes)
      return fail("it is damaged (it claims more samples than it holds)");
    // A reader of its own ends where this car's samples end, so a damaged sample cannot read on
    // into the dents. `r` steps over the block by itself.
    Reader s{bytes.data(), r.pos, r.pos + streamBytes};
    r.pos += streamBytes;
    car.poses.resize(samples);
    CarCoder coder;
    for (ReplayPose& pose : car.poses) {
      if (!DecodeSample(s, coder, pose)) return fail(std::string("it is damaged (") + s.fault + ")");
    }
    if (s.left() != 0) return fail("it is damaged (a car has bytes after its samples)");
    // Format 1 goes straight on to the next car's samples.
    if (version >= 2) {
      const std::uint32_t dentBytes = r.U32();
      if (!r.ok() || dentBytes > r.left()) return fail("it is damaged (a car's dents run past the end)");
      Reader d{bytes.data(), r.pos, r.pos + dentBytes};
      r.pos += dentBytes;
      if (!DecodeDents(d, samples, version, car.dents)) return fail(std::string("it is damaged (") + d.fault + ")");
      if (d.left() != 0) return fail("it is damaged (a car has bytes after its dents)");
    }
  }
  if (!r.ok() || r.left() != 0) return fail("it is damaged (its parts do not add up)");
  result.record = std::move(record);
  return result;
}

bool WriteReplayFile(const std::filesystem::path& path, const ReplayRecord& record, std::string* error) {
  const std::vector<std::uint8_t> bytes = EncodeReplay(record);
  // Written beside and renamed, so a reader never sees half a file.
  std::filesystem::path part = path;
  // Added to the full name, so "a.b" becomes "a.b.part" in the same folder and the rename does not
  // cross to another disk.
  part += ".part";
  {
    // The stream lives in this block so that the file is closed before it is renamed.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Data still in the buffer could fail to be written later, unnoticed; after the flush the test
    // below sees that too, along with a failed open.
    out.flush();
    if (!out) {
      if (error != nullptr) *error = "cannot write " + part.string();
      std::error_code ec;
      std::filesystem::remove(part, ec);
      return false;
    }
  }
  std::error_code ec;
  // Takes the place of an existing file of that name, which has been left untouched until now.
  std::filesystem::rename(part, path, ec);
  if (ec) {
    if (error != nullptr) *error = "cannot write " + path.string() + ": " + ec.message();
    std::filesystem::remove(part, ec);
    return false;
  }
  return true;
}

ReplayReadResult ReadReplayFile(const std::filesystem::path& path) {
  ReplayReadResult result;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    result.error = ec == std::errc::no_such_file_or_directory ? "there is no such file" : ec.message();
    return result;
  }
  // Tested before the buffer is made, which takes the whole size at once.
  if (size > kMaxFileBytes) {
    result.error = "it is larger than any replay the game writes";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
  // A file that became shorter since its size was read fails here. An empty one passes and is
  // refused by DecodeReplay for lack of the magic.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    result.error = "it cannot be read";
    return result;
  }
  return DecodeReplay(bytes);
}

}  // namespace game
