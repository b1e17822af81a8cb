#!/usr/bin/env python3
"""Draws Marbeto's pictures (menu banner, button faces, window icons) and
writes the Qt resource file that bundles them, and the program's icon for the
desktop at the sizes the hicolor theme asks for, with a vector copy, under
icons/hicolor/.

Run from anywhere:  python3 resources/make_pictures.py
Needs Pillow and the DejaVu fonts (Debian: python3-pil fonts-dejavu-core).
The output is deterministic: no randomness, no timestamps in the PNGs.
"""

import hashlib
import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT_BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
FONT_REGULAR = os.path.join(FONT_DIR, "DejaVuSans.ttf")
FONT_MONO = os.path.join(FONT_DIR, "DejaVuSansMono.ttf")

# Palette shared by every picture.
NAVY = (10, 27, 56)
DEEP_BLUE = (14, 48, 92)
TEAL = (18, 122, 130)
TEAL_LIGHT = (64, 196, 196)
MINT = (150, 236, 226)
PAPER = (246, 249, 252)
PAPER_SHADE = (214, 224, 236)
INK = (24, 38, 60)
LINE_GREY = (150, 164, 184)
ORANGE = (242, 150, 44)
ORANGE_DARK = (180, 96, 18)
GREEN = (40, 170, 90)

# Sizes the program relies on.
BANNER_SIZE = (420, 213)
FACE_SIZE = (175, 33)
ICON_SIZE = (32, 32)

# Button rectangles on the banner (picture coordinates, 178 x 33 each).
BUTTON_X = 224
BUTTON_W = 178
BUTTON_H = 33
BUTTON_YS = (52, 98, 144)


def font(path, size):
    return ImageFont.truetype(path, size)


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(int(round(lerp(x, y, t))) for x, y in zip(c1, c2))


def supersampled(size, scale, mode="RGBA", fill=(0, 0, 0, 0)):
    """Big canvas to draw on; shrink() brings it back with smooth edges."""
    return Image.new(mode, (size[0] * scale, size[1] * scale), fill)


def shrink(img, size):
    return img.resize(size, Image.LANCZOS)


# --------------------------------------------------------------------------
# Banner
# --------------------------------------------------------------------------

def banner_background(size):
    """Diagonal navy-to-teal gradient with a soft glow behind the title."""
    w, h = size
    img = Image.new("RGB", size)
    px = img.load()
    glow_cx, glow_cy, glow_r = 80.0, 120.0, 170.0
    for y in range(h):
        for x in range(w):
            t = (0.65 * x / (w - 1)) + (0.35 * y / (h - 1))
            if t < 0.55:
                c = mix(NAVY, DEEP_BLUE, t / 0.55)
            else:
                c = mix(DEEP_BLUE, (13, 82, 104), (t - 0.55) / 0.45)
            d = ((x - glow_cx) ** 2 + (y - glow_cy) ** 2) ** 0.5 / glow_r
            g = max(0.0, 1.0 - d) ** 2 * 0.35
            c = mix(c, TEAL, g)
            px[x, y] = c
    return img


def hex_backdrop(size):
    """Faint columns of MD5 digits, fading out towards the buttons."""
    w, h = size
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    f = font(FONT_MONO, 10)
    row_h = 13
    y = 10
    i = 0
    while y < h:
        digest = hashlib.md5(f"marbeto-{i}".encode()).hexdigest()
        line = (digest + " " + digest[::-1])[: 2 * 32 + 1]
        x0 = -((i * 17) % 40)
        d.text((x0, y), line, font=f, fill=(150, 230, 225, 255))
        y += row_h
        i += 1
    # Horizontal fade: strongest on the far left, gone under the buttons.
    mask = Image.new("L", size, 0)
    mp = mask.load()
    for x in range(w):
        t = x / (w - 1)
        a = max(0.0, 1.0 - t / 0.55)
        for yy in range(h):
            v = 1.0 - abs((yy - h / 2) / (h / 2)) * 0.4
            mp[x, yy] = int(21 * a * v)
    alpha = Image.new("L", size, 0)
    alpha.paste(mask, (0, 0), layer.getchannel("A"))
    layer.putalpha(alpha)
    return layer


def draw_document_emblem(scale):
    """A page with a folded corner and a fingerprint made of hash lines."""
    w, h = 50, 62
    s = scale
    img = supersampled((w, h), s)
    d = ImageDraw.Draw(img)
    fold = 14
    page = [(2 * s, 2 * s), ((w - 4 - fold) * s, 2 * s),
            ((w - 4) * s, (2 + fold) * s), ((w - 4) * s, (h - 4) * s),
            (2 * s, (h - 4) * s)]
    # Drop shadow.
    shadow = supersampled((w, h), s)
    ImageDraw.Draw(shadow).polygon([(x + 2 * s, y + 3 * s) for x, y in page],
                                   fill=(0, 0, 0, 110))
    shadow = shadow.filter(ImageFilter.GaussianBlur(2 * s))
    img.alpha_composite(shadow)
    d.polygon(page, fill=PAPER + (255,))
    d.polygon([((w - 4 - fold) * s, 2 * s), ((w - 4 - fold) * s, (2 + fold) * s),
               ((w - 4) * s, (2 + fold) * s)], fill=PAPER_SHADE + (255,))
    # Text lines at the top of the page.
    for i, ln in enumerate((22, 28, 18)):
        y = (10 + i * 5) * s
        d.rounded_rectangle([7 * s, y, (7 + ln) * s, y + int(1.6 * s)],
                            radius=s, fill=LINE_GREY + (255,))
    # Fingerprint: concentric arcs, slightly open at the bottom.
    cx, cy = 23 * s, 40 * s
    for k, r in enumerate((2.5, 5.5, 8.5, 11.5)):
        rr = r * s
        start = 200 - k * 6
        end = 340 + k * 6 + (180 if k == 0 else 0)
        d.arc([cx - rr, cy - rr * 1.15, cx + rr, cy + rr * 1.15],
              start=start, end=end, fill=TEAL + (255,), width=int(1.5 * s))
        d.arc([cx - rr, cy - rr * 1.15, cx + rr, cy + rr * 1.15],
              start=10 + k * 8, end=150 - k * 8, fill=TEAL + (255,),
              width=int(1.5 * s))
    # Small hash badge in the corner of the page.
    bx, by, br = 38 * s, 50 * s, 8 * s
    d.ellipse([bx - br, by - br, bx + br, by + br], fill=ORANGE + (255,),
              outline=(255, 255, 255, 255), width=int(1.2 * s))
    hf = font(FONT_BOLD, 11 * s)
    d.text((bx, by + s // 2), "#", font=hf, fill=(255, 255, 255, 255), anchor="mm")
    return shrink(img, (w, h))


def text_with_shadow(base, xy, text, fnt, fill, shadow_alpha=140, blur=2,
                     offset=(0, 2), anchor="ls"):
    layer = Image.new("RGBA", base.size, (0, 0, 0, 0))
    ImageDraw.Draw(layer).text((xy[0] + offset[0], xy[1] + offset[1]), text,
                               font=fnt, fill=(0, 0, 0, shadow_alpha),
                               anchor=anchor)
    layer = layer.filter(ImageFilter.GaussianBlur(blur))
    base.alpha_composite(layer)
    ImageDraw.Draw(base).text(xy, text, font=fnt, fill=fill, anchor=anchor)


def make_banner():
    scale = 4
    img = banner_background(BANNER_SIZE).convert("RGBA")
    img.alpha_composite(hex_backdrop(BANNER_SIZE))

    # A faint card framing the three buttons on the right.
    card = supersampled(BANNER_SIZE, scale)
    cd = ImageDraw.Draw(card)
    x0 = BUTTON_X - 12
    x1 = BUTTON_X + BUTTON_W + 12
    y0 = BUTTON_YS[0] - 12
    y1 = BUTTON_YS[-1] + BUTTON_H + 12
    cd.rounded_rectangle([x0 * scale, y0 * scale, x1 * scale, y1 * scale],
                         radius=10 * scale, fill=(255, 255, 255, 14),
                         outline=(170, 235, 230, 46), width=scale)
    img.alpha_composite(shrink(card, BANNER_SIZE))

    # Thin separator between the title side and the buttons.
    sep = supersampled(BANNER_SIZE, scale)
    sd = ImageDraw.Draw(sep)
    for y in range(40 * scale, 190 * scale):
        t = (y / scale - 40) / 150.0
        a = int(70 * (1.0 - abs(t - 0.5) * 2.0))
        sd.line([(206 * scale, y), (206 * scale + scale - 1, y)],
                fill=(150, 230, 225, a))
    img.alpha_composite(shrink(sep, BANNER_SIZE))

    # Title block on the left half.
    left = 24
    emblem = draw_document_emblem(scale)
    img.alpha_composite(emblem, (left - 2, 30))

    title_font = font(FONT_BOLD, 38)
    text_with_shadow(img, (left, 132), "Marbeto", title_font, (255, 255, 255, 255),
                     shadow_alpha=150, blur=2, offset=(0, 2))

    # Accent bar under the title.
    bar = supersampled(BANNER_SIZE, scale)
    bd = ImageDraw.Draw(bar)
    for i in range(64 * scale):
        c = mix(TEAL_LIGHT, ORANGE, i / (64 * scale - 1))
        bd.line([((left + 1) * scale + i, 141 * scale),
                 ((left + 1) * scale + i, 144 * scale - 1)], fill=c + (255,))
    bar_mask = supersampled(BANNER_SIZE, scale, "L", 0)
    ImageDraw.Draw(bar_mask).rounded_rectangle(
        [(left + 1) * scale, 141 * scale, (left + 65) * scale - 1, 144 * scale - 1],
        radius=scale * 3 // 2, fill=255)
    bar.putalpha(bar_mask)
    img.alpha_composite(shrink(bar, BANNER_SIZE))

    sub_font = font(FONT_BOLD, 16)
    text_with_shadow(img, (left, 166), "Generador de Hash", sub_font,
                     (214, 244, 240, 255), shadow_alpha=120, blur=1, offset=(0, 1))
    ver_font = font(FONT_REGULAR, 11)
    text_with_shadow(img, (left + 1, 186), "MD5 \u00b7 V1.2", ver_font,
                     (140, 206, 206, 255), shadow_alpha=100, blur=1, offset=(0, 1))

    return img.convert("RGB")


# --------------------------------------------------------------------------
# Button faces
# --------------------------------------------------------------------------

def glyph_plus_tag(d, cx, cy, s):
    """A price-tag with its hole, pointing right."""
    pts = [(cx - 6.5 * s, cy - 5 * s), (cx + 2.5 * s, cy - 5 * s),
           (cx + 7 * s, cy), (cx + 2.5 * s, cy + 5 * s), (cx - 6.5 * s, cy + 5 * s)]
    d.polygon(pts, fill=(255, 255, 255, 255))
    r = 1.5 * s
    d.ellipse([cx + 2.3 * s - r, cy - r, cx + 2.3 * s + r, cy + r],
              fill=TEAL + (255,))
    lw = int(1.6 * s)
    d.line([(cx - 4.6 * s, cy), (cx - 0.6 * s, cy)], fill=TEAL + (255,), width=lw)
    d.line([(cx - 2.6 * s, cy - 2 * s), (cx - 2.6 * s, cy + 2 * s)],
           fill=TEAL + (255,), width=lw)


def glyph_check(d, cx, cy, s):
    d.line([(cx - 5.5 * s, cy + 0.3 * s), (cx - 1.6 * s, cy + 4.2 * s),
            (cx + 5.8 * s, cy - 4.2 * s)], fill=(255, 255, 255, 255),
           width=int(2.6 * s), joint="curve")
    r = 1.3 * s
    for px_, py_ in ((cx - 5.5 * s, cy + 0.3 * s), (cx + 5.8 * s, cy - 4.2 * s)):
        d.ellipse([px_ - r, py_ - r, px_ + r, py_ + r], fill=(255, 255, 255, 255))


def glyph_magnifier(d, cx, cy, s):
    ox, oy, r = cx - 1.5 * s, cy - 1.5 * s, 4.6 * s
    d.ellipse([ox - r, oy - r, ox + r, oy + r], outline=(255, 255, 255, 255),
              width=int(2.0 * s))
    d.line([(ox + 3.4 * s, oy + 3.4 * s), (cx + 5.8 * s, cy + 5.8 * s)],
           fill=(255, 255, 255, 255), width=int(2.8 * s))


def make_face(label, glyph, badge_colour):
    scale = 4
    w, h = FACE_SIZE
    img = supersampled(FACE_SIZE, scale, "RGBA", (0, 0, 0, 255))
    d = ImageDraw.Draw(img)
    # Light face with a soft vertical gradient.
    top, bottom = (250, 252, 255), (222, 232, 243)
    for y in range(h * scale):
        d.line([(0, y), (w * scale - 1, y)],
               fill=mix(top, bottom, y / (h * scale - 1)) + (255,))
    # Thin border and a highlight just inside it.
    d.rectangle([0, 0, w * scale - 1, h * scale - 1],
                outline=(120, 146, 176, 255), width=scale)
    d.line([(scale, scale + scale // 2), (w * scale - scale - 1, scale + scale // 2)],
           fill=(255, 255, 255, 255), width=scale)
    # Round badge carrying the glyph.
    bx, by, br = 17 * scale, h * scale / 2, 11 * scale
    d.ellipse([bx - br, by - br, bx + br, by + br], fill=badge_colour + (255,),
              outline=mix(badge_colour, (0, 0, 0), 0.25) + (255,), width=scale)
    glyph(d, bx, by, scale)
    img = shrink(img, FACE_SIZE)
    # Label drawn at final size so the hinting keeps it crisp.
    f = font(FONT_BOLD, 13)
    tw = f.getlength(label)
    text_left = 34
    avail = w - text_left - 8
    x = text_left + (avail - tw) / 2
    ImageDraw.Draw(img).text((round(x), h // 2 + 1), label, font=f, fill=INK + (255,),
                             anchor="lm")
    return img.convert("RGB")


# --------------------------------------------------------------------------
# Small palette icons
# --------------------------------------------------------------------------

def to_palette(rgba, max_colours=16):
    """RGBA -> "P" with one fully transparent entry and at most
    max_colours - 1 opaque colours, no dithering."""
    rgba = rgba.copy()
    alpha = rgba.getchannel("A")
    opaque_mask = alpha.point(lambda a: 255 if a >= 110 else 0)
    rgb = rgba.convert("RGB")
    opaque = [p for p, a in zip(rgb.getdata(), opaque_mask.getdata()) if a]
    strip = Image.new("RGB", (len(opaque), 1))
    strip.putdata(opaque)
    pal_img = strip.quantize(colors=max_colours - 1, method=Image.Quantize.MEDIANCUT,
                             dither=Image.Dither.NONE)
    mapped = rgb.quantize(palette=pal_img, dither=Image.Dither.NONE)
    used = pal_img.getpalette()[: 3 * (max_colours - 1)]
    ncol = len(used) // 3
    transparent = ncol
    idx = list(mapped.getdata())
    out_idx = [i if m else transparent for i, m in zip(idx, opaque_mask.getdata())]
    out = Image.new("P", rgba.size)
    out.putpalette(used + [0, 0, 0])
    out.putdata(out_idx)
    out.info["transparency"] = transparent
    return out


def gear_outline(c, u):
    """The toothed rim of the gear around (c, c); u is one 32nd of the icon's side."""
    teeth = 8
    r_out, r_in = 15.2 * u, 11.6 * u
    pts = []
    steps = teeth * 4
    for i in range(steps):
        a0 = 2 * math.pi * i / steps
        r = r_out if i % 4 in (1, 2) else r_in
        # Slight taper on the teeth.
        for frac in (0.0, 1.0):
            a = a0 + frac * (2 * math.pi / steps)
            if i % 4 == 1 and frac == 0.0:
                a += 0.04
            if i % 4 == 2 and frac == 1.0:
                a -= 0.04
            pts.append((c + r * math.cos(a), c + r * math.sin(a)))
    return pts


def gear_body(pts, c, u):
    """The outline pulled 1.4 units towards the centre: the light body inside the dark edge."""
    inner = []
    for x, y in pts:
        dx, dy = x - c, y - c
        dist = math.hypot(dx, dy)
        k = (dist - 1.4 * u) / dist
        inner.append((c + dx * k, c + dy * k))
    return inner


# Radii of the hub, in 32nds of the icon: dark rim, light ring, dark edge of the hole, hole.
HUB_RIM, HUB_RING, HUB_EDGE, HUB_HOLE = 7.2, 5.8, 3.6 + 1.3, 3.6
GEAR_EDGE = (12, 40, 66)


def draw_gear(side=ICON_SIZE[0], scale=8):
    """The program's icon, side pixels square."""
    size = (side, side)
    n = side * scale
    u = n / 32
    img = supersampled(size, scale)
    d = ImageDraw.Draw(img)
    c = n / 2
    pts = gear_outline(c, u)
    outline = GEAR_EDGE + (255,)
    d.polygon(pts, fill=outline)
    # Inner body a little smaller than the outline polygon.
    body = supersampled(size, scale)
    ImageDraw.Draw(body).polygon(gear_body(pts, c, u), fill=(255, 255, 255, 255))
    # Shade the body: light teal at the top-left, deeper at the bottom-right.
    grad = Image.new("RGBA", (n, n))
    gp = ImageDraw.Draw(grad)
    for y in range(n):
        gp.line([(0, y), (n - 1, y)], fill=mix(MINT, TEAL, y / (n - 1)) + (255,))
    img.paste(grad, (0, 0), body.getchannel("A"))
    # Rim around the hub.
    for radius, colour in ((HUB_RIM, outline), (HUB_RING, TEAL_LIGHT + (255,)),
                           (HUB_EDGE, outline), (HUB_HOLE, (0, 0, 0, 0))):
        r = radius * u
        d.ellipse([c - r, c - r, c + r, c + r], fill=colour)
    return shrink(img, size)


def svg_colour(rgb):
    return "#%02x%02x%02x" % rgb


def svg_polygon(pts):
    corners = [f"{x:.3f},{y:.3f}" for x, y in pts]
    # Where a tooth's flank meets the rim the outline repeats a point; once is enough in a path.
    corners = [p for i, p in enumerate(corners) if i == 0 or p != corners[i - 1]]
    return "M " + " L ".join(corners) + " Z"


def svg_circle(c, r):
    """A circle as a path, so that it can cut a hole with the even-odd rule."""
    return (f"M {c + r:.3f},{c:.3f} A {r:.3f},{r:.3f} 0 1,0 {c - r:.3f},{c:.3f} "
            f"A {r:.3f},{r:.3f} 0 1,0 {c + r:.3f},{c:.3f} Z")


def gear_svg():
    """The gear as draw_gear() paints it, as vectors on a 32-unit square; every layer leaves the
    hub's hole open."""
    c, u = 16.0, 1.0
    pts = gear_outline(c, u)
    hole = svg_circle(c, HUB_HOLE)
    edge = svg_colour(GEAR_EDGE)
    layers = [
        (svg_polygon(pts) + " " + hole, edge),
        (svg_polygon(gear_body(pts, c, u)) + " " + hole, "url(#body)"),
        (svg_circle(c, HUB_RIM) + " " + hole, edge),
        (svg_circle(c, HUB_RING) + " " + svg_circle(c, HUB_EDGE), svg_colour(TEAL_LIGHT)),
    ]
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
        "  <title>Marbeto</title>",
        "  <defs>",
        '    <linearGradient id="body" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="32">',
        f'      <stop offset="0" stop-color="{svg_colour(MINT)}"/>',
        f'      <stop offset="1" stop-color="{svg_colour(TEAL)}"/>',
        "    </linearGradient>",
        "  </defs>",
    ]
    for path, fill in layers:
        lines.append(f'  <path fill="{fill}" fill-rule="evenodd" d="{path}"/>')
    lines += ["</svg>", ""]
    return "\n".join(lines)


def draw_page(d, s, x0, y0, x1, y1, fold):
    outline = (40, 58, 86, 255)
    page = [(x0 * s, y0 * s), ((x1 - fold) * s, y0 * s), (x1 * s, (y0 + fold) * s),
            (x1 * s, y1 * s), (x0 * s, y1 * s)]
    d.polygon(page, fill=outline)
    inset = 1.3
    inner = [((x0 + inset) * s, (y0 + inset) * s),
             ((x1 - fold - inset * 0.4) * s, (y0 + inset) * s),
             ((x1 - inset) * s, (y0 + fold + inset * 0.4) * s),
             ((x1 - inset) * s, (y1 - inset) * s), ((x0 + inset) * s, (y1 - inset) * s)]
    d.polygon(inner, fill=PAPER + (255,))
    d.polygon([((x1 - fold) * s, y0 * s), ((x1 - fold) * s, (y0 + fold) * s),
               (x1 * s, (y0 + fold) * s)], fill=outline)
    d.polygon([((x1 - fold + inset) * s, (y0 + 2 * inset) * s),
               ((x1 - fold + inset) * s, (y0 + fold - inset) * s),
               ((x1 - 2 * inset) * s, (y0 + fold - inset) * s)],
              fill=PAPER_SHADE + (255,))
    for i, ln in enumerate((11, 13, 9, 12)):
        y = (y0 + 9 + i * 3.6) * s
        d.rectangle([(x0 + 3.5) * s, y, (x0 + 3.5 + ln) * s, y + 1.4 * s],
                    fill=LINE_GREY + (255,))


def draw_icon_generar(scale=8):
    s = scale
    img = supersampled(ICON_SIZE, s)
    d = ImageDraw.Draw(img)
    draw_page(d, s, 3, 1, 24, 29, 7)
    # Tag hanging on the lower right corner, tilted.
    tag = supersampled(ICON_SIZE, s)
    td = ImageDraw.Draw(tag)
    cx, cy = 21.5, 22.5
    shape = [(-7.5, -5), (3.5, -5), (8.5, 0), (3.5, 5), (-7.5, 5)]
    ang = math.radians(-35)

    def rot(px_, py_):
        return ((cx + px_ * math.cos(ang) - py_ * math.sin(ang)) * s,
                (cy + px_ * math.sin(ang) + py_ * math.cos(ang)) * s)

    td.polygon([rot(*p) for p in shape], fill=ORANGE_DARK + (255,))
    inner = [(-6.2, -3.8), (3.0, -3.8), (6.9, 0), (3.0, 3.8), (-6.2, 3.8)]
    td.polygon([rot(*p) for p in inner], fill=ORANGE + (255,))
    hx, hy = rot(3.4, 0)
    r = 1.4 * s
    td.ellipse([hx - r, hy - r, hx + r, hy + r], fill=(0, 0, 0, 0))
    img.alpha_composite(tag)
    return shrink(img, ICON_SIZE)


def draw_icon_consultar(scale=8):
    s = scale
    img = supersampled(ICON_SIZE, s)
    d = ImageDraw.Draw(img)
    draw_page(d, s, 3, 1, 24, 29, 7)
    outline = (12, 40, 66, 255)
    cx, cy, r = 19.0, 19.0, 6.6
    # Handle first, so the lens rim covers its end.
    d.line([((cx + 4.2) * s, (cy + 4.2) * s), (29.0 * s, 29.0 * s)], fill=outline,
           width=int(4.8 * s))
    d.ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s], fill=outline)
    ri = r - 1.8
    lens = supersampled(ICON_SIZE, s)
    ld = ImageDraw.Draw(lens)
    for y in range(int((cy - ri) * s), int((cy + ri) * s) + 1):
        t = (y / s - (cy - ri)) / (2 * ri)
        ld.line([(0, y), (32 * s - 1, y)], fill=mix((214, 248, 246), TEAL_LIGHT, t) + (255,))
    lmask = supersampled(ICON_SIZE, s, "L", 0)
    ImageDraw.Draw(lmask).ellipse([(cx - ri) * s, (cy - ri) * s, (cx + ri) * s,
                                   (cy + ri) * s], fill=255)
    img.paste(lens, (0, 0), lmask)
    # Glint on the glass.
    d.arc([(cx - ri + 1.4) * s, (cy - ri + 1.4) * s, (cx + ri - 1.4) * s,
           (cy + ri - 1.4) * s], start=190, end=260, fill=(255, 255, 255, 255),
          width=int(1.2 * s))
    return shrink(img, ICON_SIZE)


# --------------------------------------------------------------------------

# The desktop's name for the program's icon, and the sizes drawn besides the vector one: the
# hicolor theme's usual sizes, which are also the window icon's.
APP_ID = "io.github.marbeto.Marbeto"
APP_ICON_SIDES = (16, 24, 32, 48, 64, 128, 256)


def app_icon_path(side):
    return f"icons/hicolor/{side}x{side}/apps/{APP_ID}.png"


QRC_FILES = (
    "banner.png",
    "face_generar.png",
    "face_corroborar.png",
    "face_consultar.png",
    "gear.png",
    "icon_generar.png",
    "icon_consultar.png",
)


def write_qrc(path):
    lines = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="/">']
    for name in QRC_FILES:
        lines.append(f'    <file alias="{name}">{name}</file>')
    # The window icon at every size, from the same files that the package installs.
    for side in APP_ICON_SIDES:
        lines.append(f'    <file alias="app_icon/{side}.png">{app_icon_path(side)}</file>')
    lines += ["</qresource>", "</RCC>", ""]
    with open(path, "w", encoding="utf-8", newline="\n") as fh:
        fh.write("\n".join(lines))


def save(img, name):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, optimize=True)
    print(f"wrote {name}")


def save_app_icons():
    for side in APP_ICON_SIDES:
        # Four times over is smooth enough at the big sizes and keeps their canvases small.
        scale = 8 if side < 128 else 4
        save(draw_gear(side, scale), app_icon_path(side))
    name = f"icons/hicolor/scalable/apps/{APP_ID}.svg"
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as fh:
        fh.write(gear_svg())
    print(f"wrote {name}")


def main():
    save(make_banner(), "banner.png")
    save(make_face("Generar Hash", glyph_plus_tag, TEAL), "face_generar.png")
    save(make_face("Corroborar Hash", glyph_check, GREEN), "face_corroborar.png")
    save(make_face("Consultar Hash", glyph_magnifier, DEEP_BLUE), "face_consultar.png")
    save(to_palette(draw_gear()), "gear.png")
    save(to_palette(draw_icon_generar()), "icon_generar.png")
    save(to_palette(draw_icon_consultar()), "icon_consultar.png")
    write_qrc(os.path.join(HERE, "marbeto.qrc"))
    print("wrote marbeto.qrc")
    save_app_icons()


if __name__ == "__main__":
    main()
