#!/usr/bin/env python3
"""Writes the images and files the peer probes share with both sides.

- "actors": actor.png (eight 32 x 32 frames in a row: a ball whose seam turns 22.5
  degrees a frame, half a turn a loop), actor.plist (the sheet: frame rectangles and the
  texture's name) and actor.json (the tag list: one section "loop", each frame placing
  the next image at depth 1). Build actor.vur from the JSON with
  `build/tools/vurori/vurori build actor.json actor.vur`.
- "bars": bar_back.png and bar_fill.png, 16 x 16 and one colour each, so that the
  nine-slice images of Courtside's bars and LÖVE's stretched images give equal pixels.
"""
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE, FRAMES = 32, 8


def png(path, width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def frame_pixel(frame, x, y):
    cx = cy = (SIZE - 1) / 2
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    if r > SIZE / 2 - 1:
        return (0, 0, 0, 0)
    angle = frame * math.pi / 8
    # Distance from the seam line through the centre at the frame's angle.
    seam = abs(dx * math.sin(angle) - dy * math.cos(angle))
    if seam < 1.5:
        return (60, 30, 10, 255)
    shade = int(200 + 55 * (1 - r / (SIZE / 2)))
    return (min(255, shade), int(shade * 0.5), 20, 255)


def main():
    width, height = SIZE * FRAMES, SIZE
    rgba = bytearray(width * height * 4)
    for frame in range(FRAMES):
        for y in range(SIZE):
            for x in range(SIZE):
                i = (y * width + frame * SIZE + x) * 4
                rgba[i:i + 4] = bytes(frame_pixel(frame, x, y))
    png(os.path.join(HERE, "actor.png"), width, height, rgba)

    frames = ""
    for frame in range(FRAMES):
        frames += (
            f"        <key>actor.swf{frame + 1}.png</key>\n        <dict>\n"
            f"            <key>frame</key>\n            <string>{{{{{frame * SIZE},0}},{{{SIZE},{SIZE}}}}}</string>\n"
            "            <key>offset</key>\n            <string>{0,0}</string>\n"
            "            <key>rotated</key>\n            <false/>\n"
            f"            <key>sourceColorRect</key>\n            <string>{{{{0,0}},{{{SIZE},{SIZE}}}}}</string>\n"
            f"            <key>sourceSize</key>\n            <string>{{{SIZE},{SIZE}}}</string>\n"
            "        </dict>\n")
    with open(os.path.join(HERE, "actor.plist"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
                "    <key>frames</key>\n    <dict>\n" + frames + "    </dict>\n"
                "    <key>metadata</key>\n    <dict>\n"
                "        <key>format</key>\n        <integer>2</integer>\n"
                "        <key>textureFileName</key>\n        <string>actor.png</string>\n"
                f"        <key>size</key>\n        <string>{{{width},{height}}}</string>\n"
                "    </dict>\n</dict>\n</plist>\n")

    tags = [{"type": "handle", "width": SIZE, "height": SIZE, "frameRate": 30}]
    tags += [{"type": "image", "id": k + 1, "name": f"actor.swf{k + 1}.png"} for k in range(FRAMES)]
    tags.append({"type": "lable", "name": "loop"})
    for k in range(FRAMES):
        tags.append({"type": "place", "characterId": k + 1, "depth": 1, "zOrder": 1,
                     "matrix": {"a": 1.0, "d": 1.0, "b": 0.0, "c": 0.0, "tx": SIZE / 2, "ty": SIZE / 2}})
        tags.append({"type": "show"})
    with open(os.path.join(HERE, "actor.json"), "w") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(t) for t in tags) + "\n]\n")

    for name, color in (("bar_back", (40, 44, 60, 255)), ("bar_fill", (90, 200, 110, 255))):
        png(os.path.join(HERE, name + ".png"), 16, 16, bytes(color) * 256)


if __name__ == "__main__":
    main()
