"""Pieces the screen-layout generators share: writing assets, supersampled PNG pictures
drawn from a shade function, and the JSON of the common UI components."""
import json
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def write_json(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def write_png(rel, width, height, shade, supersamples):
    """shade(u, v) -> (r, g, b, a) floats 0..1 for a point in [-1, 1]^2, v up; each pixel is
    the alpha-weighted mean of supersamples x supersamples shades."""
    ss = supersamples
    rows = []
    for row in range(height):
        line = bytearray(b"\x00")
        for col in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    u = ((col + (sx + 0.5) / ss) / width) * 2.0 - 1.0
                    v = 1.0 - ((row + (sy + 0.5) / ss) / height) * 2.0
                    r, g, b, a = shade(u, v)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (ss * ss)
            rgb = [acc[i] / acc[3] for i in range(3)] if acc[3] > 0 else [0.0, 0.0, 0.0]
            line += bytes(max(0, min(255, int(round(c * 255)))) for c in rgb + [a])
        rows.append(bytes(line))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def rect(anchor, pos, size, pivot=(0.5, 0.5)):
    return {"type": "UIRect", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def image(color, texture=None, hit=False):
    c = {"type": "UIImage", "color": list(color), "raycastTarget": hit}
    if texture:
        c["texture"] = texture
    return c


def text(s, size, color=(1, 1, 1, 1), align="MiddleCenter", wrap=False):
    return {"type": "UIText", "text": s, "fontSize": size, "color": list(color), "alignment": align, "wrap": wrap}
