#!/usr/bin/env python3
"""Draws the pictures of the style resources: the 48-px icons, the logo and the small arrows and ticks that
the style sheets name. Standard library only; run it from anywhere, it writes into styles/ beside itself.
The output is checked in, so the build does not need Python."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "styles")

# Colours of the style variables, so the pictures match the sheets.
COLOURS = {
    "white": (0xFF, 0xFF, 0xFF),
    "grey": (0xBE, 0xBC, 0xBB),          # Korvel grey
    "dark-grey": (0x36, 0x33, 0x32),     # Korvel dark grey
    "pale-grey": (0x87, 0x81, 0x80),     # Korvel pale grey
    "orange": (0xF9, 0x98, 0x1C),        # Korvel orange
    "shadow-orange": (0xD3, 0x7B, 0x0B), # Korvel shadow orange
    "pure-orange": (0xF7, 0xBA, 0x6C),   # Korvel pure orange
}

SAMPLES = 4  # per axis: 16 samples per pixel give smooth edges


# --- shapes: each is a function (x, y) -> inside, in pixel coordinates of the picture -----------------------

def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    qx, qy = ax + t * dx - px, ay + t * dy - py
    return math.hypot(qx, qy)


def stroke(points, width):
    """A polyline with round ends and joins."""
    half = width / 2.0
    segments = list(zip(points, points[1:]))

    def inside(x, y):
        return any(_segment_distance(x, y, a[0], a[1], b[0], b[1]) <= half for a, b in segments)
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width, start_deg=0.0, end_deg=360.0):
    """A circle line, optionally only the arc from start to end (degrees, counter-clockwise, 0 = right)."""
    half = width / 2.0

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > half:
            return False
        if end_deg - start_deg >= 360.0:
            return True
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360.0
        return (angle - start_deg) % 360.0 <= (end_deg - start_deg)
    return inside


def polygon(points):
    """Even-odd fill."""
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def rect_outline(x0, y0, x1, y1, r, width):
    outer = rounded_rect(x0, y0, x1, y1, r)
    inner = rounded_rect(x0 + width, y0 + width, x1 - width, y1 - width, max(0.0, r - width))
    return lambda x, y: outer(x, y) and not inner(x, y)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


# --- rendering ------------------------------------------------------------------------------------------------

def render(width, height, layers):
    """layers: list of (shape, (r, g, b), alpha); later layers paint over earlier ones."""
    rows = []
    step = 1.0 / SAMPLES
    offsets = [(i + 0.5) * step for i in range(SAMPLES)]
    for py in range(height):
        row = bytearray()
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for oy in offsets:
                for ox in offsets:
                    x, y = px + ox, py + oy
                    r = g = b = a = 0.0
                    for shape, colour, alpha in layers:
                        if shape(x, y):
                            r = colour[0] * alpha + r * (1 - alpha)
                            g = colour[1] * alpha + g * (1 - alpha)
                            b = colour[2] * alpha + b * (1 - alpha)
                            a = alpha + a * (1 - alpha)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a <= 0:
                row += bytes((0, 0, 0, 0))
            else:
                row += bytes((round(acc[0] / n / a), round(acc[1] / n / a), round(acc[2] / n / a), round(a * 255)))
        rows.append(bytes(row))
    return rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def picture(name, width, height, layers):
    write_png(os.path.join(OUT, name), width, height, render(width, height, layers))


# --- the 48-px icons ------------------------------------------------------------------------------------------

def icon_close(c):
    return [(stroke([(13, 13), (35, 35)], 5), c, 1), (stroke([(35, 13), (13, 35)], 5), c, 1)]


def icon_minimized(c):
    return [(stroke([(12, 34), (36, 34)], 5), c, 1)]


def icon_remove(c):
    return [(ring(24, 24, 17, 4), c, 1), (stroke([(15, 24), (33, 24)], 5), c, 1)]


def icon_plus(c):
    return [(ring(24, 24, 17, 4), c, 1), (stroke([(15, 24), (33, 24)], 5), c, 1),
            (stroke([(24, 15), (24, 33)], 5), c, 1)]


def icon_edit(c):
    # A pencil lying from bottom left to top right, its eraser cut off by a thin gap.
    body = polygon([(30, 8), (40, 18), (19, 39), (9, 29)])
    gap = stroke([(26, 12), (36, 22)], 2)
    tip = polygon([(8, 31), (17, 40), (5, 43)])
    return [(minus(body, gap), c, 1), (tip, c, 1)]


def _plus_badge(c, cx, cy):
    return [(stroke([(cx - 6, cy), (cx + 6, cy)], 3.5), c, 1), (stroke([(cx, cy - 6), (cx, cy + 6)], 3.5), c, 1)]


def icon_add_connection(c):
    screen = rect_outline(5, 8, 33, 29, 3, 3.5)
    stand = stroke([(19, 29), (19, 35)], 3.5)
    foot = stroke([(12, 36), (26, 36)], 3.5)
    return [(screen, c, 1), (stand, c, 1), (foot, c, 1)] + _plus_badge(c, 38, 38)


def icon_add_group(c):
    nodes = [(10, 12), (30, 10), (18, 32)]
    layers = [(stroke([nodes[0], nodes[1], nodes[2], nodes[0]], 2.5), c, 1)]
    layers += [(disc(x, y, 5.5), c, 1) for x, y in nodes]
    return layers + _plus_badge(c, 38, 38)


def icon_folder(c):
    outline = polygon([(5, 12), (18, 12), (22, 16), (43, 16), (43, 39), (5, 39)])
    return [(minus(outline, polygon([(9, 21), (39, 21), (39, 35), (9, 35)])), c, 1)]


def icon_circle(c):
    return [(disc(24, 24, 13), c, 1)]


def icon_update_arrow(c):
    arc = ring(24, 24, 14, 5, start_deg=110, end_deg=390)
    # The head sits at the arc's open end (110 degrees) and points along the turn.
    head = polygon([(10, 6), (24, 13), (12, 21)])
    return [(arc, c, 1), (head, c, 1)]


def _eye(c):
    # An almond of two arcs from corner to corner, with the pupil in the middle.
    offset, radius, width = 9.04, 21.04, 4
    upper = ring(24, 24 + offset, radius, width, start_deg=25.4, end_deg=154.6)
    lower = ring(24, 24 - offset, radius, width, start_deg=205.4, end_deg=334.6)
    return [upper, lower, disc(24, 24, 7)]


def icon_visible(c):
    return [(shape, c, 1) for shape in _eye(c)]


def icon_invisible(c):
    # The eye struck through; a gap on each side of the stroke keeps it readable at small sizes.
    gap = stroke([(9, 39), (39, 9)], 10)
    return [(minus(shape, gap), c, 1) for shape in _eye(c)] + [(stroke([(9, 39), (39, 9)], 4), c, 1)]


def icon_settings(c):
    # A gear: a ring with eight teeth around a hole.
    teeth = [stroke([(24 + 13 * math.cos(a), 24 + 13 * math.sin(a)), (24 + 19 * math.cos(a), 24 + 19 * math.sin(a))], 6)
             for a in (i * math.pi / 4 for i in range(8))]
    body = minus(disc(24, 24, 15), disc(24, 24, 6))
    return [(body, c, 1)] + [(minus(tooth, disc(24, 24, 6)), c, 1) for tooth in teeth]


def icon_table(c):
    # A sheet with a header band and a grid of cells.
    frame = rect_outline(6, 8, 42, 40, 3, 3.5)
    header = polygon([(6, 8), (42, 8), (42, 17), (6, 17)])
    rows = [stroke([(6, y), (42, y)], 2.5) for y in (25.5, 33)]
    cols = [stroke([(x, 8), (x, 40)], 2.5) for x in (18, 30)]
    return [(frame, c, 1), (header, c, 1)] + [(line, c, 1) for line in rows + cols]


def icon_file(c):
    # A sheet with its top right corner folded down, and three lines of text.
    sheet = minus(polygon([(10, 5), (29, 5), (39, 15), (39, 43), (10, 43)]),
                  polygon([(14, 9), (27, 9), (27, 17), (35, 17), (35, 39), (14, 39)]))
    fold = stroke([(29, 5), (29, 15), (39, 15)], 3)
    lines = [stroke([(18, y), (31, y)], 2.5) for y in (24, 29.5, 35)]
    return [(sheet, c, 1), (fold, c, 1)] + [(line, c, 1) for line in lines]


def icon_refresh(c):
    # Two arcs chasing each other round, each with its head at the end it turns towards (clockwise).
    cx, cy, r = 24, 24, 15

    def head(deg):
        a = math.radians(deg)
        px, py = cx + r * math.cos(a), cy - r * math.sin(a)
        tx, ty = math.sin(a), math.cos(a)
        nx, ny = math.cos(a), -math.sin(a)
        return polygon([(px + 7 * tx, py + 7 * ty), (px - 2 * tx + 7 * nx, py - 2 * ty + 7 * ny),
                        (px - 2 * tx - 7 * nx, py - 2 * ty - 7 * ny)])
    arcs = [ring(cx, cy, r, 4, start_deg=28, end_deg=160), ring(cx, cy, r, 4, start_deg=208, end_deg=340)]
    return [(shape, c, 1) for shape in arcs + [head(25), head(205)]]


ICONS = [
    ("Close-ZR-dark-grey-48.png", icon_close, "dark-grey"),
    ("Minimized-ZR-dark-grey-48.png", icon_minimized, "dark-grey"),
    ("Remove-ZR-dark-grey-48.png", icon_remove, "dark-grey"),
    ("Remove-ZR-grey-48.png", icon_remove, "grey"),
    ("Plus-ZR-dark-grey-48.png", icon_plus, "dark-grey"),
    ("Edit-ZR-dark-grey-48.png", icon_edit, "dark-grey"),
    ("Add-Connection-ZR-grey-48.png", icon_add_connection, "grey"),
    ("Add-Connection-ZR-dark-grey-48.png", icon_add_connection, "dark-grey"),
    ("Add-Group-ZR-grey-48.png", icon_add_group, "grey"),
    ("Add-Group-ZR-dark-grey-48.png", icon_add_group, "dark-grey"),
    ("Folder-white-48.png", icon_folder, "white"),
    ("Folder-ZR-dark-grey-48.png", icon_folder, "dark-grey"),
    ("Circle-white-48.png", icon_circle, "white"),
    ("Circle-ZR-dark-grey-48.png", icon_circle, "dark-grey"),
    ("Circle-ZR-orange-48.png", icon_circle, "orange"),
    ("Update-arrow-white-48.png", icon_update_arrow, "white"),
    ("Update-arrow-ZR-dark-grey-48.png", icon_update_arrow, "dark-grey"),
    ("Visible-ZR-dark-grey-48.png", icon_visible, "dark-grey"),
    ("Invisible-ZR-dark-grey-48.png", icon_invisible, "dark-grey"),
    ("settings.png", icon_settings, "pale-grey"),
    ("table.png", icon_table, "pale-grey"),
    ("file.png", icon_file, "pale-grey"),
    ("refresh-cw.png", icon_refresh, "pale-grey"),
]


# --- small pictures of the sheets: 16 px arrows, carets, ticks and the radio dot ------------------------------

def arrow(direction):
    points = {"down": [(3, 5), (13, 5), (8, 11)], "up": [(3, 11), (13, 11), (8, 5)],
              "right": [(5, 3), (5, 13), (11, 8)], "left": [(11, 3), (11, 13), (5, 8)]}[direction]
    return polygon(points)


def caret(direction):
    points = {"down": [(4, 6), (8, 10), (12, 6)], "up": [(4, 10), (8, 6), (12, 10)],
              "right": [(6, 4), (10, 8), (6, 12)], "left": [(10, 4), (6, 8), (10, 12)]}[direction]
    return stroke(points, 2)


def chevrons(direction):
    # Two carets one behind the other, pointing the way the panel goes.
    first = {"left": [(8, 3), (3, 8), (8, 13)], "right": [(3, 3), (8, 8), (3, 13)],
             "up": [(3, 8), (8, 3), (13, 8)], "down": [(3, 3), (8, 8), (13, 3)]}[direction]
    dx, dy = {"left": (5, 0), "right": (5, 0), "up": (0, 5), "down": (0, 5)}[direction]
    second = [(x + dx, y + dy) for x, y in first]
    near, far = stroke(first, 1.8), stroke(second, 1.8)
    return lambda x, y: near(x, y) or far(x, y)


def chevron(direction):
    # One caret: a display frame moves a line up or down.
    points = {"up": [(3, 10.5), (8, 5.5), (13, 10.5)], "down": [(3, 5.5), (8, 10.5), (13, 5.5)]}[direction]
    return stroke(points, 1.8)


def corner_left(direction):
    # An arrow coming in from the right that turns up or down on the left: a frame taken into the list.
    sign = -1 if direction == "up" else 1
    y0 = 8 - sign * 5.5
    bend = [(6 + 2.7 * (1 - math.cos(a)), y0 + sign * 2.7 * (1 - math.sin(a)))
            for a in (i * math.pi / 12 for i in range(7))]
    shaft = stroke([(13.5, y0)] + bend[::-1] + [(6, 8 + sign * 5.5)], 1.8)
    head = stroke([(2.5, 8 + sign * 2), (6, 8 + sign * 5.5), (9.5, 8 + sign * 2)], 1.8)
    return lambda x, y: shaft(x, y) or head(x, y)


def tick():
    return stroke([(3, 8.5), (6.5, 12), (13, 4.5)], 2.2)


SMALL = [
    ("arrow-down-shadow-orange.png", arrow("down"), "shadow-orange"),
    ("arrow-down-pure-orange.png", arrow("down"), "pure-orange"),
    ("arrow-up-shadow-orange.png", arrow("up"), "shadow-orange"),
    ("arrow-up-pure-orange.png", arrow("up"), "pure-orange"),
    ("arrow-down-pale-grey.png", arrow("down"), "pale-grey"),
    ("arrow-up-pale-grey.png", arrow("up"), "pale-grey"),
    ("branch-open-dark-grey.png", arrow("down"), "dark-grey"),
    ("branch-closed-dark-grey.png", arrow("right"), "dark-grey"),
    ("branch-open-orange.png", arrow("down"), "orange"),
    ("branch-closed-orange.png", arrow("right"), "orange"),
    ("branch-open-pale-grey.png", arrow("down"), "pale-grey"),
    ("branch-closed-pale-grey.png", arrow("right"), "pale-grey"),
    ("caret-left-white.png", caret("left"), "white"),
    ("caret-right-white.png", caret("right"), "white"),
    ("caret-up-pale-grey.png", caret("up"), "pale-grey"),
    ("caret-down-pale-grey.png", caret("down"), "pale-grey"),
    ("caret-left-pale-grey.png", caret("left"), "pale-grey"),
    ("caret-right-pale-grey.png", caret("right"), "pale-grey"),
    ("tick-orange.png", tick(), "orange"),
    ("tick-dark-grey.png", tick(), "dark-grey"),
    ("radio-dot-orange.png", disc(8, 8, 4.5), "orange"),
    ("chevrons-left.png", chevrons("left"), "pale-grey"),
    ("chevrons-right.png", chevrons("right"), "pale-grey"),
    ("chevrons-up.png", chevrons("up"), "pale-grey"),
    ("chevrons-down.png", chevrons("down"), "pale-grey"),
    ("chevron-up.png", chevron("up"), "pale-grey"),
    ("chevron-down.png", chevron("down"), "pale-grey"),
    ("corner-left-up.png", corner_left("up"), "pale-grey"),
    ("corner-left-down.png", corner_left("down"), "pale-grey"),
]


# --- the logo: "ZR" in white on an orange rounded plate -------------------------------------------------------

def logo_layers():
    white = COLOURS["white"]
    plate = rounded_rect(2, 2, 158, 78, 14)
    z = stroke([(24, 20), (62, 20), (24, 60), (62, 60)], 8)
    r_stem = stroke([(84, 20), (84, 60)], 8)
    r_bowl_top = stroke([(84, 20), (110, 20)], 8)
    r_bowl_bottom = stroke([(84, 44), (110, 44)], 8)
    r_bowl = ring(110, 32, 12, 8, start_deg=-90, end_deg=90)
    r_leg = stroke([(104, 44), (126, 60)], 8)
    shadow = rounded_rect(2, 60, 158, 78, 14)
    return [(plate, COLOURS["orange"], 1), (minus(shadow, rounded_rect(2, 2, 158, 64, 14)),
                                            COLOURS["shadow-orange"], 1),
            (z, white, 1), (r_stem, white, 1), (r_bowl_top, white, 1), (r_bowl_bottom, white, 1),
            (r_bowl, white, 1), (r_leg, white, 1)]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, draw, colour in ICONS:
        picture(name, 48, 48, draw(COLOURS[colour]))
    for name, shape, colour in SMALL:
        picture(name, 16, 16, [(shape, COLOURS[colour], 1)])
    picture("Logo_ZR.png", 160, 80, logo_layers())


if __name__ == "__main__":
    main()
