#!/usr/bin/env python3
"""Writes the race car templates (assets/Templates/Cars/Race*.json), the unit cube mesh and
the car materials. Deterministic: the same script writes the same files. Run it from the
repository root after changing a car below; the outputs are checked in."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def cube_mesh():
    faces = [((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
             ((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1))]
    v, n, uv, tri = [], [], [], []
    for normal, u, w in faces:
        base = len(v) // 3
        for su, sw in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = [0.5 * (normal[i] + su * u[i] + sw * w[i]) for i in range(3)]
            v += p
            n += list(normal)
            uv += [0.5 + 0.5 * su, 0.5 + 0.5 * sw]
        tri += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {"vertices": v, "normals": n, "uv": uv, "submeshes": [tri]}


def material(rgb, shader="Standard"):
    return {"shader": shader, "colors": {"_Color": list(rgb) + [1.0], "_Color0": list(rgb) + [1.0]}}


CARS = [
    # name, saveID, mass, torque, maxspeed, drive, body size (w, h, l), paint, cabin (len, z)
    ("RaceHatch", 0, 1150, 2600, 190, "FWD", (1.75, 0.62, 3.9), (0.85, 0.12, 0.10), (1.9, -0.15)),
    ("RaceSedan", 1, 1400, 3000, 205, "RWD", (1.85, 0.60, 4.6), (0.12, 0.30, 0.75), (2.2, -0.2)),
    ("RaceCoupe", 2, 1300, 3300, 225, "RWD", (1.85, 0.52, 4.3), (0.95, 0.75, 0.10), (1.7, -0.35)),
    ("RaceVan", 3, 1800, 3400, 175, "AWD", (1.95, 0.95, 4.8), (0.92, 0.92, 0.90), (3.2, -0.4)),
]


def ref(path):
    return path


def car(name, save_id, mass, torque, maxspeed, drive, size, paint, cabin):
    w, h, l = size
    axle = l * 0.34
    wheel_y = 0.34
    body_y = 0.35 + h / 2
    wheels = []
    models = []
    for tag, x, z in (("FL", -1, 1), ("FR", 1, 1), ("RL", -1, -1), ("RR", 1, -1)):
        at = [x * (w / 2 - 0.12), wheel_y + 0.06, z * axle]
        wheels.append({"name": "WheelCollider_" + tag, "layer": "Car", "position": at, "components": [
            {"type": "WheelCollider", "radius": 0.34, "mass": 20, "suspensionDistance": 0.2,
             "forceAppPointDistance": 0.1,
             "suspensionSpring": {"spring": mass * 30.0, "damper": mass * 3.0, "targetPosition": 0.5}},
            {"type": "Mox_WheelCollider"}]})
        models.append({"name": "Wheel_" + tag, "tag": "Wheel", "layer": "Car", "position": at,
                       "scale": [0.26, 0.68, 0.68], "components": [
                           {"type": "MeshRenderer", "mesh": "Meshes/Cube", "materials": ["Materials/Cars/Tyre"]}]})
    body = {"name": "Body", "layer": "Car", "position": [0, body_y, 0], "components": [
        {"type": "MeshRenderer", "mesh": "Meshes/Cube", "materials": ["Materials/Cars/" + name]}],
        "scale": [w, h, l], "children": [
            {"name": "Cabin", "layer": "Car", "position": [0, 0.95, cabin[1] / l],
             "scale": [0.86, 0.85, cabin[0] / l], "components": [
                 {"type": "MeshRenderer", "mesh": "Meshes/Cube", "materials": ["Materials/Cars/Glass"]}]}]}
    controller = {
        "type": "Mox_CarControllerV3", "engineTorque": torque, "maxspeed": maxspeed, "driveType": {"FWD": 0, "RWD": 1, "AWD": 2}[drive],
        "canControl": False, "runEngineAtAwake": True, "useNOS": True,
        "COM": name + "/COM", "body": name + "/Body",
        "FrontLeftWheelTransform": name + "/Wheel_FL", "FrontRightWheelTransform": name + "/Wheel_FR",
        "RearLeftWheelTransform": name + "/Wheel_RL", "RearRightWheelTransform": name + "/Wheel_RR",
        "FrontLeftWheelCollider": name + "/WheelCollider_FL", "FrontRightWheelCollider": name + "/WheelCollider_FR",
        "RearLeftWheelCollider": name + "/WheelCollider_RL", "RearRightWheelCollider": name + "/WheelCollider_RR",
        "smokeParticleSpawn": name + "/SmokeSpawn", "fireParticleSpawn": name + "/FireSpawn",
        "engineClipOn": "Sounds/EngineOn_3500", "engineClipOff": "Sounds/EngineOff_3500",
        "engineClipIdle": "Sounds/EngineIdle", "engineStartClip": "Sounds/EngineStart"}
    return {
        "name": name, "layer": "Car",
        "components": [
            {"type": "CarInfo", "saveID": save_id},
            {"type": "Rigidbody", "mass": mass, "sleepThreshold": 0},
            controller,
            {"type": "Statistics"},
            {"type": "ProgressTracker"},
        ],
        "children": [
            {"name": "Collider", "layer": "Car", "components": [
                {"type": "BoxCollider", "size": [w, h + 0.1, l], "center": [0, body_y, 0]}]},
            {"name": "COM", "position": [0, 0.28, 0.05]},
            {"name": "SmokeSpawn", "position": [0, body_y + 0.3, l / 2 - 0.5]},
            {"name": "FireSpawn", "position": [0, body_y + 0.2, l / 2 - 0.4]},
            body,
        ] + wheels + models,
    }


def main():
    write("Meshes/Cube.mesh.json", cube_mesh())
    write("Materials/Cars/Tyre.mat.json", material((0.08, 0.08, 0.08)))
    write("Materials/Cars/Glass.mat.json", material((0.25, 0.32, 0.40)))
    for spec in CARS:
        write("Materials/Cars/%s.mat.json" % spec[0], material(spec[7]))
        write("Templates/Cars/%s.json" % spec[0], car(*spec))


if __name__ == "__main__":
    main()
