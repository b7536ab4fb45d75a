#!/usr/bin/env python3
"""Writes the placeholder battle content: the fighters' and the effects' skeletons, the frame-effect
sheets, the battle's bitmap fonts and the images the fighter node shows. Real art replaces these
files one for one.

Run from anywhere: python3 res/anims/make_fighters.py
"""
import importlib.util
import json
import pathlib

RES = pathlib.Path(__file__).resolve().parent.parent
_spec = importlib.util.spec_from_file_location("placeholders", RES / "vfx" / "make_placeholders.py")
ph = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ph)

# Durations every fighter shares, so that tests can count on them.
POSES = [("Stand", 1.0, 0), ("Move", 0.8, 0), ("Attack", 1.0, 1), ("Skill", 1.5, 1), ("Damege", 0.4, 1),
         ("Dead", 0.8, 1)]


def fighter(bone, colour, boss=False):
    folder = RES / "anims" / bone
    parts = [("body", 80, 120, colour), ("head", 50, 50, (240, 200, 160, 255)), ("arm", 24, 70, colour)]
    ph.sheet(folder, bone, [("%s_%s.png" % (bone, p), w, h) for p, w, h, _ in parts], [c for *_, c in parts])
    poses = POSES + ([("Stage", 2.0, 1)] if boss else [])
    animations = []
    for name, duration, loop in poses:
        lean = {"Attack": -60, "Skill": -120, "Damege": 20, "Dead": 90}.get(name, 0)
        animations.append({"name": name, "duration": duration, "loop": loop,
                           "bones": [{"bone": "arm", "rotate": [{"time": 0, "angle": 0},
                                                                {"time": duration / 2, "angle": lean},
                                                                {"time": duration, "angle": 0}]}]})
    doc = {
        "format": "qz-skeleton", "version": 1, "name": bone,
        "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": 60},
                  {"name": "head", "parent": "body", "y": 85}, {"name": "arm", "parent": "body", "x": 45}],
        "slots": [{"name": p, "bone": p, "attachment": p, "attachments": [{"name": p, "frame": "%s_%s.png" % (bone, p)}]}
                  for p, *_ in parts],
        "animations": animations,
    }
    ph.write_json(folder / "skeleton.xml", doc)


def effect_skeleton(name, colour, duration):
    folder = RES / "vfx" / name
    ph.sheet(folder, name, [("%s_flash.png" % name, 90, 90)], [colour])
    doc = {
        "format": "qz-skeleton", "version": 1, "name": name,
        "bones": [{"name": "root"}, {"name": "flash", "parent": "root"}],
        "slots": [{"name": "flash", "bone": "flash", "attachment": "flash",
                   "attachments": [{"name": "flash", "frame": "%s_flash.png" % name}]}],
        "animations": [{"name": "Effect", "duration": duration, "loop": 1,
                        "bones": [{"bone": "flash", "scale": [{"time": 0, "x": 0.5, "y": 0.5},
                                                              {"time": duration, "x": 1.5, "y": 1.5}]}]}],
    }
    ph.write_json(folder / "skeleton.xml", doc)


def frames(name, count, w, h, colour):
    ph.sheet(RES / "vfx" / name, name + "-1", [("%s_%02d.png" % (name, i), w, h) for i in range(1, count + 1)],
             [colour] * count)


def font(name, colour):
    """A bitmap font of the digits and the signs the battle numbers use."""
    chars = "0123456789+-%"
    w, h = 20, 28
    ph.png(RES / "font" / (name + ".png"), w * len(chars), h, [(i * w, 0, w, h, colour) for i in range(len(chars))])
    lines = ['info face="%s" size=28 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
             'padding=0,0,0,0 spacing=0,0' % name,
             "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (h, h, w * len(chars), h),
             'page id=0 file="%s.png"' % name, "chars count=%d" % len(chars)]
    for i, c in enumerate(chars):
        lines.append("char id=%d x=%d y=0 width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0"
                     % (ord(c), i * w, w, h, w))
    (RES / "font" / (name + ".fnt")).write_text("\n".join(lines) + "\n", encoding="utf-8")


def images():
    ph.png(RES / "ui" / "battle" / "dialog_skill.png", 230, 128, [(0, 0, 230, 128, (250, 245, 220, 255))])
    ph.png(RES / "ui" / "battle" / "battle_yhp.png", 96, 10, [(0, 0, 96, 10, (250, 230, 90, 255))])
    for name, colour in [("battle_hp_bg", (40, 30, 30, 255)), ("battle_hp", (70, 200, 70, 255)),
                         ("battle_enemy_hp", (220, 60, 50, 255)), ("battle_energy", (250, 200, 40, 255))]:
        w, h = (10, 10) if name == "battle_energy" else (96, 10)
        ph.png(RES / "ui" / "battle" / (name + ".png"), w, h, [(0, 0, w, h, colour)])
    for word, colour in [("a", (120, 160, 250, 255)), ("b", (250, 220, 80, 255)), ("c", (200, 200, 200, 255)),
                         ("d", (250, 80, 60, 255)), ("g", (250, 200, 40, 255)), ("atk", (250, 120, 60, 255)),
                         ("def", (90, 160, 250, 255)), ("hp", (90, 220, 90, 255)),
                         ("stun", (250, 250, 120, 255)), ("silence", (160, 160, 250, 255))]:
        ph.png(RES / "ui" / "words" / ("battlewords_%s.png" % word), 80, 36, [(0, 0, 80, 36, colour)])


def main():
    fighter("hero_180102", (60, 110, 200, 255))
    fighter("npc_190001", (170, 60, 60, 255))
    fighter("npc_190002", (120, 40, 120, 255), boss=True)
    fighter("npc_190003", (90, 140, 60, 255))
    fighter("pet_4001", (230, 150, 40, 255))
    effect_skeleton("hit_slash", (255, 255, 255, 220), 0.5)
    effect_skeleton("skill_burst", (255, 180, 60, 220), 0.7)
    frames("shanbi", 4, 60, 60, (180, 220, 255, 200))
    frames("arrow", 2, 64, 12, (200, 170, 120, 255))
    frames("buff_mark", 4, 40, 40, (255, 255, 255, 230))
    for name, colour in [("battle_blue", (80, 140, 255, 255)), ("battle_red", (240, 60, 50, 255)),
                         ("battle_yellow", (250, 210, 40, 255))]:
        font(name, colour)
    images()


if __name__ == "__main__":
    main()
