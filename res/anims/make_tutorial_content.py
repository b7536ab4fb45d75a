#!/usr/bin/env python3
"""Writes the tutorial fight's placeholder intro skeleton "qingjingdonghua" (folder anims, one
"Stand" of 2 s); the heroes' entrance flash "event_01" is res/vfx/make_event_placeholders.py's.
Real art replaces these files one for one.

Run from anywhere: python3 res/anims/make_tutorial_content.py
"""
import importlib.util
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location("make_fighters", HERE / "make_fighters.py")
mf = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(mf)
ph = mf.ph


def intro(name, duration):
    folder = mf.RES / "anims" / name
    ph.sheet(folder, name, [("%s_scene.png" % name, 400, 240)], [(30, 30, 60, 255)])
    doc = {
        "format": "qz-skeleton", "version": 1, "name": name,
        "bones": [{"name": "root"}, {"name": "scene", "parent": "root"}],
        "slots": [{"name": "scene", "bone": "scene", "attachment": "scene",
                   "attachments": [{"name": "scene", "frame": "%s_scene.png" % name}]}],
        "animations": [{"name": "Stand", "duration": duration, "loop": 0,
                        "bones": [{"bone": "scene", "scale": [{"time": 0, "x": 0.9, "y": 0.9},
                                                              {"time": duration, "x": 1.0, "y": 1.0}]}]}],
    }
    ph.write_json(folder / "skeleton.xml", doc)


def main():
    intro("qingjingdonghua", 2.0)


if __name__ == "__main__":
    main()
