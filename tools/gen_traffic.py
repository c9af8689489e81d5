#!/usr/bin/env python3
"""Writes the traffic content: the traffic vehicles (assets/Templates/Traffic/*.json) made
from the car templates' bodies and wheels with liveries of their own, a driven traffic
car, and the traffic lights' two lamp materials. Run it after tools/gen_cars.py; the
outputs are checked in. Deterministic: the same script writes the same bytes."""
import copy
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# Layers (assets/ProjectSettings.json): Default 0, Car 8, Traffic 16.
STOP_FOR = (1 << 0) | (1 << 8) | (1 << 16)
AVOID = (1 << 0) | (1 << 8) | (1 << 10) | (1 << 16)
WHEEL_BOTTOM = 0.08  # car-frame height of a resting wheel's lowest point (m)
# The body box stays this far above the road, clear of its triangles, so a driving walker
# costs the physics no contact work with the ground.
BODY_CLEARANCE = 0.2

# name, car body it wears, livery (body, stripe, dark), cruising speed (m/s)
VEHICLES = [
    ("Taxi", "Sedan", (0.98, 0.78, 0.08), (0.1, 0.1, 0.1), 11.0),
    ("Van", "Van", (0.92, 0.93, 0.95), (0.85, 0.2, 0.15), 9.0),
    ("Hatchback", "Hatchback", (0.35, 0.6, 0.85), (0.95, 0.95, 0.95), 10.0),
]


def write_json(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def read_json(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return json.load(f)


def livery(body, stripe):
    dark = [round(c * 0.5, 4) for c in body]
    return {"shader": "Standard",
            "colors": {"_Color": list(body) + [1.0], "_Color0": list(body) + [1.0],
                       "_Color1": list(stripe) + [1.0], "_Color2": dark + [1.0],
                       "_DecalColor1": list(stripe) + [1.0]},
            "floats": {"_Glossiness": 0.6, "_Damage": 0.0, "_TwoSided": 1.0}}


def child(car, name):
    return next(c for c in car["children"] if c["name"] == name)


def box_of(car):
    box = next(c for c in child(car, "Collider")["components"] if c["type"] == "BoxCollider")
    top = box["center"][1] + box["size"][1] / 2
    bottom = WHEEL_BOTTOM + BODY_CLEARANCE
    return box, top, bottom


def kinematic(name, car_name, paint, speed):
    car = read_json(f"Templates/Cars/{car_name}.json")
    box, top, bottom = box_of(car)
    lift = round((top + bottom) / 2, 4)  # the pivot sits mid-body, where the forward ray runs
    body = copy.deepcopy(child(car, "Body"))
    body["position"] = [0, -lift, 0]
    body["components"][0]["materials"] = [f"Materials/Traffic/{name}Paint"]
    for c in body.get("children", []):
        c["layer"] = "Traffic"
    body["layer"] = "Traffic"

    def wheel(src, pos):
        w = copy.deepcopy(child(car, src))
        w["position"] = pos
        w["layer"] = "Traffic"
        w.pop("tag", None)
        return w

    fl, rl = child(car, "Wheel_FL"), child(car, "Wheel_RL")
    y = round(fl["position"][1] - lift, 4)
    rear_z = rl["position"][2]
    rear = {"name": "RearWheels", "layer": "Traffic", "position": [0, round(rl["position"][1] - lift, 4), rear_z],
            "children": [wheel("Wheel_RL", [rl["position"][0], 0, 0]), wheel("Wheel_RR", [-rl["position"][0], 0, 0])]}
    return {
        "name": name,
        "layer": "Traffic",
        "components": [
            {"type": "Rigidbody", "mass": 1300, "useGravity": False, "isKinematic": True, "constraints": 63,
             "sleepThreshold": 0},
            {"type": "BoxCollider", "size": [box["size"][0], round(top - bottom, 4), box["size"][2]],
             "center": [0, 0, box["center"][2]]},
            {"type": "PathWalkerCar", "speedMax": speed, "speedAcceleration": 3.0,
             "pathOffset": [0, round(lift - WHEEL_BOTTOM, 4), 0], "stopFor": STOP_FOR,
             "wheelsFL": f"{name}/Wheel_FL", "wheelsFR": f"{name}/Wheel_FR", "wheelsR": f"{name}/RearWheels",
             "wheelRotationFactor": round(360.0 / (2 * 3.14159265 * fl["scale"]), 3)},
        ],
        "children": [body,
                     wheel("Wheel_FL", [fl["position"][0], y, fl["position"][2]]),
                     wheel("Wheel_FR", [-fl["position"][0], y, fl["position"][2]]),
                     rear],
    }


def dynamic(name, car_name, paint):
    """A whole car driven by its own controller, without the racer's parts."""
    car = copy.deepcopy(read_json(f"Templates/Cars/{car_name}.json"))
    racer_only = {"Statistics", "ProgressTracker", "CarPlayer", "WaypointArrow"}
    car["components"] = [c for c in car["components"] if c["type"] not in racer_only]
    # A weave of at most a metre keeps it in its lane on an 8 m street, clear of the kerbside props.
    car["components"].append({"type": "PathWalkerCarDynamic", "maxSpeed": 45, "nodepassDistance": 6,
                              "avoidanceLayers": AVOID, "maxWanderDistance": 1.0,
                              "randomMaxWanderDistance": True, "randomWanderRate": True})
    old = car["name"]
    car["name"] = name

    def rename(v):
        if isinstance(v, str) and v.startswith(old + "/"):
            return name + v[len(old):]
        if isinstance(v, list):
            return [rename(x) for x in v]
        if isinstance(v, dict):
            return {k: rename(x) for k, x in v.items()}
        return v
    def walk(entity):
        for c in entity.get("components", []):
            for k in list(c):
                c[k] = rename(c[k])
        for sub in entity.get("children", []):
            walk(sub)
    walk(car)
    for c in child(car, "Body")["components"]:
        if c["type"] == "MeshRenderer":
            c["materials"] = [f"Materials/Traffic/{paint}Paint"]
    return car


def main():
    for name, car, body, stripe, speed in VEHICLES:
        write_json(f"Materials/Traffic/{name}Paint.mat.json", livery(body, stripe))
        write_json(f"Templates/Traffic/{name}.json", kinematic(name, car, body, speed))
    write_json("Templates/Traffic/DrivenTaxi.json", dynamic("DrivenTaxi", "Sedan", "Taxi"))
    write_json("Materials/Traffic/LightRed.mat.json", {"shader": "Unlit", "colors": {"_Color": [1.0, 0.08, 0.05, 1.0]}})
    write_json("Materials/Traffic/LightGreen.mat.json", {"shader": "Unlit", "colors": {"_Color": [0.1, 1.0, 0.25, 1.0]}})


if __name__ == "__main__":
    main()
