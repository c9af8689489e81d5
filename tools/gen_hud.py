#!/usr/bin/env python3
"""Writes the driving HUD: its layout template (assets/Templates/UI/MobileControls.json)
and the few pictures it uses (assets/Textures/UI/*.png), deterministically.

The layout is made for 1280x720 and scales with the canvas. Angles on screen are
anticlockwise-positive, so the speedometer's needle (pointing right at 0 degrees) sweeps
from -20 degrees at a standstill anticlockwise over the top to 220 degrees at full scale,
and the dial's ticks are drawn to match.
"""
import math
import sys

import uigen
from uigen import rect, text, write_json
SS = 3  # supersamples per pixel edge

# Speedometer: the needle angle at 0 and at full scale, and the full-scale speed.
MIN_NEEDLE, MAX_NEEDLE, SPEEDO_MAX = -20.0, 220.0, 240.0
# Nitro gauge: the needle angle empty and full.
BOOST_EMPTY, BOOST_FULL = 0.0, -270.0


def write_png(rel, size, shade):
    uigen.write_png(rel, size[0], size[1], shade, SS)


CLEAR = (0.0, 0.0, 0.0, 0.0)


def angle_of(u, v):
    return math.degrees(math.atan2(v, u))


def in_sweep(a, start, end):
    """Whether angle a lies on the anticlockwise sweep from start to end (degrees)."""
    lo, hi = min(start, end), max(start, end)
    for k in (-360, 0, 360):
        if lo <= a + k <= hi:
            return True
    return False


def wheel(u, v):
    r = math.hypot(u, v)
    a = angle_of(u, v)
    if 0.80 <= r <= 0.98:
        if 0.84 <= r <= 0.94 and abs(a - 90) < 9:
            return (0.90, 0.15, 0.10, 1.0)  # the top marker shows how far it is turned
        return (0.12, 0.12, 0.13, 1.0)
    if r < 0.25:
        return (0.20, 0.20, 0.22, 1.0) if r > 0.18 else (0.75, 0.10, 0.08, 1.0)
    # Three spokes: left, right and down.
    if r < 0.82 and ((abs(v) < 0.09 and abs(u) > 0.1) or (abs(u) < 0.09 and v < -0.1)):
        return (0.22, 0.22, 0.24, 1.0)
    return CLEAR


def dial(u, v):
    r = math.hypot(u, v)
    if r > 0.99:
        return CLEAR
    a = angle_of(u, v)
    if r > 0.95:
        return (0.85, 0.85, 0.88, 0.9)
    if 0.78 < r < 0.92 and in_sweep(a, MIN_NEEDLE, MAX_NEEDLE):
        # Major ticks every 20 km/h, minor every 10; the top of the scale in red.
        t = (a - MIN_NEEDLE) % 360 / (MAX_NEEDLE - MIN_NEEDLE) * SPEEDO_MAX
        step = 10.0
        near = min(t % step, step - t % step) * (MAX_NEEDLE - MIN_NEEDLE) / SPEEDO_MAX
        major = abs(((t + 10) % 20) - 10) * (MAX_NEEDLE - MIN_NEEDLE) / SPEEDO_MAX < 1.4
        width = 1.4 if major else 0.9
        inner = 0.78 if major else 0.85
        if near < width and r > inner:
            return (1.0, 0.25, 0.2, 1.0) if t > 200 else (1.0, 1.0, 1.0, 1.0)
    if 0.70 < r < 0.74 and in_sweep(a, MAX_NEEDLE - 40, MAX_NEEDLE):
        return (0.9, 0.2, 0.15, 0.9)
    return (0.05, 0.06, 0.08, 0.72)


def needle(u, v):
    # Points right from its pivot near the left end; tapered.
    t = (u + 1.0) / 2.0
    half = 0.9 * (1.0 - 0.75 * t)
    if abs(v) <= half and t > 0.02:
        return (1.0, 0.35, 0.1, 1.0)
    return CLEAR


def disc(u, v):
    r = math.hypot(u, v)
    if r > 0.98:
        return CLEAR
    edge = 1.0 if r < 0.9 else 0.85
    return (edge, edge, edge, 1.0)


def ring(u, v):
    r = math.hypot(u, v)
    if 0.78 < r < 0.98 and in_sweep(angle_of(u, v), BOOST_FULL, BOOST_EMPTY):
        return (0.3, 0.75, 1.0, 1.0)
    if r < 0.98:
        return (0.05, 0.06, 0.08, 0.72)
    return CLEAR


def arrow(direction):
    def shade(u, v):
        x = u * direction
        # A chevron-free solid triangle pointing along `direction`, on a soft disc.
        r = math.hypot(u, v)
        if -0.45 <= x <= 0.5 and abs(v) <= (0.5 - x) * 0.85 + 0.0 and x >= -0.45:
            return (1.0, 1.0, 1.0, 1.0)
        if r < 0.98:
            return (0.1, 0.12, 0.15, 0.55)
        return CLEAR
    return shade


def pedal(u, v):
    # A rounded rectangle with grooves, tinted by the image colour.
    cu, cv = max(abs(u) - 0.7, 0.0), max(abs(v) - 0.8, 0.0)
    if math.hypot(cu, cv) > 0.2:
        return CLEAR
    if abs(v) < 0.7 and abs(u) < 0.6 and (int((v + 1.0) * 6) % 2 == 0):
        return (0.78, 0.78, 0.78, 1.0)
    return (1.0, 1.0, 1.0, 1.0)


def textures():
    write_png("Textures/UI/SteeringWheel.png", (256, 256), wheel)
    write_png("Textures/UI/Speedometer.png", (256, 256), dial)
    write_png("Textures/UI/Needle.png", (128, 16), needle)
    write_png("Textures/UI/Disc.png", (128, 128), disc)
    write_png("Textures/UI/NitroRing.png", (128, 128), ring)
    write_png("Textures/UI/ArrowLeft.png", (128, 128), arrow(-1))
    write_png("Textures/UI/ArrowRight.png", (128, 128), arrow(1))
    write_png("Textures/UI/Pedal.png", (96, 128), pedal)


# ---- layout ------------------------------------------------------------------------

ROOT_NAME = "MobileControlsHUD"
BASE = ROOT_NAME + "/MobileControls/"


def stretch():
    return {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def image(color, texture=None, hit=True):
    # On the driving HUD most images take touches.
    return uigen.image(color, texture, hit)


def label(name, s, size, color=(1, 1, 1, 1)):
    return {"name": name, "components": [stretch(), text(s, size, color)]}


def hold_button(name, anchor, pos, size, color, caption, texture="Textures/UI/Pedal", caption_size=26,
                sensitivity=1.5):
    return {"name": name, "components": [
        rect(anchor, pos, size), image(color, texture),
        {"type": "UIHoldButton", "inputSensitivity": sensitivity}],
        "children": [label("Label", caption, caption_size)]}


def car_part(name, pos, size):
    return {"name": name, "components": [rect((0.5, 0.5), pos, size), image((1, 1, 1, 1), hit=False),
                                         {"type": "UICarPart"}]}


def layout():
    # Lower right: gas, brake, and nitro beside the brake.
    pedals = [
        hold_button("Accelerate_UI", (1, 0), (-100, 125), (130, 190), (0.25, 0.8, 0.35, 0.85), "油门"),
        hold_button("Brake_UI", (1, 0), (-255, 105), (120, 150), (0.9, 0.25, 0.2, 0.85), "刹车"),
    ]
    nitro = {"name": "NitroGroup", "components": [stretch()], "children": [
        hold_button("Nitro_UI", (1, 0), (-395, 90), (104, 104), (0.2, 0.55, 1.0, 0.9), "氮气",
                    texture="Textures/UI/Disc", caption_size=24)]}

    # Lower left: one group per steering method, in SteerType order.
    touch = {"name": "SteeringButtons", "components": [stretch()], "children": [
        hold_button("TurnLeft", (0, 0), (105, 115), (150, 150), (1, 1, 1, 0.9), "", texture="Textures/UI/ArrowLeft"),
        hold_button("TurnRight", (0, 0), (275, 115), (150, 150), (1, 1, 1, 0.9), "", texture="Textures/UI/ArrowRight"),
    ]}
    wheel_group = {"name": "SteeringWheel", "active": True, "components": [stretch()], "children": [
        {"name": "Wheel", "components": [rect((0, 0), (185, 175), (280, 280)),
                                         image((1, 1, 1, 0.95), "Textures/UI/SteeringWheel", hit=False),
                                         {"type": "UISteeringWheel", "maximumAngle": 500, "wheelFreeSpeed": 200}]}]}
    tilt = {"name": "SteeringTilt", "components": [stretch()], "children": [
        {"name": "TiltHint", "components": [rect((0, 0), (170, 70), (300, 50)), image((0.05, 0.06, 0.08, 0.55), hit=False)],
         "children": [label("Label", "倾斜设备转向", 26)]}]}

    # Right, above the pedals: the speedometer with the gear and speed inside (the middle
    # of the screen stays clear for the car).
    speedo = {"name": "Speedometer", "components": [rect((1, 0), (-170, 335), (184, 184)),
                                                   image((1, 1, 1, 1), "Textures/UI/Speedometer", hit=False)],
              "children": [
                  {"name": "Needle", "euler": [0, 0, MIN_NEEDLE],
                   "components": [rect((0.5, 0.5), (0, 0), (88, 11), pivot=(0.06, 0.5)),
                                  image((1, 1, 1, 1), "Textures/UI/Needle", hit=False)]},
                  {"name": "Hub", "components": [rect((0.5, 0.5), (0, 0), (22, 22)),
                                                 image((0.85, 0.85, 0.9, 1), "Textures/UI/Disc", hit=False)]},
                  {"name": "Speed", "components": [rect((0.5, 0.5), (0, -44), (170, 36)),
                                                   text("0 码", 30)]},
                  {"name": "Gear", "components": [rect((0.5, 0.5), (0, 38), (120, 30)),
                                                  text("1 档", 22, (1.0, 0.8, 0.3, 1))]},
              ]}
    # Beside it: the nitro gauge.
    boost = {"name": "BoostMeter", "components": [rect((1, 0), (-305, 270), (80, 80)),
                                                 image((1, 1, 1, 1), "Textures/UI/NitroRing", hit=False)],
             "children": [
                 {"name": "BoostNeedle", "euler": [0, 0, BOOST_EMPTY],
                  "components": [rect((0.5, 0.5), (0, 0), (40, 8), pivot=(0.06, 0.5)),
                                 image((0.7, 0.9, 1, 1), "Textures/UI/Needle", hit=False)]},
                 {"name": "Label", "components": [rect((0.5, 0.5), (0, -24), (80, 24)), text("氮气", 16)]}]}

    # Upper right the camera button; on the left above the steering, the damage diagram.
    camera = {"name": "CameraButton", "components": [rect((1, 1), (-75, -185), (110, 50)),
                                                    image((0.05, 0.06, 0.08, 0.6)), {"type": "UIButton"}],
              "children": [label("Label", "视角", 24)]}
    diagram = {"name": "DamageDiagram", "components": [rect((0, 0.5), (75, 90), (110, 160)),
                                                      image((0.05, 0.06, 0.08, 0.45), hit=False)],
               "children": [
                   car_part("Body", (0, -8), (48, 110)),
                   car_part("Engine", (0, 36), (36, 24)),
                   car_part("WheelFL", (-33, 36), (12, 26)),
                   car_part("WheelFR", (33, 36), (12, 26)),
                   car_part("WheelRL", (-33, -44), (12, 26)),
                   car_part("WheelRR", (33, -44), (12, 26)),
               ]}
    # Upper middle: the crash words, faded in and out as one group.
    crash = {"name": "CrashPopup", "components": [rect((0.5, 0.68), (0, 0), (700, 80)),
                                                 {"type": "UIFadeGroup", "alpha": 0, "interactable": False,
                                                  "blocksRaycasts": False}],
             "children": [{"name": "Text", "components": [stretch(), text("", 52, (1.0, 0.85, 0.2, 1))]}]}

    controls = {
        "type": "MobileControls",
        "steeringControls": [BASE + "SteeringButtons", BASE + "SteeringWheel", BASE + "SteeringTilt"],
        "needle": BASE + "Speedometer/Needle",
        "minNeedleAngle": MIN_NEEDLE, "maxNeedleAngle": MAX_NEEDLE, "speedoMeterMax": SPEEDO_MAX,
        # The needle grows a little towards the top of the scale and keeps that length past it.
        "lengthScale": {"keys": [{"time": 0, "value": 0.92, "inTangent": 0, "outTangent": 0},
                                 {"time": 1, "value": 1.08, "inTangent": 0, "outTangent": 0}]},
        "currentSpeed": BASE + "Speedometer/Speed", "currentGear": BASE + "Speedometer/Gear",
        "pnlBoostMeter": BASE + "BoostMeter", "boostNeedle": BASE + "BoostMeter/BoostNeedle",
        "boostNeedleAngles": [BOOST_EMPTY, BOOST_FULL],
        "nitro": BASE + "NitroGroup",
        "carBody": BASE + "DamageDiagram/Body", "carEngine": BASE + "DamageDiagram/Engine",
        "carWheelFL": BASE + "DamageDiagram/WheelFL", "carWheelFR": BASE + "DamageDiagram/WheelFR",
        "carWheelRL": BASE + "DamageDiagram/WheelRL", "carWheelRR": BASE + "DamageDiagram/WheelRR",
        "cameraButton": BASE + "CameraButton",
        "filter": 5,
        "txtCrash": BASE + "CrashPopup/Text", "cGrpCrash": BASE + "CrashPopup",
    }
    return {
        "name": ROOT_NAME,
        "components": [{"type": "UICanvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5,
                        "sortingOrder": 10}, {"type": "UIPlayer"}],
        "children": [{"name": "MobileControls", "components": [stretch(), controls],
                      "children": [touch, wheel_group, tilt, speedo, boost, *pedals, nitro, camera, diagram, crash]}],
    }


def main():
    if "--layout-only" not in sys.argv:
        textures()
    write_json("Templates/UI/MobileControls.json", layout())


if __name__ == "__main__":
    main()
