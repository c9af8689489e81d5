// The car's sounds and cosmetic body motion, driven by the controller.
#include <cmath>

#include "data/CarEffects.h"
#include "engine/scene/Scene.h"
#include "platform/Mox_CreateAudioSource.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/Mox_WheelCollider.h"

namespace game {

using core::Clamp;
using core::Clamp01;
using core::Lerp;

namespace {
using ClipPtr = std::shared_ptr<engine::AudioClip>;

// The member pointer names which clip of the shared CarEffects object to read, so one helper
// serves the single-clip fields. With no CarEffects instance the result is null, and callers pass
// that on as a source without a clip.
ClipPtr EffectClip(engine::AssetRef<engine::AudioClip> CarEffects::*field) {
  CarEffects* effects = CarEffects::I();
  return effects != nullptr ? (effects->*field).shared() : nullptr;
}

// Same null rule as EffectClip, for fields that hold a list of variants: Pick chooses one on each
// call.
ClipPtr EffectPick(std::vector<engine::AssetRef<engine::AudioClip>> CarEffects::*field) {
  CarEffects* effects = CarEffects::I();
  return effects != nullptr ? CarEffects::Pick(effects->*field) : nullptr;
}

void EnsurePlaying(engine::AudioSource& s) {
  if (!s.isPlaying()) s.Play();
}
}  // namespace

// Builds the sources that the step methods below drive. useNOS, useTurbo and isPlayer are read
// only here, so they must be set beforehand; a source skipped now stays null, and each step method
// checks for that before using it.
void Mox_CarControllerV3::CreateSounds() {
  using Mox_CreateAudioSource::NewAudioSource;
  engine::Entity& car = entity();
  const float sv = SoundVolume();
  engineSoundOn =
      NewAudioSource(car, "Engine Sound On AudioSource", 2, 50, 0, engineClipOn.shared(), true, true, false, true);
  engineSoundOff =
      NewAudioSource(car, "Engine Sound Off AudioSource", 2, 50, 0, engineClipOff.shared(), true, true, false, true);
  engineSoundIdle =
      NewAudioSource(car, "Engine Sound Idle AudioSource", 2, 50, 0, engineClipIdle.shared(), true, true, false, true);
  reversingSound = NewAudioSource(car, "Reverse Sound AudioSource", 1, 10, 0, EffectClip(&CarEffects::reversingClip),
                                  true, false, false, false);
  brakeSound = NewAudioSource(car, "Brake Sound AudioSource", 1, 10, 0, EffectClip(&CarEffects::brakeClip), true, true,
                              false, true);
  if (useNOS) {
    NOSSound = NewAudioSource(car, "NOS Sound AudioSource", 7, 10, 1, EffectClip(&CarEffects::NOSClip), true, false,
                              false, false);
  }
  // Nitro and turbo share this one blow-off source, so either feature is enough to need it. It
  // starts without a clip because NOSSoundStep and Turbo pick one just before playing.
  if (useNOS || useTurbo) {
    blowSound = NewAudioSource(car, "NOS Blow", 1, 10, 1, nullptr, false, false, false, false);
  }
  if (useTurbo) {
    turboSound = NewAudioSource(car, "Turbo Sound AudioSource", 0.1f, 0.5f, 0, EffectClip(&CarEffects::turboClip), true,
                                true, false, true);
    Mox_CreateAudioSource::NewHighPassFilter(*turboSound, 10000, 10);
  }
  if (isPlayer) {
    windSound = NewAudioSource(car, "Wind Sound AudioSource", 1, 10, 0, EffectClip(&CarEffects::windClip), true, true,
                               false, true);
  }
  gearShiftingSound = NewAudioSource(car, "Gear Shifting AudioSource", 1, 2, 0.25f * sv,
                                     EffectPick(&CarEffects::gearShiftingClips), false, true, false, false);
  // These two start without a clip; SkidSounds assigns one according to the ground under the wheel
  // that slips most.
  wheelSound = NewAudioSource(car, "Wheel Sound AudioSource", 5, 15, 0.2f, nullptr, true, true, false, true);
  skidSound = NewAudioSource(car, "Skid Sound AudioSource", 5, 15, 0, nullptr, true, true, false, true);
}

// Mixes three loops: the load loop follows the pedal, the idle loop fades out as the revs rise,
// and the coasting loop fills what those two leave. All three share one pitch target taken from
// engineRPM.
void Mox_CarControllerV3::EngineSounds(float dt) {
  engine::AudioSource* on = engineSoundOn.get();
  engine::AudioSource* off = engineSoundOff.get();
  engine::AudioSource* idle = engineSoundIdle.get();
  const float gain = volumeMultiplier * SoundVolume();
  if (engineRunning) {
    for (engine::AudioSource* s : {on, off, idle}) {
      if (s != nullptr) EnsurePlaying(*s);
    }
  } else {
    // A switched-off engine winds its pitch down, then falls silent.
    bool allLow = true;
    for (engine::AudioSource* s : {on, off, idle}) {
      if (s == nullptr) continue;
      // With dt = 0.01 the factor is 0.5, so a pitch of 1.0 falls to 0.5, 0.25, 0.125 and then
      // 0.0625, passing the 0.1 limit on the fourth frame.
      s->pitch = Lerp(s->pitch, 0.0f, dt * 50.0f);
      allLow = allLow && s->pitch <= 0.1f;
    }
    // Waits until every existing loop is low, so that they stop together and none is cut off while
    // still audible in the wind-down.
    if (allLow) {
      for (engine::AudioSource* s : {on, off, idle}) {
        if (s != nullptr) s->Stop();
      }
    }
  }
  // In reverse the brake pedal acts as the throttle, so the load loop has to follow brakeInput
  // there.
  if (on != nullptr) on->volume = Clamp01(direction == 1 ? gasInput : brakeInput) * gain;
  if (off != nullptr) {
    // The idle volume is only updated further down, so this reads the value from the previous
    // call. With gas 0.3, idle 0.2 and gain 0.6 the coasting loop gets (1 - 0.3 - 0.2) * 0.6 =
    // 0.3.
    const float idleVolume = idle != nullptr ? idle->volume : 0.0f;
    off->volume = Clamp01((1.0f - _gasInput() - idleVolume) * gain);
  }
  // Full gain at 0 rpm and silent at half the red line: with maxEngineRPM at 7000, 1750 rpm gives
  // half the gain and 3500 rpm gives none.
  if (idle != nullptr) idle->volume = Lerp(1.0f, 0.0f, engineRPM / (0.5f * maxEngineRPM)) * gain;
  if (engineRunning) {
    // The scale is a fixed 7000 rpm, not maxEngineRPM, so cars with different red lines sound
    // alike at equal revs. With the default pitches 3500 rpm gives 1.25.
    const float target = Lerp(minEngineSoundPitch, maxEngineSoundPitch, engineRPM / 7000.0f);
    for (engine::AudioSource* s : {on, off, idle}) {
      if (s != nullptr) s->pitch = Lerp(s->pitch, target, dt * 50.0f);
    }
  }
}

void Mox_CarControllerV3::SkidSounds(float dt) {
  engine::AudioSource* skid = skidSound.get();
  engine::AudioSource* roll = wheelSound.get();
  Mox_WheelCollider* w = highestSlipWC;
  // Without a slipping wheel or its ground data there is no clip to choose, so both sources keep
  // their present state.
  if (w == nullptr || w->gT == nullptr) return;
  const float sv = SoundVolume();
  const float carSpeed = rigid != nullptr ? glm::length(rigid->velocity()) : 0.0f;
  if (skid != nullptr) {
    ClipPtr clip = w->gT->skidSound.shared();
    if (!clip) clip = EffectClip(&CarEffects::skidClip);
    // Assigned only on a change of ground, so the running loop is not given its clip again every
    // frame.
    if (skid->clip() != clip) skid->SetClip(clip);
    float v;
    if (w->totalSlip > w->startSlipValue && carSpeed > 1.0f) {
      // The inner Lerp turns slip beyond the start value into a target loudness: 0.5 above it
      // gives 0.6, and slip just past it already gives about 0.2.
      v = Lerp(skid->volume, Lerp(0.2f, 1.0f, w->totalSlip - w->startSlipValue), dt * 5.0f);
    } else {
      v = core::MoveTowards(skid->volume, 0.0f, dt * 5.0f);
    }
    skid->volume = v * volumeMultiplier * sv;
    if (skid->volume > 0.0f && !skid->isPlaying()) skid->Play();
  }
  if (roll != nullptr) {
    ClipPtr clip = w->gT->wheelSound.shared();
    if (roll->clip() != clip) roll->SetClip(clip);
    roll->volume = 0.2f * sv;
    roll->pitch = core::MoveTowards(roll->pitch, Clamp(carSpeed / 10.0f, 0.0f, 1.2f), dt * 5.0f) * volumeMultiplier;
    if (roll->volume > 0.0f && !roll->isPlaying()) roll->Play();
  }
}

void Mox_CarControllerV3::WindSound() {
  engine::AudioSource* wind = windSound.get();
  if (wind == nullptr) return;
  wind->volume = Lerp(0.0f, 0.1f, speed / 300.0f) * SoundVolume();
  wind->pitch = fxRng_.Range(0.9f, 1.0f);
}

// Loudness is the front brakes' share of full torque times a wheel-speed factor, which keeps a car
// held on its brakes at a standstill silent. With brakeTorque 2500, 1250 on each front wheel and
// 25 rpm, it is 0.5 * 0.5 = 0.25 before SoundVolume.
void Mox_CarControllerV3::BrakeSound() {
  engine::AudioSource* brake = brakeSound.get();
  if (brake == nullptr) return;
  const float fl = FL() != nullptr && FL()->WC() != nullptr ? FL()->WC()->brakeTorque : 0.0f;
  const float fr = FR() != nullptr && FR()->WC() != nullptr ? FR()->WC()->brakeTorque : 0.0f;
  const float flRpm = FL() != nullptr ? FL()->rpm : 0.0f;
  const float share = brakeTorque > 0.0f ? Clamp01((fl + fr) / (2.0f * brakeTorque)) : 0.0f;
  brake->volume = Lerp(0.0f, 1.0f, share * Lerp(0.0f, 1.0f, flRpm / 50.0f)) * SoundVolume();
}

void Mox_CarControllerV3::ReversingSound() {
  engine::AudioSource* rev = reversingSound.get();
  if (rev == nullptr) return;
  if (direction == -1) {
    EnsurePlaying(*rev);
    rev->volume = Lerp(0.0f, 1.0f, speed / 60.0f) * SoundVolume();
    rev->pitch = rev->volume;
  } else {
    if (rev->isPlaying()) rev->Stop();
    rev->volume = 0.0f;
    rev->pitch = 0.0f;
  }
}

void Mox_CarControllerV3::GearShiftSound() {
  engine::AudioSource* shift = gearShiftingSound.get();
  if (shift == nullptr) return;
  // If no clip can be picked, the source keeps the one it already has.
  if (ClipPtr clip = EffectPick(&CarEffects::gearShiftingClips)) shift->SetClip(clip);
  shift->volume = 0.25f * SoundVolume();
  shift->Play();
}

void Mox_CarControllerV3::NOSSoundStep(bool boosting) {
  engine::AudioSource* nos = NOSSound.get();
  if (nos == nullptr) return;
  const float gain = volumeMultiplier * SoundVolume();
  if (boosting) {
    // The playing state doubles as the memory of boosting in the previous call. Stopping the loop
    // below clears it, so the blow-off sounds once when the boost ends, not on every later frame.
    EnsurePlaying(*nos);
  } else if (nos->isPlaying()) {
    nos->Stop();
    if (engine::AudioSource* blow = blowSound.get()) {
      if (ClipPtr clip = EffectPick(&CarEffects::blowoutClip)) blow->SetClip(clip);
      blow->volume = gain;
      blow->Play();
    }
  }
  nos->volume = gain;
}

void Mox_CarControllerV3::Turbo(float dt) {
  if (!useTurbo) return;
  const float gas = _gasInput();
  const float rpm = maxEngineRPM > 0.0f ? engineRPM / maxEngineRPM : 0.0f;
  // The tenth power keeps boost near zero until gas or revs are almost full: 0.5 on both gives
  // about 0.06 of 30, while either one at 1 reaches 30 alone. The clamp is needed because both
  // together would give 60.
  turboBoost =
      Lerp(turboBoost, Clamp(30.0f * std::pow(gas, 10.0f) + 30.0f * std::pow(rpm, 10.0f), 0.0f, 30.0f), dt * 10.0f);
  engine::AudioSource* turbo = turboSound.get();
  if (turbo == nullptr) return;
  engine::AudioSource* blow = blowSound.get();
  // Boost below the level the volume still stands for means it is dropping: 27 against a volume of
  // 0.95 (28.5) fires. Under 25 there was too little pressure to release, and the isPlaying test
  // prevents a restart mid-sound.
  if (turboBoost >= 25.0f && turboBoost < 30.0f * turbo->volume && blow != nullptr && !blow->isPlaying()) {
    if (ClipPtr clip = EffectPick(&CarEffects::blowoutClip)) blow->SetClip(clip);
    blow->Play();
  }
  turbo->volume = Lerp(turbo->volume, turboBoost / 30.0f, dt * 5.0f) * SoundVolume();
  turbo->pitch = Lerp(Clamp(turbo->pitch, 2.0f, 3.0f), 2.0f * turboBoost / 30.0f, dt * 5.0f);
}

void Mox_CarControllerV3::SwitchOffSounds() {
  for (engine::Ref<engine::AudioSource>* ref :
       {&engineSoundOn, &engineSoundOff, &engineSoundIdle, &reversingSound, &brakeSound, &NOSSound, &blowSound,
        &turboSound, &windSound, &gearShiftingSound, &wheelSound, &skidSound}) {
    // Optional sources that were never created are null here and are skipped.
    if (engine::AudioSource* s = ref->get()) s->entity().SetActive(false);
  }
}

void Mox_CarControllerV3::ChassisLean() {
  if (rigid == nullptr) return;
  const float ft = clock().fixedDeltaTime;
  const core::Vec3 w = rigid->angularVelocity();
  const core::Vec3 localW = transform().InverseTransformDirection(w);
  // Sideways force in a turn depends on forward speed times yaw rate, so the same yaw must lean
  // the car the other way when it rolls backwards.
  const float sign = ForwardVelocity() < 0.0f ? -1.0f : 1.0f;
  const float q = transform().localRotation().y;
  // Maps 0..1 onto -1..1. Each call draws a new number, so the axes shake independently.
  const auto noise = [&] { return 2.0f * fxRng_.Value() - 1.0f; };
  if (engine::Entity* c = chassis.get()) {
    verticalLeanC_ = Clamp(Lerp(verticalLeanC_, w.x * chassisVerticalLean, ft * 5.0f), -3.0f, 3.0f);
    // The member holds the smoothed angle between calls. With the default lean of 4, a steady yaw
    // of 0.5 rad/s settles at 2 degrees, while 1 rad/s would give 4 and is held at 3.
    horizontalLeanC_ = Clamp(Lerp(horizontalLeanC_, localW.y * sign * chassisHorizontalLean, ft * 5.0f), -3.0f, 3.0f);
    const float n = chassisMaxRotationNoise;
    c->transform().SetLocalEulerAngles(
        {verticalLeanC_ + n * noise(), q + w.z + n * noise(), horizontalLeanC_ + n * noise()});
    const float vib = maxEngineRPM > 0.0f ? engineRPM / (1.1f * maxEngineRPM) * chassisMaxPositionNoise : 0.0f;
    // The offset replaces the local position instead of adding to it, so the shake cannot drift;
    // it also means the chassis rests at its parent's origin.
    c->transform().SetLocalPosition(core::Vec3(noise(), noise(), noise()) * vib);
  }
  if (engine::Entity* b = body.get()) {
    verticalLeanB_ = Clamp(Lerp(verticalLeanB_, w.x * bodyVerticalLean, ft * 2.0f), -3.0f, 3.0f);
    horizontalLeanB_ = Clamp(Lerp(horizontalLeanB_, localW.y * sign * bodyHorizontalLean, ft * 5.0f), -3.0f, 3.0f);
    // Read before the position is overwritten below: the previous call's random offset serves as
    // this call's rotation noise.
    const core::Vec3 p = b->transform().localPosition();
    const float m = bodyMaxRotationNoise;
    b->transform().SetLocalEulerAngles({verticalLeanB_ + p.x * m, q + w.z + p.z * m, horizontalLeanB_ + p.z * m});
    // Body shake grows with road speed where the chassis shake grows with revs; 110 km/h of a 220
    // maximum gives half of bodyMaxPositionNoise.
    const float vib = maxspeed > 0.0f ? speed / maxspeed * bodyMaxPositionNoise : 0.0f;
    b->transform().SetLocalPosition(core::Vec3(noise(), noise(), noise()) * vib);
  }
}

}  // namespace game
