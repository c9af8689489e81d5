#!/usr/bin/env python3
"""Writes the town track (assets/Tracks/Town.json): a rounded-rectangle circuit with a
town in its infield and beyond its right-hand straight. The town's streets form a ring
with a cross street and an outer loop that crosses the circuit twice at signalled
crossings, whose lights hold the street red while racers come; two of its junctions have
traffic lights. Each two-way street carries one lane
each way, and the lanes' traffic node network is written as data. Houses line the
streets and cones, barrels and fences stand loose by the road.

The network is written flat; `trafficfit` (built with the game) fits it to the ground
and writes it back, so run it after this script:
    python3 tools/gen_town.py && build/trafficfit assets/Tracks/Town.json
Deterministic: the same script writes the same bytes."""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

LANE_OFFSET = 2.0   # lane centre right of the street centre (m)
SETBACK = 8.0       # lane nodes stop this far short of a junction's centre (m)
STREET_WIDTH = 8.0  # m

# Street graph: junction points (x, z) and the streets between them.
POINTS = {
    "A": (100.0, 100.0), "B": (200.0, 100.0), "C": (100.0, 200.0), "D": (200.0, 200.0),
    "E": (100.0, 300.0), "F": (200.0, 300.0), "G": (360.0, 200.0), "H": (360.0, 300.0),
}
STREETS = [("A", "B"), ("A", "C"), ("C", "E"), ("B", "D"), ("D", "F"), ("E", "F"), ("C", "D"),
           ("D", "G"), ("G", "H"), ("H", "F")]
# A hill the outer street climbs over, so the network needs fitting to the ground.
HILLS = [{"center": [360.0, 250.0], "radius": 45.0, "height": 2.5}]
CIRCUIT_X = 300.0       # the circuit's right-hand straight, crossed by the outer loop
BARRIER_OFFSET = 16.2   # barrier distance from the circuit's centre line (m)
# The crossings hold the street red while a racer is within reach: as far as the fastest
# racer comes while the slowest walker that got the last green clears the circuit. The
# slowest walker is the van at the bottom of its speed spread (9 m/s x 0.5), following
# another at 0.975 of its speed. The fastest racers at the crossings, measured over a
# ten-minute race, come at 40 m/s (south, 140 m down the straight) and 34 m/s (north,
# 40 m after the bend); a quarter more leaves room for faster cars.
WALKER_SLOWEST = 9.0 * 0.5 * 0.975                                # m/s
RACER_FASTEST = {"Crossing south": 50.0, "Crossing north": 42.0}  # m/s


def r3(v):
    return [round(float(c), 4) for c in v]


def circuit_points():
    """Rounded rectangle, driven clockwise seen from above, starting on the left straight."""
    pts = []
    radius = 60.0
    def arc(cx, cz, a0, a1, steps=4):
        for k in range(1, steps):
            a = math.radians(a0 + (a1 - a0) * k / steps)
            pts.append([cx + radius * math.cos(a), 0.0, cz + radius * math.sin(a)])
    for z in (130.0, 200.0, 270.0, 340.0):
        pts.append([0.0, 0.0, z])
    arc(60.0, 340.0, 180.0, 90.0)
    for x in (60.0, 150.0, 240.0):
        pts.append([x, 0.0, 400.0])
    arc(240.0, 340.0, 90.0, 0.0)
    for z in (340.0, 270.0, 200.0, 130.0, 60.0):
        pts.append([300.0, 0.0, z])
    arc(240.0, 60.0, 0.0, -90.0)
    for x in (240.0, 150.0, 60.0):
        pts.append([x, 0.0, 0.0])
    arc(60.0, 60.0, -90.0, -180.0)
    pts.append([0.0, 0.0, 60.0])
    return [{"position": r3(p), "banking": 0.0} for p in pts]


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def unit(v):
    n = math.hypot(v[0], v[1])
    return (v[0] / n, v[1] / n)


def right_of(d):
    # Left-handed, y up: the right of forward (x, z) is (z, -x).
    return (d[1], -d[0])


class Network:
    def __init__(self):
        self.nodes = []

    def add(self, name, xz):
        self.nodes.append({"name": name, "position": r3([xz[0], 0.0, xz[1]]), "next": []})
        return len(self.nodes) - 1

    def connect(self, a, b, p1=None):
        c = {"node": b, "type": "Spline" if p1 else "Linear"}
        if p1:
            c["p1"] = r3([p1[0], 0.0, p1[1]])
        self.nodes[a]["next"].append(c)


def lanes(net):
    """Each street gives two lanes; returns {(u, v): (start node, end node, direction)}."""
    out = {}
    for u, v in STREETS:
        for a, b in ((u, v), (v, u)):
            pa, pb = POINTS[a], POINTS[b]
            d = unit(sub(pb, pa))
            r = right_of(d)
            s = (pa[0] + d[0] * SETBACK + r[0] * LANE_OFFSET, pa[1] + d[1] * SETBACK + r[1] * LANE_OFFSET)
            e = (pb[0] - d[0] * SETBACK + r[0] * LANE_OFFSET, pb[1] - d[1] * SETBACK + r[1] * LANE_OFFSET)
            i = net.add(f"Lane {a}{b} start", s)
            j = net.add(f"Lane {a}{b} end", e)
            net.connect(i, j)
            out[(a, b)] = (i, j, d)
    return out


def line_meet(p, d, q, e):
    det = d[0] * (-e[1]) - d[1] * (-e[0])
    t = ((q[0] - p[0]) * (-e[1]) - (q[1] - p[1]) * (-e[0])) / det
    return (p[0] + d[0] * t, p[1] + d[1] * t)


def turn_of(d_in, d_out):
    cross = d_in[0] * d_out[1] - d_in[1] * d_out[0]
    dot = d_in[0] * d_out[0] + d_in[1] * d_out[1]
    if dot > 0.9:
        return "straight"
    if dot < -0.9:
        return "back"
    # x right, z forward: a positive cross (z of in x out) turns left.
    return "left" if cross > 0 else "right"


def junctions(net, lane):
    for v in POINTS:
        ins = [k for k in lane if k[1] == v]
        outs = [k for k in lane if k[0] == v]
        for i in ins:
            i_start, i_end, d_in = lane[i]
            choices = []
            for o in outs:
                if o[1] == i[0]:
                    continue  # no U-turns
                o_start, _, d_out = lane[o]
                turn = turn_of(d_in, d_out)
                choices.append((turn, o_start, d_out))
            # Through junctions only straight on and right turns, so no two movements
            # that share a green cross each other; a corner takes its only way.
            kept = [c for c in choices if c[0] in ("straight", "right")] if len(choices) > 1 else choices
            assert kept, f"lane {i} leads nowhere at {v}"
            for turn, o_start, d_out in kept:
                pi = net.nodes[i_end]["position"]
                po = net.nodes[o_start]["position"]
                if turn == "straight":
                    net.connect(i_end, o_start)
                else:
                    p1 = line_meet((pi[0], pi[2]), d_in, (po[0], po[2]), d_out)
                    net.connect(i_end, o_start, p1)


def zone_for(net, lane, key, back=2.0):
    """A stop zone just before the end of lane `key`, with its lamp on the kerb side."""
    _, end, d = lane[key]
    p = net.nodes[end]["position"]
    r = right_of(d)
    c = (p[0] - d[0] * back, p[2] - d[1] * back)
    lamp = (p[0] + r[0] * 3.2, p[2] + r[1] * 3.2)
    yaw = math.degrees(math.atan2(d[0], d[1]))
    return {"position": r3([c[0], 1.0, c[1]]), "yaw": round(yaw, 3), "size": [3.0, 2.0, 4.0],
            "lamp": r3([lamp[0], 0.0, lamp[1]])}


def crossing_zone(net, lane, key, x_stop):
    """A stop zone where lane `key` reaches x_stop, before it crosses the circuit."""
    start, end, d = lane[key]
    ps, pe = net.nodes[start]["position"], net.nodes[end]["position"]
    z = ps[2]
    r = right_of(d)
    c = (x_stop - d[0] * 2.0, z)
    lamp = (x_stop + r[0] * 3.2, z + r[1] * 3.2)
    yaw = math.degrees(math.atan2(d[0], d[1]))
    assert min(ps[0], pe[0]) < x_stop < max(ps[0], pe[0])
    return {"position": r3([c[0], 1.0, c[1]]), "yaw": round(yaw, 3), "size": [3.0, 2.0, 4.0],
            "lamp": r3([lamp[0], 0.0, lamp[1]])}


def lights(net, lane):
    out = []
    # The 4-way junction D and the T-junction F: one group per crossing direction.
    out.append({"name": "Lights D", "switchTime": 2.0, "groups": [
        {"activeFor": 9.0, "zones": [zone_for(net, lane, ("B", "D")), zone_for(net, lane, ("F", "D"))]},
        {"activeFor": 9.0, "zones": [zone_for(net, lane, ("C", "D")), zone_for(net, lane, ("G", "D"))]}]})
    out.append({"name": "Lights F", "switchTime": 2.0, "groups": [
        {"activeFor": 8.0, "zones": [zone_for(net, lane, ("D", "F"))]},
        {"activeFor": 8.0, "zones": [zone_for(net, lane, ("E", "F")), zone_for(net, lane, ("H", "F"))]}]})
    # The crossings of the circuit: the street's short green, then a long turn for the race.
    stop_w = CIRCUIT_X - BARRIER_OFFSET - 4.0
    stop_e = CIRCUIT_X + BARRIER_OFFSET + 4.0
    # A walker whose back just left the zone at the last green drives this far until its
    # back is past the far barrier.
    clear = CIRCUIT_X + BARRIER_OFFSET - stop_w
    for name, (west, east), z in (("Crossing south", (("D", "G"), ("G", "D")), POINTS["D"][1]),
                                  ("Crossing north", (("F", "H"), ("H", "F")), POINTS["F"][1])):
        reach = RACER_FASTEST[name] * clear / WALKER_SLOWEST
        out.append({"name": name, "switchTime": 3.0, "groups": [
            {"activeFor": 10.0, "zones": [crossing_zone(net, lane, west, stop_w),
                                          crossing_zone(net, lane, east, stop_e)]},
            {"activeFor": 12.0, "zones": []}],
            "crossing": {"at": [CIRCUIT_X, z], "reach": round(reach), "street": 0}})
    return out


def near_street(x, z, clearance):
    for u, v in STREETS:
        a, b = POINTS[u], POINTS[v]
        d = sub(b, a)
        L2 = d[0] * d[0] + d[1] * d[1]
        t = max(0.0, min(1.0, ((x - a[0]) * d[0] + (z - a[1]) * d[1]) / L2))
        px, pz = a[0] + d[0] * t, a[1] + d[1] * t
        if math.hypot(x - px, z - pz) < clearance:
            return True
    return False


def near_circuit(x, z, clearance):
    # The circuit's straights and the corners' bounding lines are enough for the town's area.
    return abs(x - 0.0) < clearance or abs(x - CIRCUIT_X) < clearance or abs(z) < clearance or abs(z - 400.0) < clearance


def houses(rng):
    out = []
    palette = [[0.85, 0.78, 0.62, 1], [0.72, 0.45, 0.36, 1], [0.88, 0.88, 0.84, 1], [0.55, 0.62, 0.70, 1],
               [0.80, 0.66, 0.42, 1]]
    for u, v in STREETS:
        a, b = POINTS[u], POINTS[v]
        d = unit(sub(b, a))
        r = right_of(d)
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        s = 18.0
        while s < length - 18.0:
            for side in (-1.0, 1.0):
                w, depth, h = rng.uniform(7, 10), rng.uniform(7, 9), rng.uniform(4.5, 8)
                off = STREET_WIDTH / 2 + 3.0 + depth / 2
                x = a[0] + d[0] * s + r[0] * side * off
                z = a[1] + d[1] * s + r[1] * side * off
                if near_street(x, z, off - 0.5) or near_circuit(x, z, BARRIER_OFFSET + 8.0):
                    continue
                if any(math.hypot(x - o["position"][0], z - o["position"][1]) < 9.0 for o in out):
                    continue
                yaw = math.degrees(math.atan2(d[0], d[1]))
                out.append({"position": r3([x, z])[:2], "size": r3([w, h, depth]), "yaw": round(yaw, 3),
                            "color": palette[rng.randrange(len(palette))]})
            s += rng.uniform(12, 16)
    return out


def props():
    out = []
    # Cones round the corners of the cross street, barrels by the crossings, fences along
    # the outer street's hill.
    for (x, z) in ((108.0, 192.0), (112.0, 190.0), (116.0, 188.0), (192.0, 108.0), (188.0, 112.0)):
        out.append({"kind": "Cone", "position": [x, z], "yaw": 0.0})
    for x in (270.0, 272.5, 330.0, 332.5):
        for z in (193.5, 306.5):
            out.append({"kind": "Barrel", "position": [x, z], "yaw": 0.0})
    for z in range(212, 292, 8):
        out.append({"kind": "Fence", "position": [366.0, float(z)], "yaw": 0.0})
        out.append({"kind": "Fence", "position": [354.0, float(z)], "yaw": 0.0})
    return out


def main():
    rng = random.Random(24)
    net = Network()
    lane = lanes(net)
    junctions(net, lane)
    track = {
        "name": "小镇环线 Town Loop",
        "points": circuit_points(),
        "width": 12.0,
        "trees": 40,
        "checkpoints": 6,
        "speedTraps": 3,
        "town": {
            "area": [30.0, 30.0, 400.0, 370.0],
            "streetWidth": STREET_WIDTH,
            "streets": [{"from": list(POINTS[u]), "to": list(POINTS[v])} for u, v in STREETS],
            "hills": HILLS,
            "houses": houses(rng),
            "props": props(),
            "lights": lights(net, lane),
            "vehicles": ["Traffic/Taxi", "Traffic/Van", "Traffic/Hatchback"],
            "amount": 30,
            "network": {"fitted": False, "nodes": net.nodes},
        },
    }
    path = os.path.join(ROOT, "Tracks", "Town.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(track, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print(f"{path}: {len(net.nodes)} nodes, {len(track['town']['houses'])} houses")


if __name__ == "__main__":
    main()
