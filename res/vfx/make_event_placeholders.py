#!/usr/bin/env python3
"""Writes the placeholder content of the dungeon events: the meeting flash "event_01", the looping
icon effect "event_icon" (EVENT_ICON_VFX) and the thief's three faces. Real art replaces these files
one for one.

Run from anywhere: python3 res/vfx/make_event_placeholders.py
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from make_placeholders import RES, png, sheet  # noqa: E402


def main():
    vfx = RES / "vfx"
    sheet(vfx / "event_01", "event_01-1", [("event_01_%02d.png" % i, 120, 160) for i in range(1, 9)],
          [(255, 200, 40 + 20 * i, 200) for i in range(1, 9)])
    sheet(vfx / "event_icon", "event_icon-1", [("event_icon_%02d.png" % i, 80, 80) for i in range(1, 5)],
          [(60 * i, 180, 255, 220) for i in range(1, 5)])
    ui = RES / "ui" / "dungeon"
    for name, colour in (("buxiang", (120, 120, 120, 255)), ("xingfen", (255, 180, 40, 255)),
                         ("gaochao", (255, 60, 60, 255))):
        png(ui / (name + ".png"), 48, 48, [(0, 0, 48, 48, colour)])


if __name__ == "__main__":
    main()
