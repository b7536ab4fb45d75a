#!/usr/bin/env python3
"""Writes the placeholder effect, unit and battle content: sprite sheets ("qz-sheet" JSON at the
.plist paths) with their PNG images of flat coloured boxes, the skeletons ("qz-skeleton" JSON at the
skeleton.xml paths), a particle file ("qz-particle" JSON) and the battle's background and overlay
images. Real art replaces these files one for one.

Run from anywhere: python3 res/vfx/make_placeholders.py
"""
import json
import pathlib
import struct
import zlib

RES = pathlib.Path(__file__).resolve().parent.parent


def png(path, width, height, boxes):
    """An RGBA image, transparent but for the boxes (x, y, w, h, (r, g, b, a)), y from the top."""
    # Rows are built a box slice at a time, so the tall background frames stay quick to write.
    rows = [bytearray(4 * width) for _ in range(height)]
    for x, y, w, h, colour in boxes:
        fill = bytes(colour)
        edge = bytes(c * 3 // 5 for c in colour[:3]) + bytes([colour[3]])
        for row in range(y, y + h):
            line = rows[row]
            if row in (y, y + h - 1):
                line[4 * x:4 * (x + w)] = edge * w
            else:
                line[4 * x:4 * (x + w)] = fill * w
                # A darker one-pixel edge, so that the boxes read apart.
                line[4 * x:4 * x + 4] = edge
                line[4 * (x + w - 1):4 * (x + w)] = edge
    raw = b"".join(b"\0" + bytes(line) for line in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def compact(value, indent=0):
    """JSON with whatever fits a line of 100 on one line."""
    flat = json.dumps(value, ensure_ascii=False)
    if len(flat) + indent <= 100 or not isinstance(value, (list, dict)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        items = [pad + compact(v, indent + 2) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = [pad + json.dumps(k) + ": " + compact(v, indent + 2) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def write_json(path, doc):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(compact(doc) + "\n", encoding="utf-8")


def sheet(folder, stem, frames, colours):
    """One sheet and its image: frames (name, w, h) side by side in one row."""
    width = sum(w for _, w, _ in frames)
    height = max(h for _, _, h in frames)
    boxes, entries, x = [], [], 0
    for (name, w, h), colour in zip(frames, colours):
        boxes.append((x, 0, w, h, colour))
        entries.append({"name": name, "rect": [x, 0, w, h], "originalSize": [w, h], "offset": [0, 0]})
        x += w
    png(folder / (stem + ".png"), width, height, boxes)
    write_json(folder / (stem + ".plist"),
               {"format": "qz-sheet", "version": 1, "image": stem + ".png", "frames": entries})


def flame(i):
    return (255, 80 + 20 * i, 20, 255)


def effects():
    fire = RES / "vfx" / "fire"
    # Frame 5 is left out on purpose: an animation skips a missing frame.
    sheet(fire, "fire-1", [("fire_%02d.png" % i, 48, 64) for i in (1, 2, 3, 4)], [flame(i) for i in (1, 2, 3, 4)])
    sheet(fire, "fire-2", [("fire_%02d.png" % i, 48, 64) for i in (6, 7, 8)], [flame(i) for i in (6, 7, 8)])
    levelup = RES / "vfx" / "levelup"
    sheet(levelup, "levelup-1", [("levelup_%02d.png" % i, 96, 96) for i in range(1, 7)],
          [(255, 230, 60 + 30 * i, 200) for i in range(1, 7)])


def cloud_effect():
    folder = RES / "vfx" / "Cloud_Effect"
    sheet(folder, "Cloud_Effect", [("Cloud_Effect_left.png", 120, 160), ("Cloud_Effect_right.png", 120, 160)],
          [(235, 240, 250, 255), (225, 232, 245, 255)])
    # Two clouds cover the screen, then part to the sides.
    doc = {
        "format": "qz-skeleton", "version": 1, "name": "Cloud_Effect",
        "bones": [{"name": "root"},
                  {"name": "left", "parent": "root", "x": -240},
                  {"name": "right", "parent": "root", "x": 240}],
        "slots": [
            {"name": "left", "bone": "left", "attachment": "cloud",
             "attachments": [{"name": "cloud", "frame": "Cloud_Effect_left.png", "scaleX": 4, "scaleY": 4}]},
            {"name": "right", "bone": "right", "attachment": "cloud",
             "attachments": [{"name": "cloud", "frame": "Cloud_Effect_right.png", "scaleX": 4, "scaleY": 4}]},
        ],
        "animations": [{
            # The clouds close in from the sides over the screen.
            "name": "Close", "duration": 0.9, "loop": 1,
            "bones": [
                {"bone": "left", "translate": [{"time": 0, "x": -720, "y": 0, "easing": "out", "rate": 2},
                                               {"time": 0.9, "x": 0, "y": 0}]},
                {"bone": "right", "translate": [{"time": 0, "x": 720, "y": 0, "easing": "out", "rate": 2},
                                                {"time": 0.9, "x": 0, "y": 0}]},
            ],
        }, {
            "name": "Open", "duration": 1.2, "loop": 1,
            "bones": [
                {"bone": "left", "translate": [{"time": 0, "x": 0, "y": 0, "easing": "in", "rate": 2},
                                               {"time": 1.2, "x": -720, "y": 0}]},
                {"bone": "right", "translate": [{"time": 0, "x": 0, "y": 0, "easing": "in", "rate": 2},
                                                {"time": 1.2, "x": 720, "y": 0}]},
            ],
            "slots": [
                {"slot": "left", "color": [{"time": 0.6, "color": [255, 255, 255, 255]},
                                           {"time": 1.2, "color": [255, 255, 255, 0]}]},
                {"slot": "right", "color": [{"time": 0.6, "color": [255, 255, 255, 255]},
                                            {"time": 1.2, "color": [255, 255, 255, 0]}]},
            ],
            "events": [{"time": 0.6, "name": "opened"}],
        }],
    }
    write_json(folder / "skeleton.xml", doc)


def unit(bone):
    folder = RES / "anims" / bone
    parts = [("legs", 60, 50, (70, 70, 110, 255)), ("body", 70, 80, (170, 40, 40, 255)),
             ("arm_l", 24, 64, (200, 160, 120, 255)), ("head", 50, 50, (240, 200, 160, 255)),
             ("arm_r", 24, 64, (210, 170, 130, 255)), ("weapon", 16, 110, (200, 200, 210, 255)),
             ("weapon_swing", 110, 16, (250, 250, 255, 255))]
    sheet(folder, bone, [("%s_%s.png" % (bone, p), w, h) for p, w, h, _ in parts], [c for _, _, _, c in parts])

    def attach(name, frame=None, **place):
        return dict({"name": name, "frame": "%s_%s.png" % (bone, frame or name)}, **place)

    doc = {
        "format": "qz-skeleton", "version": 1, "name": bone,
        "bones": [{"name": "root"},
                  {"name": "legs", "parent": "root", "y": 25},
                  {"name": "body", "parent": "legs", "y": 60},
                  {"name": "head", "parent": "body", "y": 65},
                  {"name": "arm_l", "parent": "body", "x": -45, "y": 10},
                  {"name": "arm_r", "parent": "body", "x": 45, "y": 10},
                  {"name": "weapon", "parent": "arm_r", "y": -40}],
        "slots": [
            {"name": "legs", "bone": "legs", "attachment": "legs", "attachments": [attach("legs")]},
            {"name": "arm_l", "bone": "arm_l", "attachment": "arm_l", "attachments": [attach("arm_l")]},
            {"name": "body", "bone": "body", "attachment": "body", "attachments": [attach("body")]},
            {"name": "head", "bone": "head", "attachment": "head", "attachments": [attach("head")]},
            {"name": "weapon", "bone": "weapon", "attachment": "weapon",
             "attachments": [attach("weapon", y=40), attach("weapon_swing", x=40)]},
            {"name": "arm_r", "bone": "arm_r", "attachment": "arm_r", "attachments": [attach("arm_r")]},
        ],
        "animations": [
            {"name": "Stand", "duration": 1.0, "loop": 0,
             "bones": [
                 {"bone": "body", "translate": [{"time": 0, "y": 0, "easing": "inout"}, {"time": 0.5, "y": -4,
                                                "easing": "inout"}, {"time": 1.0, "y": 0}]},
                 {"bone": "head", "rotate": [{"time": 0, "angle": 0, "easing": "sineout"},
                                             {"time": 0.5, "angle": 4}, {"time": 1.0, "angle": 0}]},
             ]},
            {"name": "Attack", "duration": 0.6, "loop": 1,
             "bones": [
                 {"bone": "arm_r", "rotate": [{"time": 0, "angle": 0, "easing": "backin"},
                                              {"time": 0.25, "angle": -100, "easing": "out"},
                                              {"time": 0.6, "angle": 0}]},
                 {"bone": "body", "translate": [{"time": 0, "x": 0}, {"time": 0.25, "x": 12}, {"time": 0.6, "x": 0}],
                  "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.25, "x": 1.05, "y": 0.95},
                            {"time": 0.6, "x": 1, "y": 1}]},
             ],
             "slots": [{"slot": "weapon", "attachment": [{"time": 0.2, "name": "weapon_swing"},
                                                         {"time": 0.45, "name": "weapon"}]}],
             "events": [{"time": 0.25, "name": "hit", "value": 1}]},
        ],
    }
    write_json(folder / "skeleton.xml", doc)


def particles():
    """The coin burst: a "qz-particle" file at its .plist path and its image, one coin."""
    folder = RES / "vfx"
    png(folder / "drop_coin.png", 16, 16, [(2, 2, 12, 12, (250, 200, 60, 255))])
    write_json(folder / "drop_coin.plist", {
        "format": "qz-particle", "version": 1, "texture": "drop_coin.png",
        "duration": 0.4, "rate": 60, "maxParticles": 40, "life": 1.2, "lifeSpread": 0.3,
        "startSize": 24, "endSize": 12, "startColor": [255, 230, 120, 255], "endColor": [255, 180, 40, 0],
        "speed": 320, "speedSpread": 80, "angle": 90, "angleSpread": 35, "gravity": [0, -700],
    })


def battle():
    """The battle's placeholder art: the background sheet of scene 1 and the overlay images."""
    # Four ring frames (spokes of a wheel centred 1,784 below the screen, so their tops are the
    # ground and the scenery) and the far strip.
    folder = RES / "fight"
    frames = [("fight_01_1.png", 1000, 1900), ("fight_01_2.png", 1000, 2050), ("fight_01_3.png", 1000, 2150),
              ("fight_01_4.png", 1000, 2250), ("fight_01_5.png", 400, 640)]
    colours = [(120, 96, 64, 255), (86, 120, 70, 255), (70, 100, 110, 255), (96, 110, 150, 255),
               (150, 180, 220, 255)]
    sheet(folder, "01-1", frames, colours)
    ui = RES / "ui" / "battle"
    png(ui / "battle_fight_a.png", 320, 120, [(0, 0, 320, 120, (200, 40, 40, 255))])
    png(ui / "battle_fight_b.png", 320, 120, [(40, 30, 240, 60, (250, 210, 80, 255))])
    png(ui / "battle_fight_c.png", 160, 160, [(0, 0, 160, 160, (250, 250, 250, 255))])
    png(ui / "battle_boss_a.png", 400, 150, [(0, 0, 400, 150, (160, 20, 20, 255))])
    png(ui / "battle_boss_b.png", 256, 128, [(0, 0, 128, 128, (30, 30, 30, 255)), (128, 0, 128, 128, (200, 40, 40, 255))])


def main():
    effects()
    particles()
    battle()
    cloud_effect()
    unit("hero_180101")


if __name__ == "__main__":
    main()
