#!/usr/bin/env python3
"""Writes the derby arena descriptions (assets/Arenas/*.json), deterministically:

  Bowl         a walled oval bowl: a flat floor rising into a sloped rim, a wall on top
  FigureEight  a road in a figure of eight, its two straights crossing at right angles in
               the middle, walled on the outside; the grass inside each loop is open

The game builds the geometry, spawn points and roaming points from these when a derby
loads its arena. Run from anywhere: python3 tools/gen_arenas.py
"""
import math

from uigen import write_json


def bowl():
    return {
        "name": "碗形竞技场 Bowl",
        "shape": "Bowl",
        "floorRadii": [48.0, 36.0],
        "rimWidth": 10.0,
        "rimHeight": 3.5,
        "wallHeight": 1.6,
        "spawnPoints": 14,
        "roamPoints": 30,
        "floorColor": [0.52, 0.42, 0.31, 1.0],
        "wallColor": [0.86, 0.22, 0.14, 1.0],
        "groundColor": [0.30, 0.50, 0.24, 1.0],
    }


def point(x, z):
    return {"position": [round(x, 4), 0.0, round(z, 4)]}


def figure_eight(radius=32.0, arc_step=30.0):
    """Two circles of `radius` whose centres are radius * sqrt(2) either side of the
    crossing, so the straights that join them meet at right angles."""
    d = radius * math.sqrt(2.0)
    half = d / 2.0  # the straights touch the circles at (+-half, +-half)
    pts = []

    def straight(x0, z0, x1, z1):
        pts.append(point(x0, z0))
        pts.append(point((x0 + x1) / 2, (z0 + z1) / 2))

    def arc(cx, start, end):
        steps = int(round(abs(end - start) / arc_step))
        for k in range(steps):
            a = math.radians(start + (end - start) * k / steps)
            pts.append(point(cx + radius * math.cos(a), radius * math.sin(a)))

    # Out of the crossing to the north-east, round the right circle clockwise seen from
    # above, back through the crossing to the north-west, round the left circle.
    straight(0.0, 0.0, half, half)
    arc(d, 135.0, -135.0)
    straight(half, -half, 0.0, 0.0)
    straight(0.0, 0.0, -half, half)
    arc(-d, 45.0, 315.0)
    straight(-half, -half, 0.0, 0.0)
    return {
        "name": "八字赛道 Figure Eight",
        "shape": "Loop",
        "points": pts,
        "width": 18.0,
        "infieldWalls": False,
        "wallHeight": 1.4,
        "spawnPoints": 14,
        "roamPoints": 32,
        "floorColor": [0.24, 0.24, 0.26, 1.0],
        "wallColor": [0.92, 0.92, 0.88, 1.0],
        "groundColor": [0.32, 0.55, 0.24, 1.0],
    }


def main():
    write_json("Arenas/Bowl.json", bowl())
    write_json("Arenas/FigureEight.json", figure_eight())


if __name__ == "__main__":
    main()
