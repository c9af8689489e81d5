"""Pieces the screen-layout generators share: writing assets, supersampled PNG pictures
drawn from a shade function, and the JSON of the common UI components."""
import json
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


LANGUAGE_TABLE = os.path.join(ROOT, "My", "lang.txt")


def language_keys():
    """Chinese text -> key of the language table (the first key when two share a text)."""
    keys = {}
    with open(LANGUAGE_TABLE, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            fields = line.rstrip("\r").split("=")
            if len(fields) >= 3:
                keys.setdefault(fields[1].replace("@@", "\n"), fields[0])
    return keys


def referenced_paths(tree, found=None):
    """The object paths held by text fields ("txt…", the code's names for the labels it
    writes)."""
    found = set() if found is None else found
    if isinstance(tree, list):
        for item in tree:
            referenced_paths(item, found)
    elif isinstance(tree, dict):
        for key, value in tree.items():
            if isinstance(value, str) and key.startswith("txt"):
                found.add(value)
            elif isinstance(value, (list, dict)):
                referenced_paths(value, found)
    return found


def mark_translated(tree, keys, code_owned, path=""):
    """Gives every label whose whole text is a Chinese text of the language table the
    component that shows it in the chosen language. A label a text field names is the
    code's to write and stays unmarked; code that
    rewrites a marked label changes its key (LocalizationText::Show), never only its text."""
    if isinstance(tree, list):
        for item in tree:
            mark_translated(item, keys, code_owned, path)
        return
    if not isinstance(tree, dict):
        return
    here = f"{path}/{tree['name']}" if path and "name" in tree else tree.get("name", path)
    components = tree.get("components")
    if isinstance(components, list):
        types = [c.get("type") for c in components if isinstance(c, dict)]
        label = next((c for c in components if isinstance(c, dict) and c.get("type") == "UIText"), None)
        if label is not None and "LocalizationText" not in types and label.get("text") in keys \
                and here not in code_owned:
            components.append({"type": "LocalizationText", "key": keys[label["text"]]})
    for value in tree.get("children", []):
        mark_translated(value, keys, code_owned, here)
    if "objects" in tree:
        mark_translated(tree["objects"], keys, code_owned, "")


def write_json(rel, data):
    if rel.startswith(("Scenes/", "Templates/")):
        mark_translated(data, language_keys(), referenced_paths(data))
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
