#!/usr/bin/env python3
"""Writes the seed corpus (seeds/) in the input layout of fuzz_case.h."""
import math
import os
import struct

MARGIN = 24  # kStrokeMargin


def near(coordinate):
    """The raw value that maps to `coordinate` in the near-image mode."""
    return coordinate + MARGIN


def case(channels=1, width=200, height=200, shape=1, centre=(128, 128), size=102, extra=0,
         levels=(200, 40), noise=6, seed=1, flags=(0, 0, 0, 0), corner_scale=6,
         fit_tolerance_x2=10, record=0, record_length=0, record_bytes=bytes(16), refuse=0,
         faults=0, strokes=(), nodes=(), path_flags=0):
    data = struct.pack('<BHHB4B3BI4Bii', channels, width - 1, height - 1, shape, *centre, size,
                       extra, *levels, noise, seed, *flags, corner_scale, fit_tolerance_x2)
    data += struct.pack('<BB', record, record_length) + record_bytes.ljust(16, b'\0')[:16]
    data += struct.pack('<BBBBB', refuse, faults, len(strokes) - 1, len(nodes), path_flags)
    for mode, points in strokes:
        raw = points if mode & 3 == 0 else [near(v) for v in points]
        data += struct.pack('<B4I', mode, *[v & 0xFFFFFFFF for v in raw])
    for (ax, ay), handles, special, mask, node_flag in nodes:
        quarters = [round((v + MARGIN) * 4) for v in (ax, ay)]
        data += struct.pack('<HH4bBBB', *quarters, *handles, special, mask, node_flag)
    return data


# A disc of radius 41 around (100, 100) in a 200 x 200 image.
ARC = (1, [59, 100, 100, 59])


def circle_nodes(count, radius=41.0, centre=(100.0, 100.0), step_degrees=24.0):
    """Nodes along the disc's outline, handles along the tangent."""
    nodes = []
    for k in range(count):
        a = math.radians(180.0 + k * step_degrees)
        x, y = centre[0] + radius * math.cos(a), centre[1] + radius * math.sin(a)
        tx, ty = -math.sin(a) * 4 * 4, math.cos(a) * 4 * 4  # 4 px, in quarter pixels
        handles = (round(-tx), round(-ty), round(tx), round(ty))
        nodes.append(((x, y), handles, 255, 0, 0))
    return nodes


SEEDS = {
    'disc-grey-arc': case(strokes=[ARC]),
    'disc-colour-closed-chain': case(
        channels=3, flags=(1, 0, 0, 1),
        strokes=[ARC, (5, [0, 0, 141, 100]), (5, [0, 0, 100, 141])]),
    'rectangle-four-channels-path': case(
        channels=4, shape=2, size=80, extra=128, flags=(0, 3, 1, 0), record=1,
        record_bytes=struct.pack('<4i', 40, 60, 60, 40),
        strokes=[(1, [69, 80, 130, 80])],
        nodes=[((69, 120), (0, 0, 0, -20), 255, 0, 1), ((69, 100), (0, 20, 0, -20), 255, 0, 0),
               ((69, 80), (0, 20, 0, 0), 255, 0, 0)], path_flags=1),
    'triangle-five-channels-nan-path': case(
        channels=5, shape=3, size=160, extra=40, record=2, record_length=7,
        strokes=[(1, [70, 90, 120, 140])],
        nodes=[((20, 20), (0, 0, 4, 4), 0, 0b110000, 0), ((50, 50), (-4, -4, 4, 4), 255, 0, 0),
               ((70, 90), (-4, -4, 0, 0), 3, 0b000011, 0)]),
    'stripes-outside-and-refused': case(
        channels=2, width=96, height=64, shape=4, size=14, noise=20, refuse=5, faults=0b100000,
        record=3, corner_scale=-7, fit_tolerance_x2=0x7FFFFFFF,
        strokes=[(0, [-5000, 20, 2147483647, -2147483648]), (1, [10, 10, 60, 10])]),
    'checker-small-conversion-fails': case(
        channels=4, width=9, height=7, shape=5, size=2, faults=0b1, flags=(255, 255, 255, 255),
        corner_scale=0, fit_tolerance_x2=-10, strokes=[(1, [1, 1, 7, 5])]),
    # A wide image: the region of interest starts 365 px into it.
    'disc-far-right-wide': case(
        channels=3, width=900, height=120, centre=(222, 128), size=20, noise=4,
        strokes=[(1, [747, 60, 783, 24]), (5, [0, 0, 819, 60])]),
    # A path of ten nodes a third of the way round the disc, continued twice.
    'disc-long-path-continued': case(
        channels=3, noise=12, strokes=[(1, [133, 124, 100, 141]), (5, [0, 0, 59, 100])],
        nodes=circle_nodes(10), path_flags=0),
}

if __name__ == '__main__':
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seeds')
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
