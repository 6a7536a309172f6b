#!/usr/bin/env python3
"""Writes the property-list seeds too large to keep in the repository into a folder: the
200,000-level XML list and the 100,000-level binary list that once crashed libplist, a binary
list of shared containers that unfolds without end, a 3 MiB text and a 1 MiB list of long texts.
(Lists of very many short entries are left out: under the address sanitizer libplist's parser
grows them by reallocation, which makes each run take seconds.)
Usage: fuzz/platform/foundation/make_seeds.py DIR"""
import os
import struct
import sys


def binary_plist(objects):
    out = bytearray(b"bplist00")
    offsets = []
    for obj in objects:
        offsets.append(len(out))
        out += obj
    table = len(out)
    for offset in offsets:
        out += struct.pack(">I", offset)
    out += bytes(6) + bytes([4, 4]) + struct.pack(">QQQ", len(objects), 0, table)
    return bytes(out)


def binary_array(refs):
    head = bytes([0xA0 | len(refs)]) if len(refs) < 15 else bytes([0xAF, 0x12]) + struct.pack(">I", len(refs))
    return head + b"".join(struct.pack(">I", ref) for ref in refs)


def deep_binary(levels, fan_out=1):
    return binary_plist([binary_array([i + 1] * fan_out) for i in range(levels)] + [b"\x09"])


def deep_xml(levels):
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">' + b"<array>" * levels +
            b"</array>" * levels + b"</plist>\n")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "xml_deep_200000.plist": deep_xml(200_000),
        "bin_deep_100000.bplist": deep_binary(100_000),
        "bin_shared_64.bplist": deep_binary(64, 2),
        "xml_text_3mib.plist": b"<plist><dict><key>padding</key><string>" + b"x" * (3 << 20) + b"</string></dict></plist>",
        "xml_wide_1mib.plist": b"<plist><array>" + (b"<string>" + b"s" * 500 + b"</string>") * 2048 + b"</array></plist>",
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
