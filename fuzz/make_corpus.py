#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora: a handful of tiny valid AMF3 values, zlib streams and replies,
and the hostile inputs that once hurt the client (kept as regression seeds).

Run from anywhere: python3 fuzz/make_corpus.py
"""
import pathlib
import struct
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


class Ref:
    """An object reference to the index-th array of the value."""

    def __init__(self, index):
        self.index = index


def u29(n):
    n &= 0x1FFFFFFF
    if n < 0x80:
        return bytes([n])
    if n < 0x4000:
        return bytes([0x80 | n >> 7, n & 0x7F])
    if n < 0x200000:
        return bytes([0x80 | n >> 14, 0x80 | (n >> 7) & 0x7F, n & 0x7F])
    return bytes([0x80 | n >> 22, 0x80 | (n >> 15) & 0x7F, 0x80 | (n >> 8) & 0x7F, n & 0xFF])


def amf3(value, strings=None):
    """A small AMF3 writer for the seeds: null, booleans, numbers, strings (with references), arrays."""
    strings = [] if strings is None else strings
    if value is None:
        return b"\x01"
    if value is False or value is True:
        return b"\x03" if value else b"\x02"
    if isinstance(value, int) and -(1 << 28) <= value < (1 << 28):
        return b"\x04" + u29(value)
    if isinstance(value, (int, float)):
        return b"\x05" + struct.pack(">d", float(value))
    if isinstance(value, str):
        data = value.encode()
        if data in strings:
            return b"\x06" + u29(strings.index(data) << 1)
        if data:
            strings.append(data)
        return b"\x06" + u29(len(data) << 1 | 1) + data
    if isinstance(value, Ref):
        return b"\x09" + u29(value.index << 1)
    return b"\x09" + u29(len(value) << 1 | 1) + b"\x01" + b"".join(amf3(v, strings) for v in value)


def bag_item(i):
    return [100000000000 + i, 210001 + i, 1 + i % 9, i % 7, i % 120, False if i % 2 else 1, 15000 * i, 3 * i,
            None, i % 50 - 25, 2.5 * i]


# Replies of the shipped schema ([service id, event id, values]), for the schema-directed reader.
REPLIES = {
    "bag": [4, 0, [1, 600, [bag_item(i) for i in range(3)], None, 123456789012]],
    "ranks": [21, 4, [1, 8.0e9, 9.0e9, 17, 17, "李寻欢", 31000000,
                      [["云中鹤", 4.0e9 - i, i + 1, 10000 + i] for i in range(4)] + [["李寻欢", 5, 9, 9]], 7]],
    "push": [2, 101, [5.0e11], "extra", [1, 2]],
    "long_record": [4, 0, [1, 2, [bag_item(0) + list(range(20)) + ["more"]]]],
    "empty_lists": [4, 0, [1, 0, [], [], False]],
    "ref_to_record": [4, 0, [1, 2, [bag_item(1), Ref(3)]]],
    "ref_to_list": [4, 0, [1, 2, [bag_item(2)], Ref(2)]],
    "list_not_arrays": [4, 0, [1, 2, [7, "x"]]],
    "unknown_event": [4, 99, [1]],
    "short": [4, 0],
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

    reply_dir = HERE / "corpus" / "reply_fuzz"
    reply_dir.mkdir(parents=True, exist_ok=True)
    for name, value in REPLIES.items():
        (reply_dir / name).write_bytes(amf3(value))
    hostile_seeds()


def amf3_string(text):
    return b"\x06" + u29((len(text) << 1) | 1) + text


def frame(data):
    body = zlib.compress(data, 9)
    return len(body).to_bytes(4, "big") + body


def hostile_seeds():
    frame_dir = HERE / "corpus" / "frame_fuzz"
    json_dir = HERE / "corpus" / "json_fuzz"
    frame_dir.mkdir(parents=True, exist_ok=True)
    json_dir.mkdir(parents=True, exist_ok=True)
    # The frame fuzzer's first byte picks the chunk size: 63 gives the largest chunks.
    chunk = b"\x3f"
    # About 57 KB of frame: a reply whose data holds 56 MiB of padding text, one array of a 67 KB
    # text and 48,000 references to that array (3.2 GB once every reference is copied).
    references = 48000
    data = (b"\x09" + u29(((2 + references) << 1) | 1) + b"\x01" + amf3_string(b"p" * (56 << 20)) +
            b"\x09\x03\x01" + amf3_string(b"x" * 67000) + b"\x09\x04" * references)  # object 2: [text]
    reply = b"\x09\x07\x01\x04\x03\x04\x01" + data
    (frame_dir / "amplifier").write_bytes(chunk + frame(reply))
    # A frame header and a few bytes of its body, then nothing: the reply never completes.
    (frame_dir / "stalled").write_bytes(chunk + (1000).to_bytes(4, "big") + b"\x78\x9c\x03\x00")
    # 200 frames that cannot be inflated: more than one frame's share of the loop.
    (frame_dir / "flood").write_bytes(chunk + ((4).to_bytes(4, "big") + b"\x01\x02\x03\x04") * 200)
    # The server-list reply nested 200,000 deep.
    depth = 200000
    (json_dir / "deep_server_list").write_bytes(b'{"servers":' + b"[" * depth + b"]" * depth + b"}")
    (json_dir / "server_list").write_bytes(
        b'{"version":"0.1.10","servers":[{"key":"s1","name":"\xe4\xb8\x80\xe5\x8c\xba","host":"127.0.0.1",'
        b'"port":8000,"status":1}],"versions":[]}')


if __name__ == "__main__":
    main()
