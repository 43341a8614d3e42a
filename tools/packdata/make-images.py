#!/usr/bin/env python3
"""Draws the pictures of webroot/ that are made rather than drawn by hand:

  webroot/images/nodetypes.png                 the navigation tree's 55 node-type images, one strip
                                               of 16 x 16 cells (cell i: node kind i)
  webroot/default/images/wizard-connection.png the connection wizard's picture
  webroot/default/images/wizard-user.png       the user wizard's picture
  webroot/default/images/wizard-project.png    the project wizard's picture

Only the standard library is used. Run from anywhere: python3 tools/packdata/make-images.py
"""

import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CELL = 16
KINDS = 55


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(png)


class Cell:
    def __init__(self):
        self.p = [[(0, 0, 0, 0)] * CELL for _ in range(CELL)]

    def dot(self, x, y, c):
        if 0 <= x < CELL and 0 <= y < CELL:
            self.p[y][x] = c + (255,) if len(c) == 3 else c

    def rect(self, x0, y0, x1, y1, fill, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                self.dot(x, y, edge if (edge and border) else fill)

    def disc(self, cx, cy, r, fill, edge=None):
        for y in range(CELL):
            for x in range(CELL):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if d <= r * r:
                    self.dot(x, y, edge if (edge and d > (r - 1.2) ** 2) else fill)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)


def darker(c, f=0.6):
    return tuple(int(v * f) for v in c)


BLUE, GREEN, RED, GREY = (58, 110, 200), (60, 160, 70), (200, 60, 50), (140, 140, 140)
YELLOW, ORANGE, PURPLE, TEAL = (235, 190, 60), (230, 130, 40), (130, 80, 170), (40, 150, 150)
WHITE, INK = (255, 255, 255), (50, 50, 60)


def folder(c, colour, mark=None):
    c.rect(1, 3, 6, 5, colour, darker(colour))
    c.rect(1, 5, 14, 13, colour, darker(colour))
    if mark:
        mark(c)


def page(c, mark=None, colour=WHITE):
    c.rect(3, 1, 12, 14, colour, GREY)
    for y in (4, 7, 10):
        c.line(5, y, 10, y, (170, 170, 180))
    if mark:
        mark(c)


def person(c, colour, x=8):
    c.disc(x, 5, 3, (240, 200, 160), darker((240, 200, 160)))
    c.rect(x - 4, 9, x + 3, 14, colour, darker(colour))


def people(c, colour):
    person(c, darker(colour, 0.8), 10)
    person(c, colour, 6)


def plug(c, colour):
    c.rect(4, 5, 11, 11, colour, darker(colour))
    c.line(6, 1, 6, 4, INK)
    c.line(9, 1, 9, 4, INK)
    c.line(8, 12, 8, 15, INK)


def bolt(c, colour):
    for (x0, y0, x1, y1) in ((10, 1, 5, 8), (5, 8, 11, 8), (11, 8, 6, 15)):
        c.line(x0, y0, x1, y1, colour)
        c.line(x0 + 1, y0, x1 + 1, y1, darker(colour))


def chart(c, colour):
    c.rect(1, 1, 14, 14, WHITE, GREY)
    for x, h in ((3, 5), (6, 9), (9, 7), (12, 11)):
        c.rect(x, 13 - h, x + 1, 12, colour)


def box(c, colour):
    c.rect(2, 4, 13, 13, colour, darker(colour))
    c.line(2, 7, 13, 7, darker(colour))


def star(c, colour):
    pts = [(8, 1), (10, 6), (15, 6), (11, 9), (13, 14), (8, 11), (3, 14), (5, 9), (1, 6), (6, 6)]
    for y in range(CELL):
        for x in range(CELL):
            inside = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y + 0.5) != (yj > y + 0.5) and x + 0.5 < (xj - xi) * (y + 0.5 - yi) / (yj - yi) + xi:
                    inside = not inside
                j = i
            if inside:
                c.dot(x, y, colour)


def bubble(c, colour):
    c.rect(1, 2, 14, 10, colour, darker(colour))
    c.line(4, 11, 4, 13, darker(colour))
    c.line(5, 11, 7, 11, darker(colour))


def clock(c, colour):
    c.disc(8, 8, 7, WHITE, colour)
    c.line(8, 4, 8, 8, INK)
    c.line(8, 8, 11, 10, INK)


def check(c, colour):
    c.line(4, 8, 7, 11, colour)
    c.line(7, 11, 12, 4, colour)
    c.line(4, 9, 7, 12, colour)
    c.line(7, 12, 12, 5, colour)


def building(c, colour):
    c.rect(3, 2, 12, 14, colour, darker(colour))
    for y in (4, 7, 10):
        for x in (5, 9):
            c.rect(x, y, x + 1, y + 1, WHITE)


def letter_mark(colour):
    def mark(c):
        c.disc(11, 11, 4, colour, darker(colour))
    return mark


def draw(kind):
    c = Cell()
    table = {
        0: lambda: (c.disc(8, 8, 7, (120, 170, 230), BLUE), c.line(1, 8, 14, 8, BLUE), c.line(8, 1, 8, 14, BLUE)),
        1: lambda: plug(c, GREY), 2: lambda: plug(c, GREEN), 3: lambda: plug(c, RED),
        4: lambda: folder(c, YELLOW, letter_mark(GREEN)), 5: lambda: folder(c, YELLOW, letter_mark(GREY)),
        6: lambda: box(c, BLUE), 7: lambda: (box(c, TEAL), c.rect(4, 1, 11, 3, TEAL, darker(TEAL))),
        8: lambda: c.rect(3, 3, 12, 12, TEAL, darker(TEAL)), 9: lambda: c.rect(3, 3, 12, 12, PURPLE, darker(PURPLE)),
        10: lambda: c.rect(3, 3, 12, 12, ORANGE, darker(ORANGE)), 11: lambda: c.rect(3, 3, 12, 12, GREEN, darker(GREEN)),
        12: lambda: c.disc(8, 8, 4, TEAL, darker(TEAL)),
        13: lambda: people(c, BLUE), 14: lambda: person(c, BLUE),
        15: lambda: people(c, GREY), 16: lambda: person(c, GREY),
        21: lambda: (c.rect(2, 2, 13, 13, PURPLE, darker(PURPLE)), c.line(7, 2, 7, 13, WHITE)),
        22: lambda: c.rect(4, 2, 11, 13, PURPLE, darker(PURPLE)),
        23: lambda: bolt(c, ORANGE),
        24: lambda: (page(c, letter_mark(TEAL))), 25: lambda: page(c, letter_mark(BLUE)),
        26: lambda: folder(c, YELLOW, lambda c: chart_mark(c)), 27: lambda: chart(c, BLUE),
        28: lambda: clock(c, BLUE), 29: lambda: box(c, ORANGE),
        30: lambda: folder(c, YELLOW), 31: lambda: page(c),
        32: lambda: folder(c, YELLOW, lambda c: c.line(11, 6, 11, 14, INK)),
        33: lambda: (c.line(6, 2, 6, 12, INK), c.line(9, 4, 9, 14, INK), c.line(6, 2, 9, 4, INK), c.line(6, 12, 9, 14, INK)),
        34: lambda: folder(c, YELLOW, letter_mark(PURPLE)), 35: lambda: box(c, PURPLE),
        36: lambda: bubble(c, (120, 170, 230)),
        37: lambda: folder(c, (150, 180, 220)), 38: lambda: building(c, GREY), 39: lambda: folder(c, GREY),
        40: lambda: folder(c, YELLOW, letter_mark(GREEN)), 41: lambda: page(c, lambda c: check(c, GREEN)),
        42: lambda: page(c, letter_mark(RED)), 43: lambda: folder(c, YELLOW, letter_mark(RED)),
        44: lambda: (c.disc(5, 5, 3, ORANGE), c.disc(11, 11, 3, TEAL), c.line(5, 5, 11, 11, INK)),
        45: lambda: c.disc(8, 8, 5, ORANGE, darker(ORANGE)),
        46: lambda: folder(c, ORANGE),
        47: lambda: (c.rect(2, 2, 13, 13, WHITE, GREY), check(c, GREEN)),
        48: lambda: folder(c, YELLOW, letter_mark(BLUE)),
        49: lambda: (building(c, TEAL)), 50: lambda: page(c, letter_mark(TEAL)),
        51: lambda: bolt(c, RED), 52: lambda: folder(c, YELLOW, lambda c: chart_mark(c, RED)),
        53: lambda: chart(c, RED), 54: lambda: star(c, YELLOW),
    }
    if kind in table:
        table[kind]()
    return c


def chart_mark(c, colour=BLUE):
    for x, h in ((8, 3), (10, 5), (12, 4)):
        c.rect(x, 12 - h, x + 1, 12, colour)


def node_strip():
    cells = [draw(k) for k in range(KINDS)]
    rows = [[px for cell in cells for px in cell.p[y]] for y in range(CELL)]
    write_png(os.path.join(ROOT, "webroot", "images", "nodetypes.png"), CELL * KINDS, CELL, rows)


def wizard_picture(name, top, bottom, emblem):
    width, height = 120, 240
    rows = []
    for y in range(height):
        t = y / (height - 1)
        colour = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
        rows.append([colour] * width)
    c = Cell()
    emblem(c)
    scale = 4
    ox, oy = (width - CELL * scale) // 2, 40
    for y in range(CELL):
        for x in range(CELL):
            r, g, b, a = c.p[y][x]
            if a:
                for dy in range(scale):
                    for dx in range(scale):
                        rows[oy + y * scale + dy][ox + x * scale + dx] = (r, g, b, 255)
    write_png(os.path.join(ROOT, "webroot", "default", "images", name), width, height, rows)


if __name__ == "__main__":
    node_strip()
    wizard_picture("wizard-connection.png", (40, 80, 160), (150, 190, 235), lambda c: plug(c, GREEN))
    wizard_picture("wizard-user.png", (40, 120, 110), (160, 220, 200), lambda c: person(c, BLUE))
    wizard_picture("wizard-project.png", (110, 60, 30), (235, 190, 140), lambda c: box(c, BLUE))
