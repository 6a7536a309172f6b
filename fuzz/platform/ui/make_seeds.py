#!/usr/bin/env python3
"""Writes the seeds of fuzz_image_decode into a folder (the committed corpus/image was made so).

Each seed starts with the target's mode byte (0: the bytes as they are, 1: after a PNG
signature, 2: after a JPEG start, 3: after a GIF signature), so the seeds of modes 1 to 3 leave
the signature out. Besides small good pictures, the seeds hold pictures that declare more pixels
than the decoders' budget in a few hundred bytes, and a JPEG whose frame header says 32768 x
32768. The JPEG seeds are cut from the two small JPEG files given (any baseline and progressive
8 x 8 and 16 x 16 pictures will do).

Usage: make_seeds.py OUT_DIR BASELINE.jpg PROGRESSIVE.jpg
"""
import struct
import sys
import zlib
from pathlib import Path

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind: bytes, body: bytes) -> bytes:
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width: int, height: int, depth: int = 1, colour: int = 0, rows: int | None = None) -> bytes:
    """A PNG of `width` x `height` zero pixels; `rows` limits the rows its data holds."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row = 1 + (width * depth * channels + 7) // 8
    data = zlib.compress(bytes(row * (height if rows is None else rows)), 9)
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    palette = chunk(b"PLTE", bytes([0, 0, 0, 255, 255, 255])) if colour == 3 else b""
    return PNG_SIGNATURE + chunk(b"IHDR", header) + palette + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def gif(width: int, height: int, frames: int = 1) -> bytes:
    """A GIF screen of `width` x `height` with `frames` 1 x 1 frames of 0.1 s."""
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + bytes([0, 0, 0, 255, 255, 255])
    for _ in range(frames):
        out += bytes([0x21, 0xF9, 4, 0, 10, 0, 0, 0])  # graphic control: 0.1 s
        out += bytes([0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0])
    return out + b";"


def declaring(jpeg: bytes, width: int, height: int) -> bytes:
    """`jpeg` with its frame header (SOF0 or SOF2) declaring `width` x `height`."""
    out = bytearray(jpeg)
    for i in range(2, len(out) - 9):
        if out[i] == 0xFF and out[i + 1] in (0xC0, 0xC2):
            out[i + 5:i + 9] = struct.pack(">HH", height, width)
            return bytes(out)
    raise ValueError("no frame header")


def main() -> None:
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    baseline = Path(sys.argv[2]).read_bytes()
    progressive = Path(sys.argv[3]).read_bytes()
    seeds = {
        "png-2x2-rgba": (1, png(2, 2, 8, 6)[8:]),
        "png-3x1-palette": (1, png(3, 1, 8, 3)[8:]),
        "png-over-budget": (1, png(8193, 8192)[8:]),
        "png-huge-header-only": (1, png(32768, 32768, rows=1)[8:]),
        "png-raw": (0, png(4, 4, 8, 0)),
        "jpeg-8x8": (2, baseline[3:]),
        "jpeg-progressive-16x16": (2, progressive[3:]),
        "jpeg-declares-32768": (2, declaring(baseline, 32768, 32768)[3:]),
        "jpeg-progressive-over-budget": (2, declaring(progressive, 8193, 8192)[3:]),
        "jpeg-raw": (0, baseline),
        "gif-3-frames": (3, gif(4, 5, 3)[6:]),
        "gif-over-budget": (3, gif(8193, 8192)[6:]),
        "gif-raw": (0, gif(2, 2)),
    }
    for name, (mode, body) in seeds.items():
        (folder / name).write_bytes(bytes([mode]) + body)


if __name__ == "__main__":
    main()
