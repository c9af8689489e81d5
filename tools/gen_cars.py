#!/usr/bin/env python3
"""Writes the car content: the twelve car templates (assets/Templates/Cars/*.json) with
their body, glass and light meshes, the wheel styles, the chassis kits of the upgrade
levels, the car materials, the race-number digit and decal textures, and the catalogue and
customization data assets. Deterministic: the same script writes the same bytes.
Run it from anywhere after changing a table below; the outputs are checked in."""
import json
import math
import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")

# ---------------------------------------------------------------- files


def write_json(rel, data, compact=False):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        if compact:
            json.dump(data, f, separators=(",", ":"), ensure_ascii=False)
        else:
            json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def write_png(rel, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) bytes, y from the bottom (the engine's convention)."""
    rows = []
    for row in range(height):
        y = height - 1 - row  # PNG rows run top-down
        line = bytearray(b"\x00")
        for x in range(width):
            line += bytes(pixel(x, y))
        rows.append(bytes(line))
    raw = b"".join(rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def r4(x):
    return round(x, 4) + 0.0


def r3(x):
    # Millimetres are plenty for mesh data, and shorter files load faster.
    return round(x, 3) + 0.0


# ---------------------------------------------------------------- mesh building


class MeshBuilder:
    def __init__(self):
        self.v, self.n, self.uv, self.subs = [], [], [], []

    def vertex(self, p, uv=(0.0, 0.0), n=None):
        self.v.append(p)
        self.uv.append(uv)
        self.n.append(n)
        return len(self.v) - 1

    def submesh(self):
        self.subs.append([])

    def tri(self, a, b, c, outward):
        """Adds a triangle wound the engine's way ((b - a) x (c - a) points out of the
        surface); `outward` is any vector pointing out of the surface there."""
        pa, pb, pc = self.v[a], self.v[b], self.v[c]
        e1 = [pb[i] - pa[i] for i in range(3)]
        e2 = [pc[i] - pa[i] for i in range(3)]
        cr = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
        if sum(cr[i] * outward[i] for i in range(3)) < 0:
            b, c = c, b
        self.subs[-1] += [a, b, c]

    def quad(self, a, b, c, d, outward):
        self.tri(a, b, c, outward)
        self.tri(a, c, d, outward)

    def box(self, center, size):
        cx, cy, cz = center
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        for axis in range(3):
            for sign in (-1, 1):
                normal = [0.0, 0.0, 0.0]
                normal[axis] = float(sign)
                u = (axis + 1) % 3
                w = (axis + 2) % 3
                ids = []
                for su, sw in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                    p = [0.0, 0.0, 0.0]
                    p[axis] = sign
                    p[u] = su
                    p[w] = sw
                    pos = (cx + p[0] * hx, cy + p[1] * hy, cz + p[2] * hz)
                    ids.append(self.vertex(pos, (0.5 + 0.5 * su, 0.5 + 0.5 * sw), tuple(normal)))
                self.quad(ids[0], ids[1], ids[2], ids[3], normal)

    def finish(self):
        # Smooth normals for vertices without one: area-weighted sum of the faces around them.
        acc = [[0.0, 0.0, 0.0] for _ in self.v]
        for sub in self.subs:
            for t in range(0, len(sub), 3):
                a, b, c = sub[t], sub[t + 1], sub[t + 2]
                pa, pb, pc = self.v[a], self.v[b], self.v[c]
                e1 = [pb[i] - pa[i] for i in range(3)]
                e2 = [pc[i] - pa[i] for i in range(3)]
                cr = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
                for k in (a, b, c):
                    for i in range(3):
                        acc[k][i] += cr[i]
        verts, norms, uvs = [], [], []
        for k, p in enumerate(self.v):
            n = self.n[k]
            if n is None:
                length = math.sqrt(sum(x * x for x in acc[k])) or 1.0
                n = [x / length for x in acc[k]]
            verts += [r3(x) for x in p]
            norms += [r3(x) for x in n]
            uvs += [r4(x) for x in self.uv[k]]
        return {"vertices": verts, "normals": norms, "uv": uvs, "submeshes": self.subs}


def lerp(a, b, t):
    return a + (b - a) * t


def profile_at(points, f):
    for i in range(len(points) - 1):
        (f0, h0), (f1, h1) = points[i], points[i + 1]
        if f <= f1:
            t = 0.0 if f1 == f0 else (f - f0) / (f1 - f0)
            t = t * t * (3 - 2 * t)  # soft joins between the profile's straight runs
            return lerp(h0, h1, t)
    return points[-1][1]


def resample(polyline, count):
    lengths = [0.0]
    for i in range(1, len(polyline)):
        a, b = polyline[i - 1], polyline[i]
        lengths.append(lengths[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
    total = lengths[-1] or 1.0
    out = []
    seg = 0
    for k in range(count):
        s = total * k / (count - 1)
        while seg < len(polyline) - 2 and lengths[seg + 1] < s:
            seg += 1
        span = (lengths[seg + 1] - lengths[seg]) or 1.0
        t = min(1.0, max(0.0, (s - lengths[seg]) / span))
        a, b = polyline[seg], polyline[seg + 1]
        out.append((lerp(a[0], b[0], t), lerp(a[1], b[1], t)))
    return out


SECTIONS = 84     # cross-sections along the body
HALF_RING = 28    # points from the bottom centre to the roof centre on one side


class Body:
    """A car body lofted through cross-sections: the side profile gives the top height
    along the length, the bottom rises over the wheel arches, and above the belt line the
    sides lean in towards the roof."""

    def __init__(self, c):
        self.c = c
        self.L, self.W = c["length"], c["width"]
        self.zmin, self.zmax = -self.L / 2, self.L / 2
        self.top_max = max(h for _, h in c["profile"])

    def frac(self, z):
        return (z - self.zmin) / self.L

    def top(self, z):
        return profile_at(self.c["profile"], self.frac(z))

    def bottom(self, z):
        c = self.c
        y = c["clearance"]
        for axle in (c["axleFront"], c["axleRear"]):
            d = z - axle
            reach = c["radius"] + 0.07
            if abs(d) < reach:
                y = max(y, c["radius"] + math.sqrt(reach * reach - d * d) - 0.02)
        return min(y, self.top(z) - 0.14)

    def half_width(self, z):
        f = self.frac(z)
        e = abs(f - 0.5) * 2.0
        return self.W / 2 * (1.0 - self.c.get("pinch", 0.10) * e ** 6)

    def belt(self, z):
        return min(self.c["belt"], self.top(z) - 0.03)

    def section(self, z):
        hw = self.half_width(z)
        yb, yt, belt = self.bottom(z), self.top(z), self.belt(z)
        cabin = yt - belt
        roof = hw * (self.c["roofWidth"] if cabin > 0.12 else 0.93)
        round_b = min(0.10, (belt - yb) * 0.3)
        poly = [(0.0, yb), (hw - round_b, yb), (hw, yb + round_b), (hw, belt - 0.04), (hw * 0.985, belt),
                (lerp(hw * 0.985, roof, 0.7), lerp(belt, yt, 0.8)), (roof, yt - 0.015), (roof * 0.9, yt), (0.0, yt)]
        return resample(poly, HALF_RING)

    def glassy(self, z, x, y):
        """Whether a body point is behind a window (drawn by the separate glass mesh):
        windscreen and rear window between their pillars, side windows split by a
        centre pillar."""
        belt = self.belt(z)
        yt = self.top(z)
        if yt - belt < 0.06 or y < belt + 0.03:
            return False
        dz = 0.02
        slope = abs(self.top(z + dz) - self.top(z - dz)) / (2 * dz)
        hw = self.half_width(z)
        roof = hw * self.c["roofWidth"]
        if slope > 0.32:
            return abs(x) < roof * 0.9  # the top line itself is the sloping screen here
        if y > yt - 0.03:
            return False
        if abs(x) <= roof * 0.97:
            return False  # the roof
        return abs(self.frac(z) - self.cabin_middle()) > 0.014

    def cabin_middle(self):
        if hasattr(self, "_cabin_middle"):
            return self._cabin_middle
        fs = [i / 200.0 for i in range(201)]
        cabin = [f for f in fs if self.top(self.zmin + f * self.L) - self.belt(self.zmin + f * self.L) > 0.2]
        self._cabin_middle = (cabin[0] + cabin[-1]) / 2 if cabin else 0.5
        return self._cabin_middle

    def meshes(self):
        c = self.c
        body, glass = MeshBuilder(), MeshBuilder()
        body.submesh()
        glass.submesh()
        ymin = 0.0
        ymax = self.top_max
        zs = [lerp(self.zmin, self.zmax, i / (SECTIONS - 1)) for i in range(SECTIONS)]
        grid = []
        pos = []
        for z in zs:
            sec = self.section(z)
            ring = [(x, y) for x, y in sec] + [(-x, y) for x, y in reversed(sec[:-1])]
            ids, ps = [], []
            for k, (x, y) in enumerate(ring):
                yf = (y - ymin) / (ymax - ymin)
                right = k < HALF_RING
                v = 0.5 * yf if right else 1.0 - 0.5 * yf
                # Along the length from the tail: read from either side, the decal's
                # number then runs from the tail towards the nose.
                u = (z - self.zmin) / self.L
                ids.append(body.vertex((x, y, z), (u, v)))
                ps.append((x, y, z))
            grid.append(ids)
            pos.append(ps)
        ring_n = len(grid[0])
        mid = lambda z: (0.0, (self.bottom(z) + self.top(z)) / 2, z)
        for i in range(SECTIONS - 1):
            for k in range(ring_n - 1):
                # Window cells are left open: the glass covers them, and an eye inside the
                # two-sided shell (the driver's) looks out through them.
                corners = [(i, k), (i + 1, k), (i + 1, k + 1), (i, k + 1)]
                if all(self.glassy(pos[a][b][2], pos[a][b][0], pos[a][b][1]) for a, b in corners):
                    continue
                a, b, cc, d = grid[i][k], grid[i + 1][k], grid[i + 1][k + 1], grid[i][k + 1]
                pa = body.v[a]
                m = mid(pa[2])
                out = [pa[0] - m[0], pa[1] - m[1], 0.0]
                if abs(out[0]) < 1e-6 and abs(out[1]) < 1e-6:
                    out = [0.0, 1.0, 0.0]
                body.quad(a, b, cc, d, out)
        # Nose and tail caps: fans around the section's middle.
        for i, sign in ((0, -1.0), (SECTIONS - 1, 1.0)):
            z = zs[i]
            m = mid(z)
            centre = body.vertex(m, ((z - self.zmin) / self.L, 0.25))
            for k in range(ring_n - 1):
                body.tri(centre, grid[i][k], grid[i][k + 1], (0.0, 0.0, sign))
        # Glass: the window cells of the same grid, lifted a little off the paint.
        gid = {}

        def gvert(i, k):
            key = (i, k)
            if key not in gid:
                x, y, z = pos[i][k]
                m = mid(z)
                dx, dy = x - m[0], y - m[1]
                length = math.hypot(dx, dy) or 1.0
                lift = 0.012
                # Texture space runs along the car and across it, so the crack pattern covers
                # the side windows and the screens alike.
                gid[key] = glass.vertex((x + dx / length * lift, y + dy / length * lift, z),
                                        (r3((z + x) / GLASS_UV_METRES), r3(y / GLASS_UV_METRES)))
            return gid[key]

        for i in range(SECTIONS - 1):
            for k in range(ring_n - 1):
                corners = [(i, k), (i + 1, k), (i + 1, k + 1), (i, k + 1)]
                if all(self.glassy(pos[a][b][2], pos[a][b][0], pos[a][b][1]) for a, b in corners):
                    ids = [gvert(a, b) for a, b in corners]
                    x, y, z = pos[i][k]
                    m = mid(z)
                    glass.quad(ids[0], ids[1], ids[2], ids[3], (x - m[0], y - m[1], 0.0))
        return body.finish(), glass.finish()

    def lights(self):
        """Head lamps on the nose and tail lamps on the tail: submesh 0 white, 1 red."""
        m = MeshBuilder()
        zf, zr = self.zmax, self.zmin
        for sub, z, shift in ((0, zf, -0.02), (1, zr, 0.02)):
            m.submesh()
            top = self.top(z + shift * 3)
            y = lerp(self.bottom(z + shift * 3), top, 0.72)
            hw = self.half_width(z + shift * 3)
            for side in (-1, 1):
                m.box((side * (hw - 0.28), y, z + shift), (0.34, 0.11, 0.08))
        return m.finish()


def wheel_mesh(style):
    """A wheel of radius 1 turning about x, the same on both faces: tyre in submesh 0,
    rim in submesh 1."""
    m = MeshBuilder()
    seg = 40
    half = 0.36
    rim_r = style["rim"]
    m.submesh()
    # Tyre: outer tread, sidewalls down to the rim.
    profile = [(rim_r, -half * 0.92), (0.93, -half), (1.0, -half * 0.8), (1.0, half * 0.8), (0.93, half), (rim_r, half * 0.92)]
    rings = []
    for rr, x in profile:
        ring = []
        for s in range(seg + 1):
            a = 2 * math.pi * s / seg
            ring.append(m.vertex((x, rr * math.cos(a), rr * math.sin(a)), (s / seg, rr)))
        rings.append(ring)
    for j in range(len(profile) - 1):
        for s in range(seg):
            a = 2 * math.pi * (s + 0.5) / seg
            rr = (profile[j][0] + profile[j + 1][0]) / 2
            xs = (profile[j][1] + profile[j + 1][1]) / 2
            out = (xs * (1.0 if rr < 0.99 else 0.0), math.cos(a), math.sin(a))
            if rr < 0.99 and abs(profile[j][0] - profile[j + 1][0]) > 0.01:
                out = (1.0 if xs > 0 else -1.0, 0.3 * math.cos(a), 0.3 * math.sin(a))
            m.quad(rings[j][s], rings[j + 1][s], rings[j + 1][s + 1], rings[j][s + 1], out)
    m.submesh()
    # Rim: a dished face on each side with spokes, a hub, and the barrel between the faces.
    depth = style["dish"]
    for side in (-1, 1):
        face_x = side * (half * 0.92 - depth)
        hub = m.vertex((face_x + side * 0.03, 0.0, 0.0), (0.5, 0.5), (side, 0.0, 0.0))
        lip_in, lip_out = [], []
        for s in range(seg + 1):
            a = 2 * math.pi * s / seg
            lip_out.append(m.vertex((side * half * 0.92, rim_r * math.cos(a), rim_r * math.sin(a)), (0.0, 0.0)))
            lip_in.append(m.vertex((face_x, rim_r * 0.86 * math.cos(a), rim_r * 0.86 * math.sin(a)), (0.0, 0.0)))
        for s in range(seg):
            m.quad(lip_out[s], lip_in[s], lip_in[s + 1], lip_out[s + 1], (side, 0.0, 0.0))
        # Back plate (dark gaps between spokes are the tyre colour showing through the
        # recess, so the plate sits deeper).
        for s in range(seg):
            m.tri(hub, lip_in[s], lip_in[s + 1], (side, 0.0, 0.0))
        n = style["spokes"]
        for k in range(n):
            a = 2 * math.pi * k / n + style.get("twist", 0.0)
            length = rim_r * 0.84
            width = style["spokeWidth"]
            cy, cz = math.cos(a) * length / 2, math.sin(a) * length / 2
            # A spoke is a flat bar from the hub outwards, standing proud of the plate.
            ty, tz = -math.sin(a) * width / 2, math.cos(a) * width / 2
            dy, dz = math.cos(a) * length / 2, math.sin(a) * length / 2
            x = face_x + side * 0.05
            p = [(x, cy - dy + ty, cz - dz + tz), (x, cy + dy + ty, cz + dz + tz),
                 (x, cy + dy - ty, cz + dz - tz), (x, cy - dy - ty, cz - dz - tz)]
            ids = [m.vertex(q, (0.0, 0.0), (side, 0.0, 0.0)) for q in p]
            m.quad(ids[0], ids[1], ids[2], ids[3], (side, 0.0, 0.0))
        m.box((face_x + side * 0.06, 0.0, 0.0), (0.05, style["hub"], style["hub"]))
    return m.finish()


def chassis_mesh(level):
    """The chassis kit of an upgrade level for a car 1.8 m wide and 4.4 m long (the car
    scales its mount to fit): floor pan, then skirts, splitter and diffuser."""
    m = MeshBuilder()
    m.submesh()
    m.box((0.0, 0.04, 0.0), (1.5, 0.05, 3.6))
    if level >= 1:
        for side in (-1, 1):
            m.box((side * 0.88, 0.09, 0.0), (0.06, 0.12, 2.0))
    if level >= 2:
        m.box((0.0, 0.08, 2.18), (1.6, 0.04, 0.22))
        m.box((0.0, 0.10, -2.18), (1.4, 0.10, 0.16))
    if level >= 3:
        for x in (-0.5, -0.17, 0.17, 0.5):
            m.box((x, 0.12, -2.22), (0.03, 0.16, 0.2))
    return m.finish()


# ---------------------------------------------------------------- content tables

# Paint list: colour 0 is every car's default and the fixed colour of tyre smoke, so it is a
# pale silver (smoke in a strong paint reads as a smear on the road). Red, once first, is last:
# saved choices are indices, so the others keep their places.
COLORS = [
    ((0.82, 0.83, 0.85), 0), ((0.95, 0.95, 0.95), 0), ((0.06, 0.06, 0.07), 0), ((0.12, 0.30, 0.80), 300),
    ((0.95, 0.78, 0.10), 300), ((0.10, 0.55, 0.25), 300), ((0.60, 0.62, 0.65), 500), ((0.96, 0.46, 0.06), 500),
    ((0.45, 0.12, 0.60), 800), ((0.05, 0.65, 0.75), 800), ((0.55, 0.05, 0.12), 1000), ((0.80, 0.70, 0.50), 1000),
    ((0.86, 0.12, 0.10), 0),
]

WHEELS = [
    # name, spokes, spoke width, rim radius, dish depth, hub, rim colour, price
    {"name": "Wheel0", "spokes": 5, "spokeWidth": 0.16, "rim": 0.66, "dish": 0.05, "hub": 0.18, "color": (0.75, 0.76, 0.78), "price": 0},
    {"name": "Wheel1", "spokes": 6, "spokeWidth": 0.10, "rim": 0.68, "dish": 0.08, "hub": 0.16, "color": (0.12, 0.12, 0.13), "price": 400},
    {"name": "Wheel2", "spokes": 10, "spokeWidth": 0.06, "rim": 0.70, "dish": 0.06, "hub": 0.14, "color": (0.85, 0.68, 0.25), "price": 600},
    {"name": "Wheel3", "spokes": 3, "spokeWidth": 0.22, "rim": 0.64, "dish": 0.10, "hub": 0.22, "color": (0.92, 0.92, 0.92), "price": 800},
    {"name": "Wheel4", "spokes": 16, "spokeWidth": 0.04, "rim": 0.72, "dish": 0.04, "hub": 0.12, "color": (0.62, 0.64, 0.68), "price": 1000},
    {"name": "Wheel5", "spokes": 8, "spokeWidth": 0.08, "rim": 0.62, "dish": 0.12, "hub": 0.20, "color": (0.80, 0.10, 0.10), "price": 1200},
    {"name": "Wheel6", "spokes": 4, "spokeWidth": 0.28, "rim": 0.58, "dish": 0.03, "hub": 0.26, "color": (0.20, 0.22, 0.25), "price": 1500},
    {"name": "Wheel7", "spokes": 7, "spokeWidth": 0.12, "rim": 0.70, "dish": 0.07, "hub": 0.15, "color": (0.10, 0.35, 0.80), "price": 2000, "twist": 0.3},
]

UPGRADES = [
    # top speed, acceleration, traction, steer helper, weight, cost
    (1.00, 1.00, 1.00, 1.00, 1.00, 0),
    (1.05, 1.12, 1.05, 1.05, 0.98, 1500),
    (1.10, 1.25, 1.10, 1.10, 0.96, 4000),
    (1.16, 1.40, 1.15, 1.15, 0.93, 9000),
]

# The twelve cars. profile: (fraction of the length from the tail, top height in metres).
CARS = [
    dict(name="Hatchback", saveID=0, carName="Hatchback", mass=1100, torque=2600, maxspeed=180, drive="FWD",
         length=3.9, width=1.74, radius=0.32, clearance=0.22, belt=0.98, roofWidth=0.78, strength=1.0,
         profile=[(0, 0.85), (0.04, 1.05), (0.10, 1.38), (0.18, 1.45), (0.55, 1.45), (0.72, 1.0), (0.95, 0.84), (1, 0.62)]),
    dict(name="Sedan", saveID=1, carName="Sedan", mass=1350, torque=3000, maxspeed=195, drive="RWD",
         length=4.6, width=1.80, radius=0.33, clearance=0.22, belt=0.98, roofWidth=0.80, strength=1.1,
         profile=[(0, 0.85), (0.03, 0.98), (0.2, 1.0), (0.3, 1.38), (0.58, 1.42), (0.72, 1.0), (0.95, 0.86), (1, 0.65)]),
    dict(name="Coupe", saveID=2, carName="Coupé", mass=1300, torque=3300, maxspeed=215, drive="RWD",
         length=4.4, width=1.82, radius=0.34, clearance=0.20, belt=0.92, roofWidth=0.76, strength=1.0,
         profile=[(0, 0.80), (0.04, 0.95), (0.22, 0.98), (0.36, 1.28), (0.55, 1.30), (0.70, 0.95), (0.95, 0.80), (1, 0.60)]),
    dict(name="Muscle", saveID=3, carName="Muscle", mass=1550, torque=4300, maxspeed=225, drive="RWD",
         length=4.8, width=1.90, radius=0.36, clearance=0.22, belt=1.0, roofWidth=0.78, strength=1.3,
         profile=[(0, 0.88), (0.03, 1.0), (0.18, 1.02), (0.30, 1.33), (0.50, 1.35), (0.62, 1.03), (0.95, 0.96), (1, 0.72)]),
    dict(name="Pickup", saveID=4, carName="Pickup", mass=1900, torque=4200, maxspeed=185, drive="AWD",
         length=5.2, width=1.90, radius=0.38, clearance=0.30, belt=1.25, roofWidth=0.84, strength=1.5,
         profile=[(0, 1.05), (0.02, 1.2), (0.42, 1.22), (0.45, 1.75), (0.68, 1.78), (0.76, 1.27), (0.97, 1.17), (1, 0.92)]),
    dict(name="Van", saveID=5, carName="Van", mass=1800, torque=3500, maxspeed=170, drive="FWD",
         length=4.9, width=1.95, radius=0.34, clearance=0.24, belt=1.15, roofWidth=0.88, strength=1.4,
         profile=[(0, 1.0), (0.02, 1.9), (0.78, 1.95), (0.88, 1.45), (0.97, 1.06), (1, 0.78)]),
    dict(name="Rally", saveID=6, carName="Rally", mass=1250, torque=3700, maxspeed=210, drive="AWD",
         length=4.1, width=1.80, radius=0.33, clearance=0.26, belt=1.0, roofWidth=0.80, strength=1.2,
         profile=[(0, 0.9), (0.04, 1.1), (0.10, 1.42), (0.20, 1.48), (0.55, 1.48), (0.70, 1.02), (0.95, 0.86), (1, 0.66)]),
    dict(name="Sports", saveID=7, carName="Sports", mass=1250, torque=4000, maxspeed=240, drive="RWD",
         length=4.2, width=1.84, radius=0.34, clearance=0.18, belt=0.88, roofWidth=0.74, strength=1.0,
         profile=[(0, 0.80), (0.05, 0.92), (0.25, 0.95), (0.38, 1.22), (0.58, 1.24), (0.72, 0.90), (0.95, 0.74), (1, 0.55)]),
    dict(name="Supercar", saveID=8, carName="Supercar", mass=1400, torque=5300, maxspeed=280, drive="AWD",
         length=4.5, width=1.98, radius=0.35, clearance=0.16, belt=0.80, roofWidth=0.70, strength=1.0, pinch=0.16,
         profile=[(0, 0.82), (0.05, 0.95), (0.25, 0.98), (0.40, 1.12), (0.60, 1.14), (0.78, 0.78), (0.95, 0.62), (1, 0.48)]),
    dict(name="Classic", saveID=9, carName="Classic", mass=1250, torque=2700, maxspeed=175, drive="RWD",
         length=4.4, width=1.76, radius=0.34, clearance=0.24, belt=0.96, roofWidth=0.82, strength=1.2, pinch=0.25,
         profile=[(0, 0.78), (0.04, 0.92), (0.22, 0.95), (0.30, 1.38), (0.62, 1.40), (0.72, 0.98), (0.96, 0.90), (1, 0.70)]),
    dict(name="OffRoader", saveID=10, carName="Off-roader", mass=2000, torque=4700, maxspeed=190, drive="AWD",
         length=4.5, width=1.95, radius=0.42, clearance=0.36, belt=1.35, roofWidth=0.86, strength=1.6,
         profile=[(0, 1.15), (0.02, 1.85), (0.80, 1.88), (0.84, 1.42), (0.97, 1.32), (1, 1.06)]),
    dict(name="Truck", saveID=11, carName="Truck", mass=2600, torque=5200, maxspeed=150, drive="RWD",
         length=5.6, width=2.10, radius=0.44, clearance=0.36, belt=1.55, roofWidth=0.92, strength=1.8,
         profile=[(0, 1.3), (0.02, 2.25), (0.70, 2.25), (0.73, 2.0), (0.76, 2.32), (0.98, 2.25), (1, 1.25)]),
]

DRIVE = {"FWD": 0, "RWD": 1, "AWD": 2}

# Computer opponents: enough rows for the largest field (seven opponents), one spare.
AI_RACERS = [
    ("陈浩", 1, (0, 1, 1), 0, 3, 2, 1, 0.86),
    ("李娜", 2, (0, 2, 4), 1, 4, 2, 2, 0.88),
    ("王磊", 3, (0, 3, 7), 2, 5, 2, 1, 0.90),
    ("张伟", 6, (0, 5, 0), 3, 1, 2, 0, 0.92),
    ("刘洋", 7, (0, 6, 3), 4, 7, 2, 2, 0.94),
    ("赵静", 9, (0, 7, 6), 5, 9, 2, 4, 0.95),
    # The supercar's driver holds back: at its full 280 km/h the bends come too fast and it
    # spends laps in the barriers.
    ("孙杰", 8, (0, 8, 9), 6, 2, 2, 0, 0.78),
    ("周敏", 4, (1, 2, 5), 7, 6, 2, 3, 0.93),
]


FREE_CARS = (0, 11)


def performance(c):
    return c["maxspeed"] + 25.0 * c["torque"] / c["mass"]


def prices():
    """Garage prices rise with performance; the two cars every player owns (saveIDs 0 and
    11) cost nothing."""
    bought = [c for c in CARS if c["saveID"] not in FREE_CARS]
    low = min(performance(c) for c in CARS)
    out = {c["name"]: 2000 + int(round((performance(c) - low) ** 1.6 * 12 / 500.0)) * 500 for c in bought}
    out.update({c["name"]: 0 for c in CARS if c["saveID"] in FREE_CARS})
    return out


# ---------------------------------------------------------------- writers


def material(shader, colors=None, floats=None, textures=None):
    m = {"shader": shader}
    if colors:
        m["colors"] = {k: list(v) for k, v in colors.items()}
    if floats:
        m["floats"] = floats
    if textures:
        m["textures"] = textures
    return m


def paint_material(rgb):
    c = list(rgb) + [1.0]
    hi = [lerp(x, 1.0, 0.1) for x in rgb] + [1.0]
    lo = [lerp(x, 0.0, 0.5) for x in rgb] + [1.0]
    return material("Standard", {"_Color": c, "_Color0": c, "_Color1": hi, "_Color2": lo, "_DecalColor1": [1, 1, 1, 1]},
                    {"_Glossiness": 0.75, "_Damage": 0.0, "_TwoSided": 1.0}, {"_DecalTex2": "Textures/Decals/Player"})


def car_template(c, cost):
    n = c["name"]
    L, W, r = c["length"], c["width"], c["radius"]
    body = Body(c)
    wheel_y = r + 0.08
    x_wheel = W / 2 - 0.36 * r * 0.9
    parts = []
    wheels, models = [], []
    for tag, side, z in (("FL", -1, c["axleFront"]), ("FR", 1, c["axleFront"]), ("RL", -1, c["axleRear"]), ("RR", 1, c["axleRear"])):
        at = [r4(side * x_wheel), r4(wheel_y), r4(z)]
        wheels.append({"name": "WheelCollider_" + tag, "layer": "Car", "position": at, "components": [
            {"type": "WheelCollider", "radius": r, "mass": 20 + 40 * (r - 0.3), "suspensionDistance": 0.2,
             "forceAppPointDistance": 0.1,
             "suspensionSpring": {"spring": c["mass"] * 30.0, "damper": c["mass"] * 3.0, "targetPosition": 0.5}},
            {"type": "Mox_WheelCollider"}]})
        models.append({"name": "Wheel_" + tag, "template": "Wheels/Wheel0", "tag": "Wheel", "layer": "Car",
                       "position": at, "scale": r})
        parts.append({"name": "Part_Wheel_" + tag, "layer": "Car", "position": at, "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [0.5, r * 2, r * 2]},
            {"type": "CarPart", "part": "Wheel_" + tag, "maxHealth": 100}]})
    top_front = body.top(L / 2 - 0.5)
    engine_z = r4(L / 2 - 0.75)
    parts = [
        {"name": "Part_Body", "layer": "Car", "position": [0, r4((c["clearance"] + body.top_max) / 2), 0], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [W, r4(body.top_max - c["clearance"]), L]},
            {"type": "CarPart", "part": "Body", "maxHealth": 150}]},
        {"name": "Part_Engine", "layer": "Car", "position": [0, r4((c["clearance"] + top_front) / 2), engine_z], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [r4(W * 0.8), r4(top_front - c["clearance"]), 1.2]},
            {"type": "CarPart", "part": "Engine", "maxHealth": 100}]},
    ] + parts
    pipes = [0.45] if c["saveID"] in (0, 4, 5, 9, 10, 11) else [-0.45, 0.45] if c["saveID"] != 8 else [-0.2, 0.2]
    # The pipes leave from the body's first vertex (the bottom of the tail, the first point
    # of the first section), which the exhaust follows when the tail is dented.
    exhaust = {"name": "Exhaust", "layer": "Car", "position": [0.0, r3(body.bottom(body.zmin)), r3(body.zmin)],
               "components": [{"type": "Mox_Exhaust", "stickToMesh": n + "/Body", "stickToVertex": 0,
                               "exhaustParticleSpawns": [
                   n + "/Exhaust/ExhaustPoint%d" % i for i in range(len(pipes))]}],
               "children": [{"name": "ExhaustPoint%d" % i, "position": [r4(x * W / 1.8), 0, 0], "euler": [0, 180, 0]}
                            for i, x in enumerate(pipes)]}
    # Camera anchors for the player cameras: the driver's eye over the left seat, the hood
    # just above the bonnet, the wheel cameras outside and behind the front wheels.
    eye_z = body.zmin + body.cabin_middle() * L + 0.05
    hood_z = L / 2 * 0.42
    anchors = [
        {"name": "CameraFP", "position": [r4(-W * 0.2), r4(body.top(eye_z) - 0.2), r4(eye_z)]},
        {"name": "CameraHood", "position": [0, r4(body.top(hood_z) + 0.12), r4(hood_z)]},
        {"name": "CameraWheelL", "position": [r4(-x_wheel - 0.3), r4(wheel_y + 0.05), r4(c["axleFront"] - 0.9)]},
        {"name": "CameraWheelR", "position": [r4(x_wheel + 0.3), r4(wheel_y + 0.05), r4(c["axleFront"] - 0.9)]},
    ]
    player = {"type": "CarPlayer", "cameraFP": n + "/CameraFP", "cameraHood": n + "/CameraHood",
              "cameraWheelL": n + "/CameraWheelL", "cameraWheelR": n + "/CameraWheelR"}
    arrow = {"type": "WaypointArrow", "rotateSpeed": 5}
    collider_bottom = c["clearance"] + 0.05
    collider_top = max(profile_at(c["profile"], f) for f in (0.3, 0.5, 0.7)) - 0.05
    controller = {
        "type": "Mox_CarControllerV3", "engineTorque": c["torque"], "maxspeed": c["maxspeed"], "driveType": DRIVE[c["drive"]],
        "canControl": False, "runEngineAtAwake": True, "useNOS": False,
        "COM": n + "/COM", "body": n + "/Body",
        "FrontLeftWheelTransform": n + "/Wheel_FL", "FrontRightWheelTransform": n + "/Wheel_FR",
        "RearLeftWheelTransform": n + "/Wheel_RL", "RearRightWheelTransform": n + "/Wheel_RR",
        "FrontLeftWheelCollider": n + "/WheelCollider_FL", "FrontRightWheelCollider": n + "/WheelCollider_FR",
        "RearLeftWheelCollider": n + "/WheelCollider_RL", "RearRightWheelCollider": n + "/WheelCollider_RR",
        "smokeParticleSpawn": n + "/SmokeSpawn", "fireParticleSpawn": n + "/FireSpawn",
        "engineClipOn": "Sounds/EngineOn_3500", "engineClipOff": "Sounds/EngineOff_3500",
        "engineClipIdle": "Sounds/EngineIdle", "engineStartClip": "Sounds/EngineStart"}
    # The bumpers come off in a wreck: loose pieces, each an unscaled holder (the wreck gives
    # it its own box) with the scaled plastic under it.
    bumper_y = r4(c["clearance"] + 0.16)
    loose = []
    for tag, z in (("F", L / 2 - 0.03), ("R", -L / 2 + 0.03)):
        loose.append({"name": "Bumper_" + tag, "layer": "Car", "position": [0, bumper_y, r4(z)], "children": [
            {"name": "Mesh", "layer": "Car", "scale": [r4(W * 0.9), 0.2, 0.16], "components": [
                {"type": "MeshRenderer", "mesh": "Meshes/Cars/PartBox", "materials": ["Materials/Cars/Chassis"]}]}]})
    health = {"type": "GameHealth", "maxHealth": 100, "disconnectOnDeath": [n + "/" + b["name"] for b in loose]}
    collision = {"type": "CarCollision", "carParts": [n + "/" + p["name"] for p in parts]}
    # The body and what sits on it dent together; their vertex groups are prepared by the
    # build (tools/deformgroups) beside each mesh.
    deform = {"type": "MeshDeform", "meshes": [
        {"mF": n + path, "groups": "Meshes/Cars/%s%s.groups" % (n, mesh)}
        for path, mesh in (("/Body", "Body"), ("/Body/Glass", "Glass"), ("/Body/Lights", "Lights"))]}
    info = {"type": "CarInfo", "saveID": c["saveID"], "carName": c["carName"], "carCost": cost,
            "carStrength": c["strength"], "nitroUnlockCost": 1000,
            "bodyMR": n + "/Body", "bodyMatIndex": 0, "windowMR": n + "/Body/Glass", "windowMatIndex": 0,
            "switchChassisModel": True, "chassis": n + "/ChassisMount/Chassis",
            "wheelFL": n + "/Wheel_FL", "wheelFR": n + "/Wheel_FR", "wheelRL": n + "/Wheel_RL", "wheelRR": n + "/Wheel_RR"}
    return {
        "name": n, "layer": "Car",
        "components": [
            info,
            {"type": "Rigidbody", "mass": c["mass"], "sleepThreshold": 0},
            controller,
            # The four wheels are drawn as one skinned mesh.
            {"type": "WheelMeshMerger"},
            deform,
            {"type": "Statistics"},
            {"type": "ProgressTracker"},
            player,
            arrow,
            health,
            collision,
        ],
        "children": [
            {"name": "Collider", "layer": "Car", "components": [
                {"type": "BoxCollider", "size": [r4(W * 0.96), r4(collider_top - collider_bottom), r4(L * 0.98)],
                 "center": [0, r4((collider_top + collider_bottom) / 2), 0]}]},
            {"name": "COM", "position": [0, r4(c["clearance"] + 0.12), 0.05]},
            {"name": "SmokeSpawn", "position": [0, r4(top_front + 0.05), r4(L / 2 - 0.6)]},
            {"name": "FireSpawn", "position": [0, r4(top_front - 0.05), r4(L / 2 - 0.5)]},
            {"name": "Body", "layer": "Car", "components": [
                {"type": "MeshRenderer", "mesh": "Meshes/Cars/%sBody" % n, "materials": ["Materials/Cars/%sPaint" % n]}],
             "children": [
                 {"name": "Glass", "layer": "Car", "components": [
                     {"type": "MeshRenderer", "mesh": "Meshes/Cars/%sGlass" % n, "materials": ["Materials/Cars/Glass"],
                      "castShadows": False}]},
                 {"name": "Lights", "layer": "Car", "components": [
                     {"type": "MeshRenderer", "mesh": "Meshes/Cars/%sLights" % n,
                      "materials": ["Materials/Cars/Headlight", "Materials/Cars/Taillight"], "castShadows": False}]}]},
            {"name": "ChassisMount", "layer": "Car", "position": [0, r4(c["clearance"] - 0.04), 0],
             "scale": [r4(W / 1.8), 1, r4(L / 4.4)],
             "children": [{"name": "Chassis", "template": "Chassis/Level0", "layer": "Car"}]},
            exhaust,
        ] + anchors + wheels + models + parts + loose,
    }


def digit_segments(d):
    # Seven segments: a top, b top right, c bottom right, d bottom, e bottom left, f top left, g middle.
    table = {0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgedc", 7: "abc", 8: "abcdefg", 9: "abcdfg"}
    return table[d]


def digit_pixel(d):
    segs = digit_segments(d)
    w, h = 32, 64
    t = 5  # stroke (px)
    x0, x1 = 7, 25
    y0, ym, y1 = 10, 32, 54

    def on(x, y):
        hits = {
            "a": x0 <= x <= x1 and y1 - t < y <= y1,
            "g": x0 <= x <= x1 and ym - t // 2 <= y <= ym + t // 2,
            "d": x0 <= x <= x1 and y0 <= y < y0 + t,
            "f": x0 <= x < x0 + t and ym <= y <= y1,
            "e": x0 <= x < x0 + t and y0 <= y <= ym,
            "b": x1 - t < x <= x1 and ym <= y <= y1,
            "c": x1 - t < x <= x1 and y0 <= y <= ym,
        }
        return any(hits[s] for s in segs)

    def px(x, y):
        # A white plate with a black numeral; the decal colour tints the plate.
        edge = x < 1 or x >= w - 1 or y < 2 or y >= h - 2
        if edge:
            return (0, 0, 0, 0)
        return (10, 10, 10, 255) if on(x, y) else (255, 255, 255, 255)

    return px


def decal_pixel(player):
    size = 512

    def px(x, y):
        v = y / size
        u = x / size
        # Two stripes along each side (bottom half: right side, top half: left side, mirrored).
        for band in ((0.055, 0.075), (0.085, 0.095)):
            if band[0] <= v < band[1] or band[0] <= 1 - v < band[1]:
                return (255, 255, 255, 255)
        # A bonnet arrow on the player's car, near the front (small u).
        if player and 0.86 < u < 0.96 and (0.44 < v < 0.47 or 0.53 < v < 0.56):
            return (255, 255, 255, 255)
        return (255, 255, 255, 0)

    return px


GLASS_UV_METRES = 1.2  # one repeat of the crack pattern (m)
# Glass steps after the intact one: (name, impact points, rays per point, rings per point).
GLASS_STEPS = [("GlassCracked", 4, 9, 1), ("GlassCrazed", 7, 10, 2), ("GlassShattered", 12, 12, 3)]


def crack_pixel(points, rays, rings, seed):
    """White cracks on clear: rays from each impact point and broken rings round it, drawn
    on a repeating 256 square so the pattern tiles over a window."""
    import random
    size = 256
    rnd = random.Random(seed)
    alpha = bytearray(size * size)

    def plot(x, y, a):
        i = (int(y) % size) * size + (int(x) % size)
        alpha[i] = max(alpha[i], a)

    def line(x0, y0, x1, y1, a):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for t in range(n + 1):
            f = t / n
            x, y = x0 + (x1 - x0) * f, y0 + (y1 - y0) * f
            # Two texels wide, so a crack stays visible on a small window.
            for ox, oy in ((0, 0), (1, 0), (0, 1), (1, 1)):
                plot(x + ox, y + oy, a)

    for _ in range(points):
        cx, cy = rnd.uniform(0, size), rnd.uniform(0, size)
        for r in range(rays):
            ang = (r + rnd.uniform(-0.3, 0.3)) / rays * 2 * math.pi
            x, y, length = cx, cy, rnd.uniform(50, 120)
            # A ray kinks a little every few pixels, as glass cracks do.
            while length > 0:
                step = rnd.uniform(8, 18)
                ang += rnd.uniform(-0.25, 0.25)
                nx, ny = x + math.cos(ang) * step, y + math.sin(ang) * step
                line(x, y, nx, ny, 235)
                x, y, length = nx, ny, length - step
        for k in range(rings):
            radius = 14 + 22 * k + rnd.uniform(-4, 4)
            for r in range(rays):
                if rnd.random() < 0.3:
                    continue
                a0 = r / rays * 2 * math.pi
                a1 = a0 + 2 * math.pi / rays
                line(cx + radius * math.cos(a0), cy + radius * math.sin(a0),
                     cx + radius * math.cos(a1), cy + radius * math.sin(a1), 190)
        for _ in range(3):
            line(cx - 2, cy, cx + 2, cy, 255)

    def px(x, y):
        return (240, 244, 248, alpha[y * size + x])

    return px


def swatch_pixel(rgb):
    """A round paint chip on a clear square, for the paint screen."""
    c = tuple(int(round(x * 255)) for x in rgb)

    def px(x, y):
        d = math.hypot(x - 7.5, y - 7.5)
        return c + (255,) if d <= 7.0 else (0, 0, 0, 0)

    return px


EFFECTS = [
    # name, burst count, lifetime, speed, size, start colour, end colour, gravity, cone
    ("CrashSparks", 40, (0.2, 0.5), (4.0, 9.0), (0.04, 0.08), (1.0, 0.85, 0.4, 1.0), (1.0, 0.3, 0.05, 0.0), 0.6, 60.0),
    ("CrashDebris", 18, (0.6, 1.2), (2.0, 5.0), (0.06, 0.14), (0.25, 0.25, 0.27, 1.0), (0.2, 0.2, 0.2, 0.0), 1.0, 70.0),
    ("CrashDust", 12, (0.8, 1.6), (0.5, 1.5), (0.5, 1.0), (0.6, 0.58, 0.55, 0.6), (0.6, 0.58, 0.55, 0.0), -0.05, 80.0),
    ("GlassShatter", 60, (0.5, 1.0), (1.5, 4.0), (0.03, 0.07), (0.8, 0.9, 1.0, 0.9), (0.8, 0.9, 1.0, 0.0), 1.0, 75.0),
]


def effect_template(name, count, lifetime, speed, size, start, end, gravity, cone):
    """A one-shot burst that removes nothing itself: the collision code owns its lifetime."""
    return {"name": name, "components": [{
        "type": "ParticleEmitter", "maxParticles": count, "duration": max(lifetime), "loop": False,
        "playOnStart": True, "emissionRate": 0.0, "bursts": [{"time": 0.0, "count": count}],
        "lifetime": list(lifetime), "startSpeed": list(speed), "startSize": list(size),
        "startColor": list(start), "endColor": list(end), "sizeOverLife": 1.0, "gravity": gravity,
        "coneAngle": cone, "shapeRadius": 0.1, "simulationSpace": "World"}]}


def car_effects():
    s = lambda name: "Sounds/" + name
    return {
        "particleManagerPrefab": None,
        "crashVolume": [0.1, 1.0],
        "crashAudio": [s("CrashLight"), s("CrashMedium"), s("CrashHeavy")],
        "crashParticles": ["Effects/CrashSparks", "Effects/CrashDebris", "Effects/CrashDust"],
        "glassMaterials": ["Materials/Cars/Glass"] + ["Materials/Cars/" + g[0] for g in GLASS_STEPS],
        "glassShatterPrefab": "Effects/GlassShatter",
        "windClip": s("Wind"),
        "gearShiftingClips": [s("GearShift1"), s("GearShift2"), s("GearShift3")],
        "brakeClip": s("BrakeSqueal"),
        "NOSClip": s("Nitro"),
        "turboClip": s("TurboWhistle"),
        "blowClip": s("BlowOff1"),
        "skidClip": s("Skid"),
        "reversingClip": s("Reversing"),
        "blowoutClip": [s("BlowOff1"), s("BlowOff2")],
        "exhaustFlameClips": [s("Backfire1"), s("Backfire2"), s("Backfire3")],
    }


def main():
    steps = 0
    total = len(CARS) + 4

    def progress(what):
        nonlocal steps
        steps += 1
        sys.stdout.write("\rcar content: %d/%d %-24s" % (steps, total, what))
        sys.stdout.flush()

    for c in CARS:
        c["axleFront"] = c["length"] / 2 - max(0.78, c["length"] * 0.19)
        c["axleRear"] = -c["length"] / 2 + max(0.72, c["length"] * 0.18)
    cost = prices()
    for c in CARS:
        body = Body(c)
        mesh, glass = body.meshes()
        write_json("Meshes/Cars/%sBody.mesh.json" % c["name"], mesh, compact=True)
        write_json("Meshes/Cars/%sGlass.mesh.json" % c["name"], glass, compact=True)
        write_json("Meshes/Cars/%sLights.mesh.json" % c["name"], body.lights(), compact=True)
        paint = COLORS[(c["saveID"] * 5) % len(COLORS)][0]
        write_json("Materials/Cars/%sPaint.mat.json" % c["name"], paint_material(paint))
        write_json("Templates/Cars/%s.json" % c["name"], car_template(c, cost[c["name"]]))
        progress(c["name"])

    write_json("Materials/Cars/Glass.mat.json", material("Transparent/Diffuse", {"_Color": [0.2, 0.26, 0.34, 0.82]}, {"_Glossiness": 0.9, "_TwoSided": 1.0}))
    # The cracked steps keep whatever colour the window has; the cracks are a decal over it.
    for step, (name, points, rays, rings) in enumerate(GLASS_STEPS):
        write_png("Textures/Glass/%s.png" % name, 256, 256, crack_pixel(points, rays, rings, 31 + step))
        write_json("Materials/Cars/%s.mat.json" % name, material(
            "Transparent/Diffuse", {"_Color": [0.2, 0.26, 0.34, 0.82], "_DecalColor1": [1, 1, 1, 1]},
            {"_Glossiness": 0.9 - 0.25 * (step + 1), "_TwoSided": 1.0}, {"_DecalTex2": "Textures/Glass/" + name}))
    part_box = MeshBuilder()
    part_box.submesh()
    part_box.box((0.0, 0.0, 0.0), (1.0, 1.0, 1.0))
    write_json("Meshes/Cars/PartBox.mesh.json", part_box.finish(), compact=True)
    write_json("Materials/Cars/Headlight.mat.json", material("Unlit", {"_Color": [1.0, 0.97, 0.85, 1.0]}))
    write_json("Materials/Cars/Taillight.mat.json", material("Unlit", {"_Color": [0.85, 0.05, 0.05, 1.0]}))
    write_json("Materials/Cars/Tyre.mat.json", material("Standard", {"_Color": [0.07, 0.07, 0.075, 1.0]}, {"_Glossiness": 0.1}))
    write_json("Materials/Cars/Chassis.mat.json", material("Standard", {"_Color": [0.1, 0.1, 0.11, 1.0]}, {"_Glossiness": 0.2}))
    for w in WHEELS:
        write_json("Meshes/Wheels/%s.mesh.json" % w["name"], wheel_mesh(w), compact=True)
        write_json("Materials/Wheels/%sRim.mat.json" % w["name"], material("Standard", {"_Color": list(w["color"]) + [1.0]}, {"_Glossiness": 0.8}))
        write_json("Templates/Wheels/%s.json" % w["name"], {"name": w["name"], "tag": "Wheel", "layer": "Car", "components": [
            {"type": "MeshRenderer", "mesh": "Meshes/Wheels/" + w["name"],
             "materials": ["Materials/Cars/Tyre", "Materials/Wheels/%sRim" % w["name"]]}]})
    progress("wheels")
    for level in range(len(UPGRADES)):
        write_json("Meshes/Chassis/Level%d.mesh.json" % level, chassis_mesh(level), compact=True)
        write_json("Templates/Chassis/Level%d.json" % level, {"name": "Chassis", "layer": "Car", "components": [
            {"type": "MeshRenderer", "mesh": "Meshes/Chassis/Level%d" % level, "materials": ["Materials/Cars/Chassis"]}]})
    progress("chassis")
    for d in range(10):
        write_png("Textures/Digits/%d.png" % d, 32, 64, digit_pixel(d))
    for i, (rgb, _) in enumerate(COLORS):
        write_png("Textures/Swatches/Color%d.png" % i, 16, 16, swatch_pixel(rgb))
    write_png("Textures/Decals/Blank.png", 512, 512, decal_pixel(False))
    write_png("Textures/Decals/Player.png", 512, 512, decal_pixel(True))
    progress("textures")

    order = sorted(CARS, key=lambda c: (cost[c["name"]], c["saveID"]))
    write_json("DataAssets/Cars.json", {
        "playerCars": [{"template": "Cars/" + c["name"]} for c in order],
        "aiRacers": [{"name": n, "carID": car, "carDigit1": d[0], "carDigit2": d[1], "carDigit3": d[2],
                      "indexWheels": wh, "indexBodyColor": bc, "indexWindowColor": wc, "indexDecalColor": dc,
                      "racingMaxSpeed": sp} for n, car, d, wh, bc, wc, dc, sp in AI_RACERS]})
    write_json("DataAssets/CarCustomization.json", {
        "colors": [{"color": list(rgb) + [1.0], "unlockPrice": price, "sprite": "Textures/Swatches/Color%d" % i}
                   for i, (rgb, price) in enumerate(COLORS)],
        "wheels": [{"template": "Wheels/" + w["name"], "unlockPrice": w["price"], "image": None} for w in WHEELS],
        "sponsorTextureOriginal": "Textures/Decals/Blank",
        "sponsorTexturePlayer": "Textures/Decals/Player",
        "digits": ["Textures/Digits/%d" % d for d in range(10)],
        "numberCoords": [0.42, 0.9],
        "numberCoordsFlipped": [0.42, 0.225],
        "digitTexWidth": 32,
        "digitTexHeight": 64,
        "upgrades": [{"topSpeedMultiplier": u[0], "accelerationMultiplier": u[1], "tractionMultiplier": u[2],
                      "steerHelperMultiplier": u[3], "wheightMultiplier": u[4], "cost": u[5],
                      "chassis": "Chassis/Level%d" % i} for i, u in enumerate(UPGRADES)]})
    for e in EFFECTS:
        write_json("Templates/Effects/%s.json" % e[0], effect_template(*e))
    write_json("DataAssets/CarEffects.json", car_effects())
    progress("data assets")
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
