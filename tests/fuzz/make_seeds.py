#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into corpus/<target>/: a few small cases of
each kind the targets read, from which the fuzzer's own inputs grow. Run again after
a change of what a target reads."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
MAGIC = b"TPTINK\r\n"


def string(text):
    units = text.encode("utf-16-le")
    return struct.pack("<I", len(units) // 2) + units


def payload(pages, board=True):
    out = string("C:\\Talks\\a.pptx") + string("a.pptx")
    out += struct.pack("<ifiiQ", 3, 16 / 9, 2, 257, 133500000000000000)
    pages = [page for page in pages if board or page[0] != 3]
    out += struct.pack("<I", len(pages))
    for binding, key, strokes in pages:
        out += struct.pack("<BiI", binding, key, len(strokes))
        for points, pressures, width, flags, profile in strokes:
            out += struct.pack("<IfBBII", 0xFF2D7FF9, width, flags, profile, len(points),
                               len(pressures))
            for x, y in points:
                out += struct.pack("<ff", x, y)
            for p in pressures:
                out += struct.pack("<f", p)
    return out


def kept_file(body, version=2):
    head = MAGIC + struct.pack("<IQ", version, len(body))
    data = head + body
    return data + struct.pack("<I", zlib.crc32(data))


def coordinate(value):
    """A screen-sized coordinate: kind 0, 1/16 pixel steps."""
    return struct.pack("<Bh", 0, int(round(value * 16)))


def far(value, shift):
    return struct.pack("<Bh", 2 | (shift << 2), int(round(value * 16)))


def raw(value_bits):
    return struct.pack("<BI", 3, value_bits)


def point(x, y):
    return coordinate(x) + coordinate(y)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    stroke = ([(10.5, 1079.75), (13.75, 1077.25), (17.0, 1074.75)], [0.1, 0.5, 1.0], 2.5, 1, 0)
    plain = ([(500, 300), (520, 310)], [], 6.0, 2, 1)
    pages = [(1, 256, [stroke, plain]), (2, 2, []), (3, 1, [plain])]
    # The first byte: bit 0 clear, the rest a whole file; set, the rest a payload
    # (bit 1: the newer version).
    write("kept_ink_decoder", "empty-document", b"\0" + kept_file(payload([])))
    write("kept_ink_decoder", "three-pages", b"\0" + kept_file(payload(pages)))
    write("kept_ink_decoder", "first-version", b"\0" + kept_file(payload(pages, False), 1))
    write("kept_ink_decoder", "sealed-payload", b"\7" + payload(pages))
    write("kept_ink_decoder", "sealed-first-version", b"\1" + payload(pages, False))

    # Box (left, top, width, height), colour, polygon count - 1, then each polygon's
    # vertex count and vertices.
    def fill(box, polygons):
        out = bytes(box) + struct.pack("<I", 0xFFFF3B30) + bytes([len(polygons) - 1])
        for polygon in polygons:
            out += bytes([len(polygon)]) + b"".join(polygon)
        return out

    square = [point(10, 10), point(40, 10), point(40, 40), point(10, 40)]
    write("coverage_filler", "square", fill((0, 0, 64, 64), [square]))
    write("coverage_filler", "hole-in-part",
          fill((20, 5, 30, 40), [square, [point(15, 15), point(15, 30), point(30, 30)]]))
    write("coverage_filler", "far-edge",
          fill((0, 0, 64, 64), [[far(-1000, 20), point(0, 0), far(1000, 20), point(0, 64)]]))
    write("coverage_filler", "nan-vertex",
          fill((4, 4, 50, 50), [[point(5, 5), raw(0x7FC00000), point(50, 50)], square]))

    # Spacing kind (7: the pen's), margin, the drag's two ends, a turned ellipse
    # (centre, radii, angle), the pen's width, then a stroke's points and whether the
    # polyline is closed.
    def shapes(a, b, stroke_points, closed=0, spacing=b"\7"):
        out = spacing + coordinate(6) + point(*a) + point(*b)
        out += point(300, 300) + coordinate(200) + coordinate(60) + coordinate(0.78)
        out += coordinate(8) + bytes([len(stroke_points)])
        out += b"".join(point(x, y) for x, y in stroke_points) + bytes([closed])
        return out

    circle = [(300 + 100 * math.cos(t * math.pi / 10), 300 + 80 * math.sin(t * math.pi / 10))
              for t in range(21)]
    zigzag = [(100 + 30 * i, 100 + (i % 2) * 40) for i in range(8)]
    write("shape_outline", "drag-and-circle", shapes((100, 200), (400, 350), circle))
    write("shape_outline", "zigzag-closed", shapes((400, 350), (100, 200), zigzag, 1))
    write("shape_outline", "nan-spacing",
          shapes((10, 10), (90, 50), zigzag[:3], 0, b"\0" + struct.pack("<I", 0x7FC00000)))


if __name__ == "__main__":
    main()
