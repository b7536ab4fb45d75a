#!/usr/bin/env python3
"""Writes the main city's placeholder images (flat coloured boxes at the paths the city, its
layout and its worship page load) and the door's frame sheet. Real art replaces them file for file.

Run from anywhere: python3 res/ui/lobby/make_city.py
"""
import importlib.util
import pathlib

RES = pathlib.Path(__file__).resolve().parent.parent.parent
_spec = importlib.util.spec_from_file_location("placeholders", RES / "vfx" / "make_placeholders.py")
ph = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ph)

IMAGES = {
    # the panorama and its scenery
    "ui/lobby/city_bg.png": (2400, 640, (70, 120, 90, 255)),
    "ui/lobby/thick_cloud.png": (300, 80, (230, 230, 240, 200)),
    "ui/lobby/whale.png": (160, 70, (60, 90, 160, 255)),
    "ui/lobby/ballon.png": (50, 70, (220, 80, 80, 255)),
    "ui/lobby/cloud_bg_2.png": (220, 60, (210, 220, 235, 180)),
    "ui/lobby/cloud_bg_3.png": (180, 50, (210, 220, 235, 160)),
    "ui/lobby/cloud_bg_4.png": (260, 70, (210, 220, 235, 140)),
    "ui/lobby/cloud_sp_1.png": (140, 50, (245, 245, 250, 220)),
    "ui/lobby/cloud_sp_2.png": (120, 40, (245, 245, 250, 220)),
    "ui/lobby/cloud_sp_3.png": (100, 36, (245, 245, 250, 220)),
    # still buildings, decoration and the billboard
    "ui/lobby/building_destiny.png": (160, 180, (170, 120, 200, 255)),
    "ui/lobby/building_astrology.png": (150, 190, (90, 90, 190, 255)),
    "ui/lobby/building_shop.png": (170, 150, (210, 160, 60, 255)),
    "ui/lobby/building_mail.png": (130, 120, (200, 200, 120, 255)),
    "ui/lobby/building_shadow.png": (150, 24, (30, 30, 30, 120)),
    "ui/lobby/building_gift.png": (140, 140, (220, 110, 60, 255)),
    "ui/lobby/building_refining.png": (140, 150, (160, 70, 50, 255)),
    "ui/lobby/building_fairy.png": (150, 160, (90, 190, 150, 255)),
    "ui/lobby/building_secret.png": (140, 160, (80, 60, 110, 255)),
    "ui/lobby/statue.png": (80, 160, (180, 180, 180, 255)),
    "ui/lobby/tree.png": (100, 160, (40, 130, 60, 255)),
    "ui/lobby/fountain.png": (120, 80, (110, 170, 220, 255)),
    "ui/lobby/ruins.png": (160, 100, (120, 100, 80, 255)),
    "ui/lobby/lamp.png": (30, 110, (90, 90, 60, 255)),
    "ui/lobby/bridge.png": (200, 50, (140, 110, 70, 255)),
    "ui/lobby/rock.png": (110, 60, (110, 110, 110, 255)),
    "ui/lobby/stall.png": (120, 80, (190, 140, 90, 255)),
    "ui/lobby/board.png": (110, 36, (90, 50, 30, 230)),
    # the status bar and the menu
    "ui/bars/power_bar.png": (150, 16, (240, 200, 40, 255)),
    "ui/bars/endurance_bar.png": (150, 16, (60, 200, 240, 255)),
    "ui/buttons/menu_a.png": (80, 80, (120, 80, 40, 255)),
    "ui/buttons/menu_b.png": (80, 80, (160, 110, 50, 255)),
    # the opening show and the worship page
    "ui/dungeon/guangxiao_01.png": (300, 300, (255, 240, 150, 120)),
    "ui/word/xingongnengkaiqi.png": (200, 50, (255, 210, 60, 255)),
    "ui/event/light.png": (320, 320, (255, 240, 180, 100)),
}


def main():
    for path, (w, h, colour) in IMAGES.items():
        ph.png(RES / path, w, h, [(0, 0, w, h, colour)])
    door = RES / "vfx" / "fight_001"
    ph.sheet(door, "fight_001-1", [("fight_001_%02d.png" % i, 90, 120) for i in range(1, 10)],
             [(120, 60 + 15 * i, 220, 200) for i in range(1, 10)])


if __name__ == "__main__":
    main()
