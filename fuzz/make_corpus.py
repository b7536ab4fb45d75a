#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora: a handful of tiny valid AMF3 values and zlib streams.

Run from anywhere: python3 fuzz/make_corpus.py
"""
import pathlib
import zlib

HERE = pathlib.Path(__file__).resolve().parent

# Hand-written AMF3 values, one of each kind, references included.
AMF3 = {
    "scalars": "09 0d 01 00 01 02 03 04 bf ff ff ff 05 3f f8 00 00 00 00 00 00",
    "strings": "09 09 01 06 01 06 05 61 62 06 00 06 0d e6 88 98 e6 96 97",
    "xml_date": "09 07 01 07 07 3c 61 3e 0b 03 78 08 01 42 77 48 76 e8 00 00 00",
    "assoc_array": "09 03 03 6b 03 01 04 09",
    "sealed_dynamic": "0a 1b 03 43 03 61 04 01 03 62 04 02 01",
    "trait_ref": "09 05 01 0a 23 03 50 05 69 64 05 6e 6d 04 01 06 03 61 0a 01 04 02 06 03 62",
    "object_refs": "09 0f 01 08 01 40 59 00 00 00 00 00 00 09 03 01 0a 0b 01 01 0c 03 ab 08 02 09 04 0a 06 0c 08",
    "byte_array": "0c 07 00 ff 10",
    "vectors": "09 09 01 0d 05 00 ff ff ff fe 00 00 01 00 0e 03 01 ff ff ff ff"
               " 0f 03 00 c0 04 00 00 00 00 00 00 10 05 00 03 54 06 03 70 01",
    "dictionary": "11 07 00 04 01 06 07 6f 6e 65 06 03 6b 03 02 01",
    # A reply: [service id, event id, [[name, coin, level], [name, coin, level]]]
    "reply": "09 07 01 04 03 04 01 09 03 01 09 05 01"
             " 09 07 01 06 07 e5 89 91 05 42 70 00 00 00 00 00 00 04 0a"
             " 09 07 01 06 07 e7 9b be 05 42 71 00 00 00 00 00 00 04 0b",
}


def main():
    amf3_dir = HERE / "corpus" / "amf3_fuzz"
    zlib_dir = HERE / "corpus" / "zlib_fuzz"
    amf3_dir.mkdir(parents=True, exist_ok=True)
    zlib_dir.mkdir(parents=True, exist_ok=True)
    for name, text in AMF3.items():
        (amf3_dir / name).write_bytes(bytes.fromhex(text))

    reply = bytes.fromhex(AMF3["reply"])
    zlib_seeds = {
        "empty": zlib.compress(b"", 6),
        "stored": zlib.compress(reply, 0),
        "fixed": zlib.compress(reply, 9),
        "dynamic": zlib.compress(("item 战斗力 " * 40).encode() + bytes(range(256)), 6),
        "zeros": zlib.compress(bytes(4000), 9),
    }
    for name, data in zlib_seeds.items():
        (zlib_dir / name).write_bytes(data)


if __name__ == "__main__":
    main()
