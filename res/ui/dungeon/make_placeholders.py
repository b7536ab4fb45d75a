#!/usr/bin/env python3
"""Writes the placeholder pictures of the dungeon screens: flat coloured boxes at the paths the
screens and their layouts load. Real art replaces these files one for one.

Run from anywhere: python3 res/ui/dungeon/make_placeholders.py
"""
import importlib.util
import pathlib
import subprocess
import tempfile

RES = pathlib.Path(__file__).resolve().parent.parent.parent
_spec = importlib.util.spec_from_file_location("placeholders", RES / "vfx" / "make_placeholders.py")
ph = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ph)

UI = RES / "ui" / "dungeon"


def box(name, width, height, colour):
    ph.png(UI / name, width, height, [(0, 0, width, height, colour)])


def picture(name, width, height, colour, band):
    """A JPEG picture (the screens load these paths as .jpg): a flat colour with a darker band,
    drawn as PNG and converted by ImageMagick's `convert`."""
    with tempfile.TemporaryDirectory() as folder:
        drawn = pathlib.Path(folder) / "picture.png"
        ph.png(drawn, width, height, [(0, 0, width, height, colour), (0, height // 3, width, height // 3, band)])
        subprocess.run(["convert", str(drawn), "-quality", "85", str(UI / name)], check=True)


def main():
    box("levelpointer.png", 32, 40, (250, 200, 40, 255))
    box("dungeon_line.png", 32, 32, (200, 170, 120, 255))
    box("bar_bg.png", 400, 30, (60, 50, 40, 255))
    box("bar.png", 400, 30, (240, 190, 60, 255))
    box("box_effect.png", 80, 80, (255, 240, 150, 160))
    box("box_get.png", 24, 24, (240, 60, 60, 255))
    box("award_prompt.png", 30, 30, (240, 60, 60, 255))
    box("level_base.png", 100, 40, (120, 100, 80, 255))
    box("level_icon.png", 80, 80, (160, 140, 110, 255))
    box("flag.png", 150, 234, (170, 40, 40, 255))
    box("chain.png", 40, 12, (140, 140, 150, 255))
    box("pass.png", 40, 40, (60, 200, 90, 255))
    box("elite_cover.png", 160, 220, (0, 0, 0, 120))
    for k, colour in (("easy", (90, 170, 90, 255)), ("normal", (80, 120, 200, 255)), ("hard", (200, 80, 80, 255))):
        box(k + ".png", 150, 50, colour)
    for i in (1, 2, 3, 51, 52):
        box("chapter_%d.png" % i, 180, 120, (110 + i % 5 * 20, 140, 100, 255))
    picture("world_map.jpg", 1600, 960, (70, 110, 80, 255), (60, 90, 130, 255))
    for plate in (1, 2):
        picture("plate_%d.jpg" % plate, 960, 640, (90 + 30 * plate, 110, 80, 255), (70, 70, 60, 255))
    picture("elite_bg.jpg", 160, 220, (90, 40, 50, 255), (60, 30, 40, 255))
    picture("elite_level.jpg", 160, 220, (120, 60, 60, 255), (80, 40, 40, 255))
    ph.png(RES / "ui" / "word" / "saodangcishu.png", 60, 20, [(0, 0, 60, 20, (250, 250, 250, 255))])


if __name__ == "__main__":
    main()
