#!/usr/bin/python3
"""Draws every picture that Vantrel 2 ships or compiles in.

Run from anywhere:   /usr/bin/python3 tools/art/make_art.py [--sheet /tmp/art_sheet.png]
Needs Pillow only (Debian: apt-get install -y python3-pil). DejaVu Sans, when present,
is used for the few letters that appear in pictures; otherwise Pillow's own font.

Writes installation/Data/... (pictures loaded at run time from the installation folder),
installer/ (the setup's pictures) and src/app/res/ (frame pieces, message-box pictures, image-list strips and .ico files
that the .rc files compile in). The output is deterministic, so re-running it on an
unchanged script leaves git with nothing to commit.

Everything is drawn from simple shapes at 8x and box-filtered down, so edges land on
whole pixels where the geometry does and stay soft only where a curve needs it.
"""

import argparse
import io
import struct
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFont

ROOT = Path(__file__).resolve().parents[2]
DATA = ROOT / "installation" / "Data"
RES = ROOT / "src" / "app" / "res"

# ---------------------------------------------------------------- palette
# One calm palette for everything: deep blue for structure, teal for the action,
# three signal colours used sparingly and only where they mean something.
NAVY = (24, 66, 104)
BLUE = (38, 110, 170)
SKY = (112, 170, 220)
ICE = (214, 232, 246)
TEAL = (17, 150, 158)
TEAL_L = (110, 204, 206)
WHITE = (255, 255, 255)
PAPER = (250, 252, 254)
LINE = (168, 190, 210)
INK = (33, 47, 61)
GREY = (130, 144, 160)
GREY_L = (206, 214, 223)
AMBER = (238, 166, 46)
AMBER_D = (205, 128, 28)
AMBER_L = (250, 208, 120)
RED = (212, 72, 66)
RED_D = (170, 48, 44)
GREEN = (46, 160, 98)
GREEN_D = (30, 122, 72)
BROWN = (176, 118, 62)
BROWN_D = (128, 80, 38)

# Surfaces. The program windows should use these so that pictures whose background is
# baked in sit on them without a seam.
TITLE = (28, 84, 130)        # title bars and the main window's header
TITLE_HI = (58, 116, 162)    # one-pixel highlight under the top edge
BODY = (243, 246, 249)       # body of every skinned window
PAGE = (250, 251, 253)       # the main window's page area
SIDE = (232, 239, 246)       # the main window's side bar
FOOT = (238, 243, 248)       # the main window's button row at the bottom
FRAME_OUT = (22, 60, 96)     # outer line of the window frame
FRAME_IN = (180, 202, 220)   # frame body; equals the skinned windows' border colour
MAGENTA = (255, 0, 255)      # key colour of pictures drawn transparent

SS = 8  # supersampling factor


def font(size, bold=True):
    names = ["DejaVuSans-Bold.ttf", "DejaVuSans.ttf"] if bold else ["DejaVuSans.ttf"]
    for base in ("/usr/share/fonts/truetype/dejavu/", ""):
        for n in names:
            try:
                return ImageFont.truetype(base + n, max(1, int(round(size))))
            except OSError:
                pass
    return ImageFont.load_default()


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


# ---------------------------------------------------------------- canvas
class Art:
    """An RGBA canvas in design units. `design` units span the output width; all drawing
    happens SS times larger and is reduced once at the end."""

    def __init__(self, w, h, design=None, ss=SS):
        self.w, self.h = w, h
        self.ss = ss
        self.k = ss * (w / design if design else 1.0)
        self.size = (w * ss, h * ss)
        self.img = Image.new("RGBA", self.size, (0, 0, 0, 0))

    # -- coordinates
    def p(self, v):
        return v * self.k

    def pts(self, pts):
        return [(x * self.k, y * self.k) for x, y in pts]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.k, y0 * self.k, x1 * self.k - 1, y1 * self.k - 1]

    # -- masks
    def mask(self):
        return Image.new("L", self.size, 0)

    def m_rect(self, x0, y0, x1, y1):
        m = self.mask()
        ImageDraw.Draw(m).rectangle(self.box(x0, y0, x1, y1), fill=255)
        return m

    def m_rrect(self, x0, y0, x1, y1, r):
        m = self.mask()
        ImageDraw.Draw(m).rounded_rectangle(self.box(x0, y0, x1, y1), radius=r * self.k, fill=255)
        return m

    def m_ell(self, x0, y0, x1, y1):
        m = self.mask()
        ImageDraw.Draw(m).ellipse(self.box(x0, y0, x1, y1), fill=255)
        return m

    def m_poly(self, pts):
        m = self.mask()
        ImageDraw.Draw(m).polygon(self.pts(pts), fill=255)
        return m

    def m_line(self, pts, w, cap=True, closed=False):
        m = self.mask()
        d = ImageDraw.Draw(m)
        pp = self.pts(pts + ([pts[0]] if closed else []))
        d.line(pp, fill=255, width=max(1, int(round(w * self.k))), joint="curve")
        if cap or closed:
            r = w * self.k / 2
            for x, y in pp:
                d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        return m

    def m_arc(self, x0, y0, x1, y1, a0, a1, w):
        m = self.mask()
        ImageDraw.Draw(m).arc(self.box(x0, y0, x1, y1), a0, a1, fill=255,
                              width=max(1, int(round(w * self.k))))
        return m

    def m_text(self, x, y, text, size, bold=True, anchor="mm"):
        m = self.mask()
        ImageDraw.Draw(m).text((x * self.k, y * self.k), text, fill=255,
                               font=font(size * self.k, bold), anchor=anchor)
        return m

    @staticmethod
    def union(*ms):
        out = ms[0]
        for m in ms[1:]:
            out = ImageChops.lighter(out, m)
        return out

    @staticmethod
    def sub(a, b):
        return ImageChops.subtract(a, b)

    @staticmethod
    def inter(a, b):
        return ImageChops.darker(a, b)

    # -- paint
    def gradient(self, c1, c2, box, direction="v"):
        x0, y0, x1, y1 = [int(round(v * self.k)) for v in box]
        bw, bh = max(1, x1 - x0), max(1, y1 - y0)
        ramp = Image.linear_gradient("L")
        if direction == "v":
            ramp = ramp.resize((bw, bh), Image.BILINEAR)
        elif direction == "h":
            ramp = ramp.rotate(90).resize((bw, bh), Image.BILINEAR)
        else:
            v = ramp.resize((bw, bh), Image.BILINEAR)
            h = ramp.rotate(90).resize((bw, bh), Image.BILINEAR)
            ramp = Image.blend(v, h, 0.5)
        a = Image.new("RGBA", (bw, bh), c1 + (255,))
        b = Image.new("RGBA", (bw, bh), c2 + (255,))
        g = Image.composite(b, a, ramp)
        layer = Image.new("RGBA", self.size, c1 + (255,))
        # Beyond the box the end colours simply continue.
        if direction == "v":
            layer.paste(c2 + (255,), (0, y1, self.size[0], self.size[1]))
        elif direction == "h":
            layer.paste(c2 + (255,), (x1, 0, self.size[0], self.size[1]))
        layer.paste(g, (x0, y0))
        return layer

    def fill(self, mask, paint, alpha=255):
        if isinstance(paint, Image.Image):
            layer = paint.copy()
        else:
            c = tuple(paint)
            layer = Image.new("RGBA", self.size, c[:3] + ((c[3] if len(c) > 3 else 255),))
        a = ImageChops.multiply(layer.getchannel("A"), mask)
        if alpha != 255:
            a = a.point(lambda v: v * alpha // 255)
        layer.putalpha(a)
        self.img.alpha_composite(layer)

    # -- shapes with an optional outline (the outline is drawn inside the shape)
    @staticmethod
    def _clear(paint):
        return paint is None or (isinstance(paint, tuple) and len(paint) > 3 and paint[3] == 0)

    def rrect(self, x0, y0, x1, y1, r, fill, line=None, lw=1.0):
        outer = self.m_rrect(x0, y0, x1, y1, r)
        inner = self.m_rrect(x0 + lw, y0 + lw, x1 - lw, y1 - lw, max(0, r - lw))
        self._shape(outer, inner, fill, line)

    def _shape(self, outer, inner, fill, line):
        if line is None:
            if not self._clear(fill):
                self.fill(outer, fill)
            return
        if self._clear(fill):
            self.fill(self.sub(outer, inner), line)
        else:
            self.fill(outer, line)
            self.fill(inner, fill)

    def rect(self, x0, y0, x1, y1, fill, line=None, lw=1.0):
        self.rrect(x0, y0, x1, y1, 0, fill, line, lw)

    def ell(self, x0, y0, x1, y1, fill, line=None, lw=1.0):
        self._shape(self.m_ell(x0, y0, x1, y1), self.m_ell(x0 + lw, y0 + lw, x1 - lw, y1 - lw), fill, line)

    def poly(self, pts, fill, line=None, lw=1.0):
        if not self._clear(fill):
            self.fill(self.m_poly(pts), fill)
        if line is not None:
            self.fill(self.m_line(pts, lw, closed=True), line)

    def line(self, pts, w, color, cap=True):
        self.fill(self.m_line(pts, w, cap), color)

    def arc(self, x0, y0, x1, y1, a0, a1, w, color):
        self.fill(self.m_arc(x0, y0, x1, y1, a0, a1, w), color)

    def text(self, x, y, s, size, color, bold=True, anchor="mm"):
        self.fill(self.m_text(x, y, s, size, bold, anchor), color)

    # -- output
    def rgba(self):
        """The picture at its real size, straight (not premultiplied) alpha."""
        return self.img.convert("RGBa").resize((self.w, self.h), Image.BOX).convert("RGBA")

    def on(self, bg):
        base = Image.new("RGBA", (self.w, self.h), tuple(bg) + (255,))
        base.alpha_composite(self.rgba())
        return base.convert("RGB")

    def keyed(self, matte, key=MAGENTA, cut=110):
        """Opaque enough pixels are blended onto `matte` (the colour they will be seen
        on); the rest become the key colour, which the loader draws transparent."""
        im = self.rgba()
        blended = Image.new("RGBA", im.size, tuple(matte) + (255,))
        blended.alpha_composite(im)
        out = Image.new("RGB", im.size, key)
        out.paste(blended.convert("RGB"), (0, 0), im.getchannel("A").point(lambda v: 255 if v >= cut else 0))
        return out


# ---------------------------------------------------------------- writing
WRITTEN = []  # (relative path, PIL image for the sheet, note)


def save_bmp(img, path, note=""):
    path.parent.mkdir(parents=True, exist_ok=True)
    img = img.convert("RGB")
    img.save(path, "BMP")
    WRITTEN.append((path.relative_to(ROOT).as_posix(), img, note))


def save_jpg(img, path, note=""):
    path.parent.mkdir(parents=True, exist_ok=True)
    img = img.convert("RGB")
    img.save(path, "JPEG", quality=92, optimize=True, subsampling=0)
    WRITTEN.append((path.relative_to(ROOT).as_posix(), img, note))


def ico_entry_bmp(im):
    """One icon image as a 32-bit DIB with its AND mask; the oldest readers of .ico
    files understand this form, PNG only from 256 pixels up."""
    w, h = im.size
    px = im.load()
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = px[x, y]
            xor += bytes((b, g, r, a))
    stride = ((w + 31) // 32) * 4
    andm = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            if px[x, y][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        andm += row
    hdr = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
    return bytes(hdr + xor + andm)


def save_ico(images, path, note=""):
    path.parent.mkdir(parents=True, exist_ok=True)
    blobs = []
    for im in images:
        if im.size[0] >= 256:
            b = io.BytesIO()
            im.save(b, "PNG", optimize=True)
            blobs.append(b.getvalue())
        else:
            blobs.append(ico_entry_bmp(im))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for im, blob in zip(images, blobs):
        w, h = im.size
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    path.write_bytes(bytes(out))
    sheet = Image.new("RGBA", (sum(i.size[0] for i in images) + 6 * len(images), max(i.size[1] for i in images)), (0, 0, 0, 0))
    x = 0
    for im in images:
        sheet.alpha_composite(im, (x, 0))
        x += im.size[0] + 6
    WRITTEN.append((path.relative_to(ROOT).as_posix(), sheet, note))


# ---------------------------------------------------------------- shared motifs
# Feature pictures are drawn in a 64-unit square whatever their output size, so the
# big page pictures, the side bar and the scheduler buttons are one family.

def stroke_w(a, base=2.5):
    """Outline width in design units: never thinner than about 1.4 output pixels."""
    return max(base, 1.4 * 64 / a.w)


def tile(a):
    a.rrect(3, 3, 61, 61, 13, a.gradient((238, 245, 251), (218, 232, 245), (3, 3, 61, 61)),
            line=(192, 212, 231), lw=max(1.0, 64 / a.w))


def star4(a, cx, cy, r, color):
    q = r * 0.26
    a.poly([(cx, cy - r), (cx + q, cy - q), (cx + r, cy), (cx + q, cy + q),
            (cx, cy + r), (cx - q, cy + q), (cx - r, cy), (cx - q, cy - q)], color)


def doc(a, x, y, w, h, fill=PAPER, line=NAVY, lines=True, fold=None):
    lw = stroke_w(a)
    f = fold if fold is not None else min(w, h) * 0.3
    body = [(x, y), (x + w - f, y), (x + w, y + f), (x + w, y + h), (x, y + h)]
    a.poly(body, fill, line, lw)
    a.poly([(x + w - f, y), (x + w - f, y + f), (x + w, y + f)], ICE, line, lw * 0.8)
    if lines:
        lx0, lx1 = x + w * 0.22, x + w * 0.78
        yy = y + f + h * 0.12
        n = 0
        while yy < y + h - h * 0.14 and n < 5:
            a.line([(lx0, yy), (lx1 if n % 2 == 0 else lx1 - w * 0.18, yy)], max(1.6, lw * 0.8), SKY)
            yy += max(5.0, h * 0.17)
            n += 1


def folder(a, x, y, w, h, body=AMBER, back=AMBER_D, line=AMBER_D):
    lw = stroke_w(a) * 0.8
    t = h * 0.22
    a.poly([(x, y + t), (x, y + 2), (x + 2, y), (x + w * 0.36, y), (x + w * 0.44, y + t * 0.6),
            (x + w, y + t * 0.6), (x + w, y + h), (x, y + h)], back, line, lw)
    a.poly([(x, y + t + 2), (x + w, y + t + 2), (x + w, y + h), (x, y + h)],
           a.gradient(mix(body, WHITE, 0.25), body, (x, y + t, x + w, y + h)), line, lw)


def clock(a, cx, cy, r, face=PAPER, rim=NAVY, hand=NAVY, h1=(0, -0.55), h2=(0.45, 0.18)):
    lw = stroke_w(a)
    a.ell(cx - r, cy - r, cx + r, cy + r, face, rim, lw)
    for i in range(4):
        dx, dy = [(0, -1), (1, 0), (0, 1), (-1, 0)][i]
        a.line([(cx + dx * r * 0.68, cy + dy * r * 0.68), (cx + dx * r * 0.8, cy + dy * r * 0.8)], lw * 0.7, GREY)
    a.line([(cx, cy), (cx + h1[0] * r, cy + h1[1] * r)], lw * 1.0, hand)
    a.line([(cx, cy), (cx + h2[0] * r, cy + h2[1] * r)], lw * 1.0, TEAL)
    a.ell(cx - lw * 0.8, cy - lw * 0.8, cx + lw * 0.8, cy + lw * 0.8, hand)


def badge(a, cx, cy, r, color, kind):
    lw = stroke_w(a)
    a.ell(cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2, WHITE)
    a.ell(cx - r, cy - r, cx + r, cy + r, a.gradient(mix(color, WHITE, 0.18), color, (cx - r, cy - r, cx + r, cy + r)))
    s = r * 0.5
    w = max(lw * 1.15, 3.0)
    if kind == "check":
        a.line([(cx - s, cy + 0.1 * s), (cx - 0.25 * s, cy + 0.8 * s), (cx + s, cy - 0.6 * s)], w, WHITE)
    elif kind == "minus":
        a.line([(cx - s, cy), (cx + s, cy)], w, WHITE)
    elif kind == "plus":
        a.line([(cx - s, cy), (cx + s, cy)], w, WHITE)
        a.line([(cx, cy - s), (cx, cy + s)], w, WHITE)
    elif kind == "x":
        a.line([(cx - s * 0.8, cy - s * 0.8), (cx + s * 0.8, cy + s * 0.8)], w, WHITE)
        a.line([(cx - s * 0.8, cy + s * 0.8), (cx + s * 0.8, cy - s * 0.8)], w, WHITE)
    elif kind in ("up", "down"):
        d = -1 if kind == "up" else 1
        a.line([(cx, cy - d * s), (cx, cy + d * s)], w, WHITE)
        a.line([(cx - s * 0.75, cy + d * s * 0.15), (cx, cy + d * s), (cx + s * 0.75, cy + d * s * 0.15)], w, WHITE)
    elif kind == "play":
        a.poly([(cx - s * 0.6, cy - s * 0.9), (cx + s * 0.95, cy), (cx - s * 0.6, cy + s * 0.9)], WHITE)
    elif kind == "eq":
        a.line([(cx - s * 0.8, cy - s * 0.4), (cx + s * 0.8, cy - s * 0.4)], w * 0.9, WHITE)
        a.line([(cx - s * 0.8, cy + s * 0.4), (cx + s * 0.8, cy + s * 0.4)], w * 0.9, WHITE)
    elif kind == "undo":
        a.arc(cx - s, cy - s, cx + s, cy + s, 200, 470, w * 0.85, WHITE)
        a.poly([(cx - s * 1.45, cy - s * 0.55), (cx - s * 0.15, cy - s * 0.35), (cx - s * 1.05, cy + s * 0.65)], WHITE)
    elif kind == "sync":
        a.arc(cx - s, cy - s, cx + s, cy + s, 200, 340, w * 0.8, WHITE)
        a.arc(cx - s, cy - s, cx + s, cy + s, 20, 160, w * 0.8, WHITE)
        a.poly([(cx + s * 0.55, cy - s * 0.95), (cx + s * 1.35, cy - s * 0.55), (cx + s * 0.6, cy - s * 0.05)], WHITE)
        a.poly([(cx - s * 0.55, cy + s * 0.95), (cx - s * 1.35, cy + s * 0.55), (cx - s * 0.6, cy + s * 0.05)], WHITE)
    elif kind == "clock":
        a.ell(cx - s * 1.15, cy - s * 1.15, cx + s * 1.15, cy + s * 1.15, WHITE)
        a.line([(cx, cy), (cx, cy - s * 0.8)], w * 0.7, color)
        a.line([(cx, cy), (cx + s * 0.6, cy + s * 0.2)], w * 0.7, color)
    elif kind == "globe":
        a.ell(cx - s * 1.1, cy - s * 1.1, cx + s * 1.1, cy + s * 1.1, color, WHITE, w * 0.5)
        a.ell(cx - s * 0.45, cy - s * 1.1, cx + s * 0.45, cy + s * 1.1, color, WHITE, w * 0.5)
        a.line([(cx - s * 1.05, cy), (cx + s * 1.05, cy)], w * 0.5, WHITE)


def archive_box(a, x0, y0, x1, y1, body=(96, 178, 196), lid=TEAL):
    lw = stroke_w(a)
    lh = (y1 - y0) * 0.28
    a.rect(x0 + 3, y0 + lh - 1, x1 - 3, y1, a.gradient(mix(body, WHITE, 0.2), body, (x0, y0, x1, y1)), NAVY, lw)
    a.rrect(x0, y0, x1, y0 + lh, 2, a.gradient(mix(lid, WHITE, 0.15), lid, (x0, y0, x1, y0 + lh)), NAVY, lw)
    cx = (x0 + x1) / 2
    a.rrect(cx - 6, y0 + lh + 5, cx + 6, y0 + lh + 10, 2.5, PAPER, NAVY, lw * 0.8)


def window_frame(a, x0, y0, x1, y1):
    lw = stroke_w(a)
    a.rrect(x0, y0, x1, y1, 4, PAPER, NAVY, lw)
    a.fill(a.inter(a.m_rrect(x0, y0, x1, y1, 4), a.m_rect(x0, y0, x1, y0 + 8)), a.gradient(BLUE, NAVY, (x0, y0, x1, y0 + 8)))
    for i in range(3):
        cx = x0 + 5 + i * 4.5
        a.ell(cx - 1.3, y0 + 2.7, cx + 1.3, y0 + 5.3, (200, 222, 240))


def cube(a, cx, cy, s, top, left, right):
    lw = stroke_w(a) * 0.8
    h = s * 0.58
    a.poly([(cx, cy - h), (cx + s, cy - h / 2), (cx, cy), (cx - s, cy - h / 2)], top)
    a.poly([(cx - s, cy - h / 2), (cx, cy), (cx, cy + s), (cx - s, cy + s - h / 2)], left)
    a.poly([(cx + s, cy - h / 2), (cx, cy), (cx, cy + s), (cx + s, cy + s - h / 2)], right)
    a.poly([(cx, cy - h), (cx + s, cy - h / 2), (cx + s, cy + s - h / 2), (cx, cy + s),
            (cx - s, cy + s - h / 2), (cx - s, cy - h / 2)], None, NAVY, lw)
    a.line([(cx - s, cy - h / 2), (cx, cy), (cx + s, cy - h / 2)], lw * 0.7, NAVY)
    a.line([(cx, cy), (cx, cy + s)], lw * 0.7, NAVY)


def broom(a):
    lw = stroke_w(a)
    a.line([(47, 8), (31, 35)], 4.2, BROWN_D)
    a.line([(47, 8), (31, 35)], 1.6, BROWN)
    head = [(23, 31), (39, 39), (33, 55), (10, 47)]
    a.poly(head, a.gradient(AMBER_L, AMBER, (10, 31, 39, 55), "d"), AMBER_D, lw * 0.9)
    a.poly([(22.5, 31.5), (39.5, 39.5), (37.5, 44), (20.5, 36)], RED, RED_D, lw * 0.7)
    for t in (0.3, 0.5, 0.7):
        x0 = 20 + (39 - 20) * t * 0.9
        a.line([(x0 - 1, 41 + t * 2), (x0 - 7, 51)], lw * 0.55, AMBER_D)
    for (x, y, r, c) in ((46, 50, 2.2, GREY), (51, 45, 1.6, GREY), (52, 53, 2.6, GREY_L), (44, 56, 1.5, GREY)):
        a.ell(x - r, y - r, x + r, y + r, c)
    star4(a, 52, 24, 5, TEAL)


def shield_eye(a):
    lw = stroke_w(a)
    sh = [(32, 8), (50, 14), (50, 30), (47, 40), (40, 48), (32, 55), (24, 48), (17, 40), (14, 30), (14, 14)]
    a.poly(sh, a.gradient(BLUE, NAVY, (14, 8, 50, 55), "d"), NAVY, lw)
    a.fill(a.m_poly([(32, 11), (47, 16), (47, 30), (44, 39), (38, 46), (32, 51)]), (255, 255, 255, 28))
    # almond eye: the overlap of two circles, 34 wide and 20 high
    R = 19.45
    eye = a.inter(a.m_ell(32 - R, 20, 32 + R, 20 + 2 * R), a.m_ell(32 - R, 40 - 2 * R, 32 + R, 40))
    a.fill(eye, WHITE)
    a.ell(25.5, 23.5, 38.5, 36.5, TEAL)
    a.ell(29, 27, 35, 33, NAVY)
    a.ell(30, 27.5, 32.5, 30, (255, 255, 255, 200))
    a.line([(18, 44), (46, 16)], lw * 2.2, NAVY)
    a.line([(18, 44), (46, 16)], lw * 0.9, WHITE)


def folder_quick(a):
    folder(a, 9, 14, 46, 38)
    a.poly([(35, 24), (25, 39), (31.5, 39), (27.5, 50), (40, 33), (33.5, 33), (38, 24)], WHITE, AMBER_D, stroke_w(a) * 0.6)
    star4(a, 53, 11, 6, TEAL)
    star4(a, 45, 8, 3, TEAL_L)


def cubes(a):
    cube(a, 22, 38, 10, ICE, BLUE, NAVY)
    cube(a, 42, 38, 10, ICE, BLUE, NAVY)
    cube(a, 32, 22, 10, (200, 238, 238), TEAL, (10, 118, 126))
    star4(a, 52, 12, 6, AMBER)


def app_window(a, x0=9, y0=11, x1=51, y1=47):
    window_frame(a, x0, y0, x1, y1)
    cw = (x1 - x0 - 14) / 2
    for i in range(2):
        for j in range(2):
            xx = x0 + 5 + i * (cw + 4)
            yy = y0 + 12 + j * ((y1 - y0 - 16) / 2)
            c = [SKY, TEAL_L, TEAL_L, SKY][i * 2 + j]
            a.rrect(xx, yy, xx + cw, yy + (y1 - y0 - 22) / 2, 2, c)


# ---------------------------------------------------------------- feature pictures
def f_clean_my_computer(a):
    lw = stroke_w(a)
    a.rrect(10, 12, 54, 43, 4, a.gradient(BLUE, TEAL, (10, 12, 54, 43), "d"), NAVY, lw)
    a.fill(a.m_poly([(13, 15), (34, 15), (20, 40), (13, 40)]), (255, 255, 255, 34))
    a.poly([(28, 43), (36, 43), (38, 50), (26, 50)], NAVY)
    a.rrect(19, 49, 45, 54, 2.5, NAVY)
    star4(a, 39, 25, 8, WHITE)
    star4(a, 27, 33, 4.5, WHITE)
    star4(a, 47, 36, 3, (220, 245, 245))


def f_system_configuration(a):
    import math
    lw = stroke_w(a)
    cx, cy = 30, 33
    pts = []
    n = 8
    for i in range(n):
        base = i * 2 * math.pi / n
        for ang, r in ((-0.21, 15.5), (-0.13, 20.5), (0.13, 20.5), (0.21, 15.5)):
            pts.append((cx + r * math.cos(base + ang), cy + r * math.sin(base + ang)))
    a.poly(pts, a.gradient(SKY, BLUE, (10, 12, 50, 54), "d"), NAVY, lw)
    a.ell(cx - 7.5, cy - 7.5, cx + 7.5, cy + 7.5, (236, 245, 251), NAVY, lw)
    a.ell(cx - 3, cy - 3, cx + 3, cy + 3, TEAL)
    # a second, small gear says "settings" rather than "machinery"
    cx2, cy2 = 49, 16
    pts = []
    for i in range(6):
        base = i * 2 * math.pi / 6 + 0.3
        for ang, r in ((-0.3, 6.5), (-0.18, 9.5), (0.18, 9.5), (0.3, 6.5)):
            pts.append((cx2 + r * math.cos(base + ang), cy2 + r * math.sin(base + ang)))
    a.poly(pts, a.gradient(TEAL_L, TEAL, (40, 7, 59, 26), "d"), NAVY, lw * 0.8)
    a.ell(cx2 - 3, cy2 - 3, cx2 + 3, cy2 + 3, (236, 245, 251), NAVY, lw * 0.7)


def f_backup_your_data(a):
    archive_box(a, 10, 20, 48, 53)
    a.line([(29, 6), (29, 18)], 4.5, BLUE)
    a.poly([(22, 14), (36, 14), (29, 22)], BLUE)
    badge(a, 47, 46, 9, GREEN, "check")


def f_advanced_features(a):
    a.line([(13, 52), (38, 27)], 7.5, NAVY)
    a.line([(14, 51), (37, 28)], 3.2, BLUE)
    a.line([(32.5, 32.5), (37.5, 27.5)], 3.6, WHITE, cap=False)
    star4(a, 45, 18, 10, AMBER)
    star4(a, 53, 35, 5, TEAL)
    star4(a, 27, 14, 4.5, TEAL)
    star4(a, 50, 49, 3, SKY)


def trash(a, x0=14, y0=11, x1=46, y1=54, body=GREY_L):
    lw = stroke_w(a)
    cx = (x0 + x1) / 2
    a.rrect(cx - 6, y0, cx + 6, y0 + 6, 2, (236, 242, 248), NAVY, lw * 0.9)
    a.rrect(x0, y0 + 4, x1, y0 + 10, 2, a.gradient(SKY, BLUE, (x0, y0 + 4, x1, y0 + 10)), NAVY, lw)
    a.poly([(x0 + 3, y0 + 10), (x1 - 3, y0 + 10), (x1 - 5.5, y1), (x0 + 5.5, y1)],
           a.gradient((236, 242, 248), body, (x0, y0 + 10, x1, y1), "h"), NAVY, lw)
    for t in (0.3, 0.5, 0.7):
        x = x0 + (x1 - x0) * t
        a.line([(x, y0 + 16), (x + (t - 0.5) * 2, y1 - 6)], lw * 0.8, LINE)


def f_restore_deleted(a):
    trash(a, 11, 9, 41, 53)
    badge(a, 46, 44, 11, GREEN, "undo")


def f_junk_files(a):
    broom(a)


def f_large_files(a):
    lw = stroke_w(a)
    a.fill(a.sub(a.m_ell(21, 7, 43, 29), a.m_ell(26.5, 12.5, 37.5, 23.5)), NAVY)
    a.fill(a.sub(a.m_ell(23, 9, 41, 27), a.m_ell(25, 11, 39, 25)), BLUE)
    a.poly([(17, 22), (47, 22), (55, 53), (9, 53)], a.gradient(BLUE, NAVY, (9, 22, 55, 53)), NAVY, lw)
    a.fill(a.m_poly([(18.5, 24), (30, 24), (25, 51), (11.5, 51)]), (255, 255, 255, 30))
    a.text(32, 39, "XL", 15, WHITE)


def f_old_files(a):
    doc(a, 11, 8, 30, 40)
    clock(a, 43, 42, 13)


def f_empty_folders(a):
    lw = stroke_w(a)
    x, y, w, h = 8, 12, 44, 38
    t = h * 0.22
    a.poly([(x, y + t), (x, y + 2), (x + 2, y), (x + w * 0.36, y), (x + w * 0.44, y + t * 0.6),
            (x + w, y + t * 0.6), (x + w, y + h), (x, y + h)], AMBER_D, AMBER_D, lw * 0.8)
    a.poly([(x + 3, y + t + 1), (x + w - 3, y + t + 1), (x + w - 3, y + h - 3), (x + 3, y + h - 3)], (255, 246, 226))
    a.poly([(x - 2, y + h * 0.46), (x + w + 2, y + h * 0.46), (x + w - 1, y + h), (x + 1, y + h)],
           a.gradient(AMBER_L, AMBER, (x, y + h * 0.46, x + w, y + h)), AMBER_D, lw * 0.8)
    # the sign for "nothing": a ring with a bar across it
    cx, cy, r = 46, 46, 10
    a.ell(cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2, WHITE)
    a.ell(cx - r, cy - r, cx + r, cy + r, a.gradient(SKY, BLUE, (cx - r, cy - r, cx + r, cy + r)))
    a.ell(cx - 5.5, cy - 5.5, cx + 5.5, cy + 5.5, None, WHITE, 2.2)
    a.line([(cx - 5, cy + 5), (cx + 5, cy - 5)], 2.2, WHITE)


def f_broken_links(a):
    lw = stroke_w(a)
    a.fill(a.sub(a.m_line([(14, 48), (25, 37)], 15), a.m_line([(14, 48), (25, 37)], 6.5)), NAVY)
    a.fill(a.sub(a.m_line([(39, 27), (50, 16)], 15), a.m_line([(39, 27), (50, 16)], 6.5)), a.gradient(TEAL, (12, 120, 128), (32, 9, 57, 34)))
    for p, q in (((30, 24), (27, 15)), ((36, 21), (38, 13)), ((34, 42), (37, 51)), ((28, 44), (26, 52)), ((41, 36), (49, 39))):
        a.line([p, q], lw, RED)


def f_folder_cleaner(a):
    folder_quick(a)


def f_internet_privacy(a):
    shield_eye(a)


def f_duplicate_files(a):
    doc(a, 9, 7, 27, 35, fill=(232, 241, 249))
    doc(a, 21, 17, 27, 35)
    badge(a, 47, 47, 9.5, TEAL, "eq")


def f_registry_cleaner(a):
    cubes(a)


def f_defragment(a):
    lw = stroke_w(a)
    a.rrect(9, 9, 55, 55, 5, PAPER, NAVY, lw)
    cells = ["B", "B", "T", "B", "T", "B", "B", "T", "B", "T", "T", "B", ".", ".", ".", "."]
    for i, c in enumerate(cells):
        r, col = divmod(i, 4)
        x = 13 + col * 10
        y = 13 + r * 10
        fill = {"B": BLUE, "T": TEAL, ".": (226, 234, 242)}[c]
        a.rrect(x, y, x + 8, y + 8, 1.5, fill)
    a.line([(25, 47), (18, 47)], lw, GREEN)
    a.poly([(20, 43.5), (15, 47), (20, 50.5)], GREEN)


def f_split_and_combine(a):
    lw = stroke_w(a)
    doc(a, 8, 14, 20, 28, fold=6, lines=False)
    doc(a, 36, 14, 20, 28, fold=6, lines=False)
    for y in (24, 29, 34):
        a.line([(12, y), (23, y)], 1.8, SKY)
        a.line([(40, y), (51, y)], 1.8, SKY)
    a.line([(20, 50), (44, 50)], lw * 1.2, TEAL)
    a.poly([(22, 45.5), (15, 50), (22, 54.5)], TEAL)
    a.poly([(42, 45.5), (49, 50), (42, 54.5)], TEAL)
    for y in (9, 15, 21, 27, 33, 39):
        a.line([(32, y), (32, y + 3)], lw * 0.8, GREY)


def f_cache(a):
    lw = stroke_w(a)
    x0, x1 = 11, 41
    g = a.gradient(SKY, BLUE, (x0, 10, x1, 54), "h")
    for y in (38, 26, 14):
        a.fill(a.union(a.m_rect(x0, y + 4, x1, y + 12), a.m_ell(x0, y + 7, x1, y + 17)), NAVY)
        a.fill(a.union(a.m_rect(x0 + lw, y + 4, x1 - lw, y + 12), a.m_ell(x0 + lw, y + 7 + 0, x1 - lw, y + 17 - lw)), g)
        a.ell(x0, y, x1, y + 9, (226, 238, 248), NAVY, lw)
    badge(a, 46, 44, 11, TEAL, "globe")


def f_cookies(a):
    m = a.sub(a.m_ell(9, 11, 53, 55), a.union(a.m_ell(40, 4, 58, 22), a.m_ell(47, 18, 60, 31)))
    a.fill(m, BROWN_D)
    inner = a.sub(a.m_ell(11, 13, 51, 53), a.union(a.m_ell(38, 2, 60, 24), a.m_ell(45, 16, 62, 33)))
    a.fill(inner, a.gradient((232, 184, 120), (204, 146, 82), (11, 13, 51, 53), "d"))
    for (x, y, r) in ((22, 24, 3.2), (31, 35, 3.0), (20, 40, 2.6), (36, 46, 2.6), (42, 33, 2.2), (28, 22, 1.8), (26, 47, 2.0)):
        a.ell(x - r, y - r, x + r, y + r, (96, 58, 28))


def f_url(a):
    lw = stroke_w(a)
    window_frame(a, 7, 12, 57, 50)
    a.rrect(11, 24, 53, 34, 3, WHITE, BLUE, lw * 0.8)
    a.text(14.5, 29.2, "www", 7.5, BLUE, anchor="lm")
    a.line([(40, 26.5), (40, 31.5)], lw * 0.8, TEAL)
    for y, w in ((40, 34), (45, 24)):
        a.line([(12, y), (12 + w, y)], 2.0, SKY)


def f_history(a):
    lw = stroke_w(a)
    a.ell(14, 14, 50, 50, PAPER)
    a.arc(10, 10, 54, 54, 215, 495, lw * 1.7, NAVY)
    a.poly([(5, 24), (17, 23), (12, 34)], NAVY)
    a.line([(32, 32), (32, 20)], lw * 1.1, NAVY)
    a.line([(32, 32), (41, 37)], lw * 1.1, TEAL)
    a.ell(29.5, 29.5, 34.5, 34.5, NAVY)


def f_document(a):
    doc(a, 7, 13, 24, 31, fill=(226, 237, 247), lines=False)
    doc(a, 15, 9, 24, 31, fill=(238, 245, 251), lines=False)
    doc(a, 23, 5, 25, 33)
    badge(a, 46, 46, 10, TEAL, "clock")


def f_split(a):
    lw = stroke_w(a)
    doc(a, 22, 5, 20, 24, fold=6, lines=True)
    a.line([(29, 33), (19, 40)], lw * 1.1, TEAL)
    a.line([(35, 33), (45, 40)], lw * 1.1, TEAL)
    a.poly([(15.5, 36.5), (16, 43), (22.5, 42)], TEAL)
    a.poly([(48.5, 36.5), (48, 43), (41.5, 42)], TEAL)
    doc(a, 7, 42, 16, 15, fold=4.5, lines=False)
    doc(a, 41, 42, 16, 15, fold=4.5, lines=False)


def f_combine(a):
    lw = stroke_w(a)
    doc(a, 7, 6, 16, 15, fold=4.5, lines=False)
    doc(a, 41, 6, 16, 15, fold=4.5, lines=False)
    a.line([(17, 25), (27, 32)], lw * 1.1, TEAL)
    a.line([(47, 25), (37, 32)], lw * 1.1, TEAL)
    a.poly([(23.5, 34.5), (30, 35), (28.5, 28.5)], TEAL)
    a.poly([(40.5, 34.5), (34, 35), (35.5, 28.5)], TEAL)
    doc(a, 22, 35, 20, 24, fold=6, lines=True)


def f_backup_files(a):
    archive_box(a, 12, 24, 52, 55)
    doc(a, 11, 4, 17, 21, fold=5, lines=False)
    a.line([(38, 6), (38, 17)], 4.5, BLUE)
    a.poly([(31.5, 14), (44.5, 14), (38, 21.5)], BLUE)


def f_restore_backuped(a):
    archive_box(a, 8, 24, 46, 55)
    doc(a, 36, 5, 17, 21, fold=5, lines=False)
    a.line([(27, 21), (27, 9)], 4.5, GREEN)
    a.poly([(20.5, 12), (33.5, 12), (27, 4.5)], GREEN)
    badge(a, 47, 46, 9, GREEN, "undo")


def drive(a, x0, y0, x1, y1):
    lw = stroke_w(a)
    a.rrect(x0, y0, x1, y1, 4, a.gradient((92, 140, 186), NAVY, (x0, y0, x1, y1)), NAVY, lw)
    a.fill(a.m_rect(x0 + 3, y0 + 2, x1 - 3, y0 + 3.5), (255, 255, 255, 50))
    a.ell(x1 - 10, (y0 + y1) / 2 - 2.5, x1 - 5, (y0 + y1) / 2 + 2.5, (120, 230, 170))
    for i in range(4):
        x = x0 + 6 + i * 4
        a.line([(x, y0 + 5), (x, y1 - 5)], 1.8, (70, 112, 152))


def f_backup_local(a):
    drive(a, 8, 36, 56, 54)
    archive_box(a, 17, 7, 47, 31)
    a.line([(32, 27), (32, 34)], 4, BLUE)


def f_backup_remote(a):
    lw = stroke_w(a)
    m = a.union(a.m_ell(8, 25, 30, 47), a.m_ell(18, 12, 44, 38), a.m_ell(34, 22, 56, 44), a.m_rrect(15, 30, 50, 47, 8))
    a.fill(m, BLUE)
    inner = a.union(a.m_ell(10.5, 27.5, 27.5, 44.5), a.m_ell(20.5, 14.5, 41.5, 35.5), a.m_ell(36.5, 24.5, 53.5, 41.5), a.m_rrect(17.5, 32.5, 47.5, 44.5, 6))
    a.fill(inner, a.gradient(WHITE, (222, 236, 248), (8, 12, 56, 47)))
    a.line([(32, 42), (32, 27)], 4.5, TEAL)
    a.poly([(24.5, 30), (39.5, 30), (32, 22)], TEAL)
    for x in (18, 32, 46):
        a.line([(x, 49), (x, 55)], lw * 0.8, GREY)
    a.line([(14, 55), (50, 55)], lw * 0.8, GREY)


def f_startup_manager(a):
    lw = stroke_w(a)
    # rocket, leaning as it takes off
    import math
    ang = math.radians(45)
    c, s = math.cos(ang), math.sin(ang)
    ox, oy = 33, 31

    def R(pts):
        return [(ox + x * c - y * s, oy + x * s + y * c) for x, y in pts]
    a.poly(R([(-6, -8), (-13, 3), (-6, 3)]), RED, RED_D, lw * 0.8)
    a.poly(R([(6, -8), (13, 3), (6, 3)]), RED, RED_D, lw * 0.8)
    a.poly(R([(-4, 5), (0, 18), (4, 5)]), AMBER, AMBER_D, lw * 0.6)
    body = R([(0, -24), (4.5, -18), (6.5, -10), (6.5, 5), (-6.5, 5), (-6.5, -10), (-4.5, -18)])
    a.poly(body, a.gradient(WHITE, (206, 220, 234), (20, 8, 50, 44), "d"), NAVY, lw)
    wx, wy = R([(0, -9)])[0]
    a.ell(wx - 4, wy - 4, wx + 4, wy + 4, TEAL, NAVY, lw * 0.8)
    # speed lines
    a.line([(10, 52), (18, 44)], lw * 0.8, SKY)
    a.line([(16, 56), (22, 50)], lw * 0.8, SKY)
    a.line([(7, 45), (12, 40)], lw * 0.8, SKY)


def power(a, cx, cy, r, color, w):
    a.arc(cx - r, cy - r, cx + r, cy + r, -60, 240, w, color)
    a.line([(cx, cy - r - w * 0.2), (cx, cy - r * 0.15)], w, color)


def f_shutdown_manager(a):
    lw = stroke_w(a)
    a.ell(9, 9, 51, 51, a.gradient(BLUE, NAVY, (9, 9, 51, 51), "d"), NAVY, lw)
    power(a, 30, 31, 11, WHITE, 4.2)
    badge(a, 47, 47, 9.5, TEAL, "clock")


def f_system_tweak(a):
    lw = stroke_w(a)
    for y, k, col in ((17, 40, TEAL), (32, 22, BLUE), (47, 33, TEAL)):
        a.line([(11, y), (53, y)], 3.2, (190, 208, 226))
        a.line([(11, y), (k, y)], 3.2, col)
        a.rrect(k - 4.5, y - 6, k + 4.5, y + 6, 2.5, WHITE, NAVY, lw)
        a.line([(k, y - 2.5), (k, y + 2.5)], 1.4, LINE)


def f_uninstall(a):
    app_window(a, 8, 9, 50, 47)
    badge(a, 47, 46, 10, RED, "minus")


def f_app_launcher(a):
    app_window(a, 8, 9, 50, 47)
    badge(a, 47, 46, 10, GREEN, "play")


BIG = [  # Data\Buttons\Big\ : file name, drawing, what it shows
    ("clean my computer.bmp", f_clean_my_computer, "monitor with sparkles"),
    ("system configuration.bmp", f_system_configuration, "two gears"),
    ("backup your data.bmp", f_backup_your_data, "archive box, arrow in, check"),
    ("advanced features.bmp", f_advanced_features, "wand with stars"),
    ("restore deleted.bmp", f_restore_deleted, "bin with green undo arrow"),
    ("junk files.bmp", f_junk_files, "broom sweeping dust"),
    ("large files.bmp", f_large_files, "XL weight"),
    ("old files.bmp", f_old_files, "document with clock"),
    ("empty folders.bmp", f_empty_folders, "open folder, dashed empty slot, 0"),
    ("broken links.bmp", f_broken_links, "chain link broken in two, red sparks"),
    ("quickly temporary folder cleaner.bmp", f_folder_cleaner, "folder with lightning bolt and sparkle"),
    ("internet privacy.bmp", f_internet_privacy, "shield with crossed-out eye"),
    ("duplicate files.bmp", f_duplicate_files, "two documents, equals badge"),
    ("registry cleaner.bmp", f_registry_cleaner, "three registry cubes, sparkle"),
    ("defragment.bmp", f_defragment, "block map, arrow packing blocks"),
    ("split and combine.bmp", f_split_and_combine, "two halves of a file, two-way arrow"),
    ("cache.bmp", f_cache, "storage stack with globe"),
    ("cookies.bmp", f_cookies, "bitten cookie"),
    ("url.bmp", f_url, "browser with typed www address"),
    ("history.bmp", f_history, "clock with backwards arrow"),
    ("document.bmp", f_document, "stack of documents, clock badge"),
    ("split.bmp", f_split, "one file to two parts"),
    ("combine.bmp", f_combine, "two parts to one file"),
    ("backup files.bmp", f_backup_files, "document going into archive box"),
    ("restore backuped.bmp", f_restore_backuped, "document coming out of archive box"),
    ("backup local.bmp", f_backup_local, "archive box onto hard disk"),
    ("backup remote.bmp", f_backup_remote, "cloud with upload arrow"),
    ("startup manager.bmp", f_startup_manager, "rocket taking off"),
    ("shutdown manager.bmp", f_shutdown_manager, "power button, clock badge"),
    ("system tweak.bmp", f_system_tweak, "three sliders"),
    ("uninstall bad programs.bmp", f_uninstall, "program window, red minus"),
]

SCHED = [  # Data\Buttons\Scheduler\
    ("RegistryCleaner.bmp", f_registry_cleaner, "registry cubes"),
    ("InternetPrivacy.bmp", f_internet_privacy, "shield with crossed-out eye"),
    ("FolderCleaner.bmp", f_folder_cleaner, "folder with lightning bolt"),
    ("AppLauncher.bmp", f_app_launcher, "program window, green play badge"),
    ("StartupManager.bmp", f_junk_files, "broom (it is the Junk Files button)"),
]


def feature(fn, px, bg):
    a = Art(px, px, 64)
    tile(a)
    fn(a)
    return guard_key(a.on(bg))


def guard_key(im):
    """A picture may be drawn with its bottom-left colour as transparent. Pixels of that
    colour that are not part of the surrounding background would turn into holes, so
    they are moved one step away from it."""
    w, h = im.size
    px = im.load()
    key = px[0, h - 1]
    outside = set()
    todo = [(x, y) for x in range(w) for y in (0, h - 1)] + [(x, y) for y in range(h) for x in (0, w - 1)]
    while todo:
        x, y = todo.pop()
        if (x, y) in outside or not (0 <= x < w and 0 <= y < h) or px[x, y] != key:
            continue
        outside.add((x, y))
        todo += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    for y in range(h):
        for x in range(w):
            if px[x, y] == key and (x, y) not in outside:
                r, g, b = key
                px[x, y] = (r, g, b - 1 if b > 0 else 1)
    return im


# ---------------------------------------------------------------- 16-pixel pictures
# Drawn on the pixel grid itself (1 unit = 1 pixel) so that straight edges stay sharp.

def s_check_circle(a, color=GREEN):
    a.ell(1, 1, 15, 15, a.gradient(mix(color, WHITE, 0.2), color, (1, 1, 15, 15)))
    a.line([(4.5, 8.2), (7, 10.7), (11.5, 5.6)], 1.9, WHITE)


def s_warning(a):
    a.poly([(8, 1.3), (15.2, 14.4), (0.8, 14.4)], a.gradient(AMBER_L, AMBER, (1, 1, 15, 15)), AMBER_D, 1.0)
    a.line([(8, 5.6), (8, 9.6)], 1.9, INK)
    a.ell(7, 11, 9, 13, INK)


def s_x_circle(a, color=RED):
    a.ell(1, 1, 15, 15, a.gradient(mix(color, WHITE, 0.2), color, (1, 1, 15, 15)))
    a.line([(5.2, 5.2), (10.8, 10.8)], 1.9, WHITE)
    a.line([(5.2, 10.8), (10.8, 5.2)], 1.9, WHITE)


def s_doc(a, fill=PAPER, x=3, y=1, w=10, h=14):
    a.poly([(x + 0.5, y + 0.5), (x + w - 3.5, y + 0.5), (x + w - 0.5, y + 3.5), (x + w - 0.5, y + h - 0.5), (x + 0.5, y + h - 0.5)], fill, NAVY, 1.0)
    a.poly([(x + w - 3.5, y + 0.5), (x + w - 3.5, y + 3.5), (x + w - 0.5, y + 3.5)], ICE, NAVY, 1.0)


def s_doc_lines(a):
    s_doc(a)
    for y in (6.5, 8.5, 10.5, 12.5):
        a.line([(5, y), (11 if y != 12.5 else 9, y)], 1.0, SKY, cap=False)


def s_folder(a, open_=False):
    a.poly([(0.5, 3.5), (5.5, 3.5), (7, 5), (15.5, 5), (15.5, 14.5), (0.5, 14.5)], AMBER_D)
    a.rect(1, 6, 15, 14, a.gradient(AMBER_L, AMBER, (1, 6, 15, 14)))
    a.line([(1, 6.5), (15, 6.5)], 1.0, (255, 236, 190), cap=False)


def s_calendar(a):
    a.rect(1, 2, 15, 15, WHITE, NAVY, 1.0)
    a.rect(1, 2, 15, 6, BLUE)
    for x in (4.5, 11.5):
        a.line([(x, 0.8), (x, 3.6)], 1.4, NAVY)
    for r in range(2):
        for c in range(3):
            a.rect(3 + c * 4, 8 + r * 3, 5 + c * 4, 10 + r * 3, TEAL if (r, c) == (0, 1) else LINE)


def s_box(a):
    a.rect(2, 6, 14, 15, a.gradient((130, 200, 210), (80, 168, 184), (2, 6, 14, 15)), NAVY, 1.0)
    a.rect(1, 3, 15, 7, TEAL, NAVY, 1.0)
    a.rect(6, 8, 10, 10, WHITE)


def s_window(a, title=BLUE, body=WHITE):
    a.rect(1, 2, 15, 14, body, NAVY, 1.0)
    a.rect(1, 2, 15, 5, title)
    a.rect(3, 7, 7, 9, SKY)
    a.rect(9, 7, 13, 9, TEAL_L)
    a.rect(3, 10, 7, 12, TEAL_L)
    a.rect(9, 10, 13, 12, SKY)


def s_badge(a, color, kind):
    a.ell(7.5, 7.5, 16, 16, WHITE)
    a.ell(8.5, 8.5, 15.5, 15.5, color)
    if kind == "check":
        a.line([(10.2, 12.2), (11.6, 13.5), (13.8, 10.6)], 1.3, WHITE)
    elif kind == "x":
        a.line([(10.4, 10.4), (13.6, 13.6)], 1.3, WHITE)
        a.line([(10.4, 13.6), (13.6, 10.4)], 1.3, WHITE)


def s_program_ok(a):
    s_window(a)
    s_badge(a, GREEN, "check")


def s_program_broken(a):
    s_window(a, title=GREY, body=(236, 240, 244))
    s_badge(a, RED, "x")


def s_globe(a):
    a.ell(1, 1, 15, 15, a.gradient(SKY, BLUE, (1, 1, 15, 15), "d"), NAVY, 1.0)
    a.ell(5, 1.5, 11, 14.5, None, WHITE, 1.0)
    a.line([(1.5, 8), (14.5, 8)], 1.0, WHITE, cap=False)
    a.line([(3, 4.8), (13, 4.8)], 0.9, WHITE, cap=False)
    a.line([(3, 11.2), (13, 11.2)], 0.9, WHITE, cap=False)


def s_wordpad(a):
    s_doc_lines(a)
    a.line([(8, 14), (14.5, 7.5)], 2.6, NAVY)
    a.line([(8, 14), (14.5, 7.5)], 1.2, AMBER)
    a.poly([(6.8, 15.2), (7.4, 12.9), (9.1, 14.6)], INK)


def s_paint(a):
    m = a.sub(a.m_ell(1, 2, 15, 14), a.m_ell(9.5, 8.5, 13.5, 12.5))
    a.fill(m, AMBER_D)
    a.fill(a.sub(a.m_ell(2, 3, 14, 13), a.m_ell(8.5, 7.5, 14.5, 13.5)), (250, 226, 170))
    for (x, y, c) in ((4.5, 7, RED), (7, 4.8, BLUE), (10.5, 5.2, GREEN), (4.8, 10.5, TEAL)):
        a.ell(x - 1.4, y - 1.4, x + 1.4, y + 1.4, c)


def s_directx(a):
    a.rect(1, 1, 15, 12, a.gradient(BLUE, NAVY, (1, 1, 15, 12)), NAVY, 1.0)
    a.rect(6, 12, 10, 14, NAVY)
    a.rect(4, 14, 12, 15, NAVY)
    a.poly([(8, 3), (11.5, 4.8), (8, 6.6), (4.5, 4.8)], (220, 240, 250))
    a.poly([(4.5, 4.8), (8, 6.6), (8, 10.4), (4.5, 8.6)], TEAL_L)
    a.poly([(11.5, 4.8), (8, 6.6), (8, 10.4), (11.5, 8.6)], TEAL)


def s_arrow(a, d, color=BLUE):
    if d == "left":
        a.line([(13, 8), (4, 8)], 2.2, color)
        a.line([(8, 3.5), (3.5, 8), (8, 12.5)], 2.2, color)
    else:
        a.line([(3, 8), (12, 8)], 2.2, color)
        a.line([(8, 3.5), (12.5, 8), (8, 12.5)], 2.2, color)


def s_plus(a):
    a.line([(8, 2.5), (8, 13.5)], 2.6, GREEN, cap=False)
    a.line([(2.5, 8), (13.5, 8)], 2.6, GREEN, cap=False)


def s_remove(a):
    a.line([(3.5, 3.5), (12.5, 12.5)], 2.4, RED)
    a.line([(3.5, 12.5), (12.5, 3.5)], 2.4, RED)


def s_pencil(a):
    a.line([(3.5, 12.5), (12, 4)], 3.6, NAVY)
    a.line([(3.5, 12.5), (12, 4)], 1.8, AMBER)
    a.line([(11, 5), (12.5, 3.5)], 1.8, RED)
    a.poly([(1.6, 14.4), (2.2, 11.3), (4.7, 13.8)], INK)


def s_checkbox(a, checked):
    a.rect(2, 2, 14, 14, WHITE, NAVY, 1.0)
    if checked:
        a.line([(4.5, 8), (7, 10.5), (11.5, 5.5)], 2.0, TEAL)


def s_trash(a):
    a.rect(6, 1, 10, 3, (0, 0, 0, 0), NAVY, 1.0)
    a.rect(2, 3, 14, 5, BLUE)
    a.poly([(3.5, 5.5), (12.5, 5.5), (11.8, 14.5), (4.2, 14.5)], (226, 234, 242), NAVY, 1.0)
    for x in (6.5, 9.5):
        a.line([(x, 7.5), (x, 12.5)], 1.0, GREY, cap=False)


def s_undo(a, color=GREEN):
    a.arc(3, 3.5, 14, 14.5, 200, 470, 2.1, color)
    a.poly([(0.8, 5.2), (6.6, 4.6), (3.4, 9.6)], color)


def s_funnel(a):
    a.poly([(1.5, 2.5), (14.5, 2.5), (9.5, 8.5), (9.5, 13.5), (6.5, 14.5), (6.5, 8.5)], a.gradient(SKY, BLUE, (1, 2, 15, 15)), NAVY, 1.0)


def s_organize(a):
    s_folder(a)
    a.line([(4, 10), (10, 10)], 1.8, WHITE)
    a.line([(8, 7.5), (10.6, 10), (8, 12.5)], 1.8, WHITE)


def s_chart(a):
    a.line([(1.5, 1.5), (1.5, 14.5), (14.5, 14.5)], 1.0, NAVY, cap=False)
    for x, h, c in ((3, 5, TEAL), (7, 9, BLUE), (11, 12, TEAL)):
        a.rect(x + 0.5, 14 - h, x + 3.5, 14, c)


def s_magnifier(a):
    a.ell(1, 1, 11, 11, (226, 240, 250), NAVY, 1.8)
    a.line([(9.5, 9.5), (14, 14)], 2.8, NAVY)


def s_stop(a):
    a.rrect(2, 2, 14, 14, 2, a.gradient(mix(RED, WHITE, 0.15), RED, (2, 2, 14, 14)))


def s_save(a):
    a.rrect(1.5, 1.5, 14.5, 14.5, 1.5, a.gradient(BLUE, NAVY, (1, 1, 15, 15)))
    a.rect(4, 2, 12, 6, WHITE)
    a.rect(9, 3, 11, 5, NAVY)
    a.rect(3.5, 9, 12.5, 14, (226, 236, 246))


def s_open_folder(a):
    a.poly([(0.5, 3.5), (5.5, 3.5), (7, 5), (14, 5), (14, 7), (0.5, 7)], AMBER_D)
    a.poly([(0.5, 3.5), (0.5, 14.5), (13, 14.5), (13, 7), (0.5, 7)], AMBER_D)
    a.poly([(3, 7.5), (15.5, 7.5), (13, 14.5), (0.5, 14.5)], a.gradient(AMBER_L, AMBER, (0, 7, 16, 15)))


def s_cloud_up(a):
    m = a.union(a.m_ell(0.5, 6, 7.5, 13), a.m_ell(4, 2.5, 12, 10.5), a.m_ell(8.5, 5.5, 15.5, 12.5), a.m_rect(3.5, 8, 12.5, 13))
    a.fill(m, BLUE)
    a.line([(8, 11.5), (8, 6.5)], 1.7, WHITE)
    a.line([(5.8, 8.3), (8, 6), (10.2, 8.3)], 1.7, WHITE)


def s_play(a):
    a.ell(1, 1, 15, 15, a.gradient(mix(GREEN, WHITE, 0.2), GREEN, (1, 1, 15, 15)))
    a.poly([(6.2, 4.6), (11.6, 8), (6.2, 11.4)], WHITE)


def s_info(a):
    a.ell(1, 1, 15, 15, a.gradient(SKY, BLUE, (1, 1, 15, 15)))
    a.ell(7, 3.5, 9, 5.5, WHITE)
    a.line([(8, 7.2), (8, 12)], 2.0, WHITE, cap=False)


def s_help(a):
    a.ell(1, 1, 15, 15, a.gradient(SKY, BLUE, (1, 1, 15, 15)))
    a.text(8, 8.4, "?", 11, WHITE)


def s_refresh(a):
    a.arc(2, 2, 14, 14, 200, 340, 2.0, TEAL)
    a.arc(2, 2, 14, 14, 20, 160, 2.0, TEAL)
    a.poly([(11.2, 1.2), (15.2, 4.6), (10.4, 5.8)], TEAL)
    a.poly([(4.8, 14.8), (0.8, 11.4), (5.6, 10.2)], TEAL)


def s_ok(a):
    a.line([(2.5, 8.5), (6.2, 12.2), (13.5, 3.8)], 2.6, GREEN)


SECURITY = [("safe", s_check_circle), ("warning", s_warning), ("critical", s_x_circle)]
RECOVERY = [("day", s_calendar), ("file", s_doc_lines), ("archive", s_box), ("folder", s_folder),
            ("program", s_program_ok), ("broken program", s_program_broken)]
PRIVACY = [("internet", s_globe), ("documents", s_doc_lines), ("WordPad", s_wordpad),
           ("Paint", s_paint), ("DirectX program", s_directx)]
GLYPHS = [("back", lambda a: s_arrow(a, "left")), ("next", lambda a: s_arrow(a, "right")),
          ("add", s_plus), ("remove", s_remove), ("edit", s_pencil),
          ("select all", lambda a: s_checkbox(a, True)), ("unselect all", lambda a: s_checkbox(a, False)),
          ("delete", s_trash), ("restore", s_undo), ("filter", s_funnel), ("organize", s_organize),
          ("statistics", s_chart), ("scan", s_magnifier), ("stop", s_stop), ("save", s_save),
          ("open folder", s_open_folder), ("zip", s_box), ("upload", s_cloud_up), ("run", s_play),
          ("properties", s_info), ("refresh", s_refresh), ("ok", s_ok)]


def strip(items, px=16):
    out = Image.new("RGB", (px * len(items), px), MAGENTA)
    for i, (_, fn) in enumerate(items):
        a = Art(px, px, 16)
        fn(a)
        out.paste(a.keyed(WHITE, cut=100), (i * px, 0))
    return out


# ---------------------------------------------------------------- window frame
TITLE_H = 25


def title_row(y):
    """Colour of row y of the title bar. The bar is uniform across, so the title
    buttons, drawn with the same rows behind them, sit on it without a seam at any
    window width."""
    if y == 0:
        return FRAME_OUT
    if y == 1:
        return TITLE_HI
    return header_row(y)


def header_row(y):
    """The deep-blue ramp shared by title bars and the main window's header: the same
    rows give the same colour in both, so one set of title buttons fits either."""
    return mix((34, 96, 146), (22, 68, 108), (y - 2) / (HEADER_H - 4))


def title_strip(w):
    im = Image.new("RGB", (w, TITLE_H))
    d = ImageDraw.Draw(im)
    for y in range(TITLE_H):
        d.line([(0, y), (w - 1, y)], fill=title_row(y))
    return im


CORNER_R = 6


def corner_coverage(x, y):
    """How much of pixel (x, y) of a top-left corner lies inside the rounded outline."""
    n, inside = 8, 0
    for i in range(n):
        for j in range(n):
            px, py = x + (i + 0.5) / n, y + (j + 0.5) / n
            if px >= CORNER_R or py >= CORNER_R:
                inside += 1
            elif (px - CORNER_R) ** 2 + (py - CORNER_R) ** 2 <= CORNER_R ** 2:
                inside += 1
    return inside / (n * n)


def top_left_piece():
    """The rounded corner: the outline follows the curve, so the first kept pixel of
    each row and column is the frame's outer colour."""
    im = title_strip(6)
    px = im.load()

    def kept(x, y):
        return x >= 0 and y >= 0 and corner_coverage(x, y) >= 0.5
    for y in range(TITLE_H):
        for x in range(6):
            if kept(x, y) and (not kept(x - 1, y) or not kept(x, y - 1)):
                px[x, y] = FRAME_OUT
    return im


def top_left_mask():
    im = Image.new("RGB", (6, TITLE_H), WHITE)
    px = im.load()
    for y in range(TITLE_H):
        for x in range(6):
            if corner_coverage(x, y) < 0.5:
                px[x, y] = (0, 0, 0)
    return im


def top_piece():
    return title_strip(794)


def edge_piece(length, vertical, outer_first):
    """Side and bottom edges: a dark outer line, the light frame body and a fine inner line."""
    cols = [FRAME_OUT, FRAME_IN, FRAME_IN, FRAME_IN, FRAME_IN, (150, 176, 200)]
    if not outer_first:
        cols = cols[::-1]
    if vertical:
        im = Image.new("RGB", (6, length))
        d = ImageDraw.Draw(im)
        for x, c in enumerate(cols):
            d.line([(x, 0), (x, length - 1)], fill=c)
    else:
        im = Image.new("RGB", (length, 6))
        d = ImageDraw.Draw(im)
        for y, c in enumerate(cols):
            d.line([(0, y), (length - 1, y)], fill=c)
    return im


def bottom_corner(left):
    """Square bottom corners: the outer line wraps round, the fine inner lines of the
    side and the bottom edge meet in the inner corner pixel."""
    im = Image.new("RGB", (6, 6), FRAME_IN)
    d = ImageDraw.Draw(im)
    x_out, x_in = (0, 5) if left else (5, 0)
    d.line([(x_out, 0), (x_out, 5)], fill=FRAME_OUT)
    d.line([(0, 5), (5, 5)], fill=FRAME_OUT)
    d.point((x_in, 0), fill=(150, 176, 200))
    return im


def title_button(kind, hover):
    """19 x 22 title-bar button, placed at top 4: rows 0-20 repeat title rows 4-24,
    row 21 falls just below the bar and carries the body colour, which is also the
    bottom-left pixel that a transparent draw keys on."""
    w, h = 19, 22
    a = Art(w, h)
    for y in range(h):
        c = title_row(y + 4) if y < 21 else BODY
        a.fill(a.m_rect(0, y, w, y + 1), c)
    if hover:
        face = (214, 76, 70) if kind == "x" else (58, 120, 170)
        a.rrect(1, 1, 18, 19, 3, face)
    cx, cy = 9.5, 10
    if kind == "x":
        a.line([(cx - 3.6, cy - 3.6), (cx + 3.6, cy + 3.6)], 1.7, WHITE)
        a.line([(cx - 3.6, cy + 3.6), (cx + 3.6, cy - 3.6)], 1.7, WHITE)
    else:
        a.fill(a.m_rect(5, 12, 14, 14), WHITE)
    im = a.on(BODY)
    # keep the last row exact whatever the drawing did
    d = ImageDraw.Draw(im)
    d.line([(0, 21), (w - 1, 21)], fill=BODY)
    return im


# ---------------------------------------------------------------- progress bars
BAR_W, BAR_H = 360, 18


def progress_back():
    a = Art(BAR_W, BAR_H)
    a.rect(0, 0, BAR_W, BAR_H, a.gradient((226, 233, 240), (244, 247, 250), (0, 0, BAR_W, BAR_H)), LINE, 1)
    return a.on(PAGE)


def progress_bar(color):
    # Uniform across, so it reads the same cut at any length or stretched; no right
    # edge, because the bar is only ever shown up to its position.
    a = Art(BAR_W, BAR_H)
    dark = mix(color, (0, 0, 0), 0.25)
    a.rect(0, 0, BAR_W, BAR_H, dark)
    a.rect(1, 1, BAR_W, BAR_H - 1, a.gradient(mix(color, WHITE, 0.35), color, (0, 1, BAR_W, BAR_H - 1)))
    a.rect(1, 1, BAR_W, 2, (255, 255, 255, 90))
    return a.on(PAGE)


# ---------------------------------------------------------------- product mark
def mark(a, x0, y0, s, with_clock=False, halo=False):
    """The product mark: a rounded square in blue to teal with a white V that doubles as
    a tick. s is the edge length in design units. On the dark header a thin light halo
    keeps it from sinking into the background."""
    k = s / 64.0
    if halo:
        a.fill(a.sub(a.m_rrect(x0 - 1.5, y0 - 1.5, x0 + s + 1.5, y0 + s + 1.5, 14 * k + 1.5),
                     a.m_rrect(x0, y0, x0 + s, y0 + s, 14 * k)), (255, 255, 255, 70))
    a.rrect(x0, y0, x0 + s, y0 + s, 14 * k, a.gradient((36, 104, 166), (16, 160, 160), (x0, y0, x0 + s, y0 + s), "d"))
    a.fill(a.inter(a.m_rrect(x0, y0, x0 + s, y0 + s, 14 * k), a.m_ell(x0 - s * 0.5, y0 - s * 1.05, x0 + s * 1.3, y0 + s * 0.5)),
           (255, 255, 255, 26))
    a.line([(x0 + 17 * k, y0 + 22 * k), (x0 + 29 * k, y0 + 46 * k), (x0 + 48 * k, y0 + 15 * k)], 8.5 * k, WHITE)
    if with_clock:
        cx, cy, r = x0 + 47 * k, y0 + 47 * k, 15 * k
        a.ell(cx - r - 2.5 * k, cy - r - 2.5 * k, cx + r + 2.5 * k, cy + r + 2.5 * k, (16, 160, 160))
        a.ell(cx - r, cy - r, cx + r, cy + r, WHITE)
        a.line([(cx, cy), (cx, cy - r * 0.62)], 3.6 * k, NAVY)
        a.line([(cx, cy), (cx + r * 0.5, cy + r * 0.2)], 3.6 * k, NAVY)


def program_icon(kind, px):
    a = Art(px, px, 64)
    if kind == "vtl":
        mark(a, 2, 2, 60)
    elif kind == "vtlsched":
        if px <= 16:
            return tray_icon(True, 16)  # at this size the clock alone says "scheduler"
        mark(a, 0, 0, 56, with_clock=True)
    elif kind == "pwrdn":
        a.rrect(2, 2, 62, 62, 14, a.gradient((60, 74, 92), (26, 36, 50), (2, 2, 62, 62), "d"))
        if px <= 16:
            power(a, 32, 33, 19, WHITE, 10)
        else:
            power(a, 32, 34, 15, WHITE, 7)
    return a.rgba()


def tray_icon(enabled, px):
    a = Art(px, px, 16 if px == 16 else 32)
    if px == 16:
        g = a.gradient((36, 104, 166), (16, 160, 160), (0, 0, 16, 16), "d") if enabled else \
            a.gradient((170, 178, 188), (120, 130, 142), (0, 0, 16, 16), "d")
        a.rrect(0, 0, 16, 16, 3.5, g)
        a.ell(2.5, 2.5, 13.5, 13.5, WHITE)
        hand = NAVY if enabled else (110, 118, 128)
        a.line([(8, 8), (8, 4.6)], 1.6, hand)
        a.line([(8, 8), (10.8, 9.4)], 1.6, TEAL if enabled else hand)
    else:
        g = a.gradient((36, 104, 166), (16, 160, 160), (0, 0, 32, 32), "d") if enabled else \
            a.gradient((170, 178, 188), (120, 130, 142), (0, 0, 32, 32), "d")
        a.rrect(1, 1, 31, 31, 7, g)
        a.ell(5, 5, 27, 27, WHITE)
        hand = NAVY if enabled else (110, 118, 128)
        for i in range(12):
            import math
            t = i * math.pi / 6
            r0 = 8.5 if i % 3 else 7.5
            a.line([(16 + r0 * math.cos(t), 16 + r0 * math.sin(t)), (16 + 9.6 * math.cos(t), 16 + 9.6 * math.sin(t))], 1.0, GREY_L)
        a.line([(16, 16), (16, 9)], 2.2, hand)
        a.line([(16, 16), (21, 18.5)], 2.2, TEAL if enabled else hand)
        a.ell(14.6, 14.6, 17.4, 17.4, hand)
        if not enabled:
            a.ell(19, 19, 31, 31, WHITE)
            a.ell(20.5, 20.5, 29.5, 29.5, RED)
            a.line([(22.5, 25), (27.5, 25)], 2.0, WHITE, cap=False)
    return a.rgba()


# ---------------------------------------------------------------- message-box pictures
def msg_icon(kind):
    a = Art(32, 32)
    if kind == "question":
        a.ell(1, 1, 31, 31, a.gradient((70, 140, 200), BLUE, (1, 1, 31, 31)), NAVY, 1.0)
        a.text(16, 16.5, "?", 21, WHITE)
    elif kind == "information":
        a.ell(1, 1, 31, 31, a.gradient((60, 186, 190), TEAL, (1, 1, 31, 31)), (12, 112, 118), 1.0)
        a.ell(14, 6.5, 18, 10.5, WHITE)
        a.rrect(14, 13, 18, 25.5, 1, WHITE)
        a.rrect(11.5, 13, 18, 15, 1, WHITE)
        a.rrect(11.5, 23.5, 20.5, 25.5, 1, WHITE)
    elif kind == "exclamation":
        a.fill(a.m_line([(16, 3.5), (29, 27), (3, 27)], 4.2, closed=True), AMBER_D)
        a.poly([(16, 3.5), (29, 27), (3, 27)], a.gradient(AMBER_L, AMBER, (2, 2, 30, 29)))
        a.rrect(14.3, 10, 17.7, 21, 1.6, INK)
        a.ell(14.2, 22.3, 17.8, 25.9, INK)
    elif kind == "stop":
        import math
        pts = [(16 + 15 * math.cos(math.radians(22.5 + 45 * i)), 16 + 15 * math.sin(math.radians(22.5 + 45 * i))) for i in range(8)]
        pts_in = [(16 + 13.6 * math.cos(math.radians(22.5 + 45 * i)), 16 + 13.6 * math.sin(math.radians(22.5 + 45 * i))) for i in range(8)]
        a.poly(pts, RED_D)
        a.poly(pts_in, a.gradient((228, 100, 92), RED, (2, 2, 30, 30)))
        a.line([(11, 11), (21, 21)], 3.4, WHITE)
        a.line([(11, 21), (21, 11)], 3.4, WHITE)
    return a.keyed(BODY)


# ---------------------------------------------------------------- report pictures
def f_search(a):
    doc(a, 9, 7, 30, 40)
    a.ell(25, 23, 49, 47, (236, 246, 252, 235), NAVY, 4.5)
    a.line([(45.5, 43.5), (55, 53)], 7, NAVY)
    a.text(37, 35.5, "XL", 8.5, BLUE)


def f_tools(a):
    # wrench
    a.line([(17, 47), (40, 24)], 7, NAVY)
    a.line([(17, 47), (40, 24)], 3, BLUE)
    m = a.sub(a.m_ell(34, 10, 54, 30), a.union(a.m_poly([(44, 20), (52, 6), (60, 14), (48, 26)]), a.m_ell(41, 17, 47, 23)))
    a.fill(m, NAVY)
    m2 = a.sub(a.m_ell(36, 12, 52, 28), a.union(a.m_poly([(44, 20), (52, 4), (62, 14), (48, 26)]), a.m_ell(40, 16, 48, 24)))
    a.fill(m2, BLUE)
    # screwdriver
    a.line([(20, 20), (36, 36)], 2.6, GREY)
    a.line([(16, 16), (21, 21)], 2.0, GREY)
    a.line([(37, 37), (49, 49)], 8.5, TEAL)
    a.line([(39, 39), (47, 47)], 2.0, (200, 240, 240))


def f_list(a):
    lw = stroke_w(a)
    a.rrect(13, 10, 51, 56, 4, PAPER, NAVY, lw)
    a.rrect(23, 6, 41, 14, 3, a.gradient(SKY, BLUE, (23, 6, 41, 14)), NAVY, lw * 0.8)
    for i, y in enumerate((22, 31, 40, 49)):
        a.line([(19, y), (21.5, y + 2.5), (26, y - 2.5)], 2.4, TEAL if i < 3 else GREY_L)
        a.line([(30, y), (45 - (i % 2) * 5, y)], 2.4, SKY)


REPORT = [
    ("junk.jpg", f_junk_files, "broom: junk and other scanned files"),
    ("search.jpg", f_search, "magnifier over an XL document: large files"),
    ("old.jpg", f_old_files, "document with clock: old files"),
    ("duplicate.jpg", f_duplicate_files, "two documents, equals badge: duplicates"),
    ("tools.jpg", f_tools, "wrench and screwdriver: folder cleaner and totals"),
    ("list.jpg", f_list, "checklist clipboard: activity log"),
]


# ---------------------------------------------------------------- main window background
MAIN_W, MAIN_H = 721, 535
HEADER_H = 64
SIDE_W = 148
FOOT_Y = 490


def main_background():
    a = Art(MAIN_W, MAIN_H, ss=2)
    a.fill(a.m_rect(0, 0, MAIN_W, MAIN_H), PAGE)
    # header: deep blue with a quiet arc of light, closed by a teal line
    for y in range(HEADER_H - 2):
        a.fill(a.m_rect(0, y, MAIN_W, y + 1), title_row(y))
    # two low domes of light, kept below the title buttons' rows
    a.fill(a.inter(a.m_rect(0, 0, MAIN_W, HEADER_H - 2), a.m_ell(360, 30, 980, 520)), (255, 255, 255, 9))
    a.fill(a.inter(a.m_rect(0, 0, MAIN_W, HEADER_H - 2), a.m_ell(500, 40, 820, 300)), (255, 255, 255, 8))
    a.fill(a.m_rect(0, HEADER_H - 2, MAIN_W, HEADER_H), TEAL)
    # side bar
    # flat, because the side-bar pictures carry this colour in their corners
    a.fill(a.m_rect(0, HEADER_H, SIDE_W, MAIN_H), SIDE)
    a.fill(a.m_rect(SIDE_W - 1, HEADER_H, SIDE_W, MAIN_H), (204, 217, 229))
    # button row at the bottom of the page area
    a.fill(a.m_rect(SIDE_W, FOOT_Y, MAIN_W, MAIN_H), FOOT)
    a.fill(a.m_rect(SIDE_W, FOOT_Y, MAIN_W, FOOT_Y + 1), (218, 227, 236))
    # hairline under the page title
    a.fill(a.m_rect(SIDE_W + 16, 104, MAIN_W - 16, 105), (224, 231, 239))
    # outline of the borderless window
    for r in ((0, HEADER_H, 1, MAIN_H), (MAIN_W - 1, HEADER_H, MAIN_W, MAIN_H), (0, MAIN_H - 1, MAIN_W, MAIN_H)):
        a.fill(a.m_rect(*r), FRAME_OUT)
    im = a.on(PAGE)
    # the mark and the name, drawn at the real size so the letters stay sharp
    b = Art(300, HEADER_H)
    mark(b, 14, 12, 40, halo=True)
    b.text(66, 31, "Vantrel", 23, WHITE, anchor="lm")
    w = ImageDraw.Draw(Image.new("L", (1, 1))).textlength("Vantrel", font=font(23 * SS))
    b.text(66 + w / SS + 6, 31, "2", 23, TEAL_L, anchor="lm")
    im.paste(b.rgba(), (0, 0), b.rgba())
    return im


def about_picture():
    W, H = 420, 280
    a = Art(W, H, ss=4)
    a.fill(a.m_rect(0, 0, W, H), BODY)
    a.fill(a.m_rect(0, 0, W, 128), a.gradient((32, 92, 140), (18, 128, 146), (0, 0, W, 128), "d"))
    a.fill(a.inter(a.m_rect(0, 0, W, 128), a.m_ell(180, -220, 640, 150)), (255, 255, 255, 14))
    a.fill(a.m_rect(0, 126, W, 128), TEAL)
    a.fill(a.m_rect(24, 246, W - 24, 247), (214, 223, 232))
    for r in ((0, 0, W, 1), (0, 0, 1, H), (W - 1, 0, W, H), (0, H - 1, W, H)):
        a.fill(a.m_rect(*r), FRAME_OUT)
    im = a.on(BODY)
    b = Art(W, 128)
    mark(b, 28, 30, 68, halo=True)
    b.text(114, 58, "Vantrel", 34, WHITE, anchor="lm")
    w = ImageDraw.Draw(Image.new("L", (1, 1))).textlength("Vantrel", font=font(34 * SS))
    b.text(114 + w / SS + 8, 58, "2", 34, TEAL_L, anchor="lm")
    im.paste(b.rgba(), (0, 0), b.rgba())
    return im


def setup_side_picture():
    """Left strip of the setup's welcome and finish pages, in the size the setup wants."""
    W, H = 164, 314
    a = Art(W, H, ss=4)
    a.fill(a.m_rect(0, 0, W, H), a.gradient((32, 92, 140), (18, 128, 146), (0, 0, W, H), "d"))
    a.fill(a.inter(a.m_rect(0, 0, W, H), a.m_ell(-160, 170, 320, 560)), (255, 255, 255, 14))
    a.fill(a.m_rect(W - 2, 0, W, H), TEAL)
    im = a.on(BODY)
    b = Art(W, H)
    mark(b, 46, 44, 72, halo=True)
    measure = ImageDraw.Draw(Image.new("L", (1, 1)))
    w1 = measure.textlength("Vantrel", font=font(24 * SS)) / SS
    w2 = measure.textlength("2", font=font(24 * SS)) / SS
    x = (W - (w1 + 6 + w2)) / 2
    b.text(x, 148, "Vantrel", 24, WHITE, anchor="lm")
    b.text(x + w1 + 6, 148, "2", 24, TEAL_L, anchor="lm")
    im.paste(b.rgba(), (0, 0), b.rgba())
    return im


# ---------------------------------------------------------------- in-page button pieces
BTN_H = 24
BTN_END = 8


def inside_button(part, hover):
    """Left end, middle (repeated) and right end of the in-page picture buttons."""
    W = 3 * BTN_END
    a = Art(W, BTN_H)
    line = TEAL if hover else (150, 174, 198)
    g = a.gradient((240, 251, 251), (200, 236, 236), (0, 0, W, BTN_H)) if hover else \
        a.gradient(WHITE, (226, 234, 242), (0, 0, W, BTN_H))
    a.rrect(0, 0, W, BTN_H, 4, g, line, 1)
    a.fill(a.m_rect(4, 1, W - 4, 2), (255, 255, 255, 150))
    full = a.on(PAGE)
    x = {"l": 0, "m": BTN_END, "r": 2 * BTN_END}[part]
    return full.crop((x, 0, x + BTN_END, BTN_H))


# ---------------------------------------------------------------- resource scripts
IDS_H = """// Resource numbers of the compiled-in icons. Icons carry numbers, not names: Explorer
// shows a program's first icon group, and named groups would sort ahead of number 1.
#pragma once
#define IDI_APP 1
#define IDI_TRAY_ENABLED 2
#define IDI_TRAY_DISABLED 3
"""

SKIN_RC = """// Frame pieces of the skinned windows and the message-box pictures, shared by vtl and
// vtlsched. Paths are relative to src/app, where the including .rc lives.
// Written by tools/art/make_art.py; edit the generator, not this file.
TopLeft BITMAP "res/TopLeft.bmp"
Top BITMAP "res/Top.bmp"
TopRight BITMAP "res/TopRight.bmp"
Left BITMAP "res/Left.bmp"
Right BITMAP "res/Right.bmp"
BottomLeft BITMAP "res/BottomLeft.bmp"
Bottom BITMAP "res/Bottom.bmp"
BottomRight BITMAP "res/BottomRight.bmp"
TopLeftMask BITMAP "res/TopLeftMask.bmp"
TopRightMask BITMAP "res/TopRightMask.bmp"
MsgQuestion BITMAP "res/msg_question.bmp"
MsgInformation BITMAP "res/msg_information.bmp"
MsgExclamation BITMAP "res/msg_exclamation.bmp"
MsgStop BITMAP "res/msg_stop.bmp"
Glyphs BITMAP "res/glyphs.bmp"
Glyphs2x BITMAP "res/glyphs2x.bmp"
TopicHelp BITMAP "res/topic_help.bmp"
"""

VTL_RC = """// Icon and list pictures of vtl. Written by tools/art/make_art.py.
#include "art_ids.h"
IDI_APP ICON "res/vtl.ico"
Security BITMAP "res/security.bmp"
Recovery BITMAP "res/recovery.bmp"
"""

SCHED_RC = """// Icons and list pictures of vtlsched. Written by tools/art/make_art.py.
#include "art_ids.h"
IDI_APP ICON "res/vtlsched.ico"
IDI_TRAY_ENABLED ICON "res/sched_enabled.ico"
IDI_TRAY_DISABLED ICON "res/sched_disabled.ico"
Privacy BITMAP "res/privacy.bmp"
"""

PWRDN_RC = """// Icon of pwrdn. Written by tools/art/make_art.py.
#include "art_ids.h"
IDI_APP ICON "res/pwrdn.ico"
"""


def write_text(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, newline="\n")


# ---------------------------------------------------------------- build everything
def build():
    big = DATA / "Buttons" / "Big"
    for name, fn, what in BIG:
        save_bmp(feature(fn, 64, PAGE), big / name, what)

    small = DATA / "Buttons" / "Small"
    for name, fn, what in BIG[:5]:
        save_bmp(feature(fn, 32, SIDE), small / name, what)

    sched = DATA / "Buttons" / "Scheduler"
    for name, fn, what in SCHED:
        save_bmp(feature(fn, 48, BODY), sched / name, what)

    main = DATA / "Buttons" / "Main"
    save_bmp(title_button("x", False), main / "x.bmp", "close")
    save_bmp(title_button("x", True), main / "x.over.bmp", "close, mouse over")
    save_bmp(title_button("min", False), main / "minimize.bmp", "minimise")
    save_bmp(title_button("min", True), main / "minimize.over.bmp", "minimise, mouse over")
    save_bmp(progress_back(), main / "Progress0.bmp", "bar background")
    for i, (c, what) in enumerate(((BLUE, "found of scanned space"), (GREEN, "safe"),
                                   (AMBER, "warning"), (RED, "critical")), start=1):
        save_bmp(progress_bar(c), main / f"Progress{i}.bmp", what)

    inside = DATA / "Buttons" / "Inside"
    for part in ("l", "m", "r"):
        save_bmp(inside_button(part, False), inside / f"but.{part}.bmp", "button " + part)
        save_bmp(inside_button(part, True), inside / f"but.{part}.over.bmp", "button " + part + ", mouse over")

    save_bmp(main_background(), DATA / "bg.bmp", "main window background")
    save_bmp(about_picture(), DATA / "about.bmp", "about window")
    save_bmp(setup_side_picture(), ROOT / "installer" / "welcome.bmp", "setup's welcome page")

    images = DATA / "Template" / "Images"
    for name, fn, what in REPORT:
        save_jpg(feature(fn, 64, WHITE), images / name, what)

    # compiled in
    save_bmp(top_left_piece(), RES / "TopLeft.bmp", "rounded corner")
    save_bmp(top_piece(), RES / "Top.bmp", "title bar")
    save_bmp(top_left_piece().transpose(Image.FLIP_LEFT_RIGHT), RES / "TopRight.bmp", "rounded corner")
    save_bmp(edge_piece(500, True, True), RES / "Left.bmp", "left edge")
    save_bmp(edge_piece(500, True, False), RES / "Right.bmp", "right edge")
    save_bmp(bottom_corner(True), RES / "BottomLeft.bmp", "corner")
    save_bmp(edge_piece(800, False, False), RES / "Bottom.bmp", "bottom edge")
    save_bmp(bottom_corner(False), RES / "BottomRight.bmp", "corner")
    save_bmp(top_left_mask(), RES / "TopLeftMask.bmp", "white kept, black cut")
    save_bmp(top_left_mask().transpose(Image.FLIP_LEFT_RIGHT), RES / "TopRightMask.bmp", "white kept, black cut")

    for kind in ("question", "information", "exclamation", "stop"):
        save_bmp(msg_icon(kind), RES / f"msg_{kind}.bmp", kind + " on magenta")

    save_bmp(strip(SECURITY), RES / "security.bmp", "safe, warning, critical")
    save_bmp(strip(RECOVERY), RES / "recovery.bmp", ", ".join(n for n, _ in RECOVERY))
    save_bmp(strip(PRIVACY), RES / "privacy.bmp", ", ".join(n for n, _ in PRIVACY))
    save_bmp(strip([("help", s_help)]), RES / "topic_help.bmp", "help topic button")
    save_bmp(strip(GLYPHS), RES / "glyphs.bmp", ", ".join(f"{i} {n}" for i, (n, _) in enumerate(GLYPHS)))
    # Drawn again at twice the size, so buttons at 168 DPI and more stay crisp.
    save_bmp(strip(GLYPHS, 32), RES / "glyphs2x.bmp", "the same at twice the size")

    for kind in ("vtl", "vtlsched", "pwrdn"):
        save_ico([program_icon(kind, s) for s in (16, 32, 48, 256)], RES / f"{kind}.ico", "16, 32, 48, 256")
    save_ico([tray_icon(True, 16), tray_icon(True, 32)], RES / "sched_enabled.ico", "16, 32")
    save_ico([tray_icon(False, 16), tray_icon(False, 32)], RES / "sched_disabled.ico", "16, 32")

    write_text(RES / "art_ids.h", IDS_H)
    write_text(RES / "skin.rc.inc", SKIN_RC)
    write_text(RES / "vtl_art.rc.inc", VTL_RC)
    write_text(RES / "vtlsched_art.rc.inc", SCHED_RC)
    write_text(RES / "pwrdn_art.rc.inc", PWRDN_RC)


# ---------------------------------------------------------------- previews (sheet only)
def load(rel):
    return Image.open(ROOT / rel).convert("RGB")


def keyed_paste(dst, src, pos, key=None):
    """Paste as the programs do for pictures drawn transparent: the bottom-left pixel
    (or the given colour) is the key."""
    src = src.convert("RGB")
    key = key or src.getpixel((0, src.size[1] - 1))
    mask = Image.new("L", src.size, 255)
    mp, sp = mask.load(), src.load()
    for y in range(src.size[1]):
        for x in range(src.size[0]):
            if sp[x, y] == key:
                mp[x, y] = 0
    dst.paste(src, pos, mask)


def button_preview(text, w, hover=False):
    sfx = ".over" if hover else ""
    base = "installation/Data/Buttons/Inside/but."
    l, m, r = (load(base + p + sfx + ".bmp") for p in ("l", "m", "r"))
    im = Image.new("RGB", (w, BTN_H))
    im.paste(l, (0, 0))
    for x in range(BTN_END, w - BTN_END, BTN_END):
        im.paste(m, (x, 0))
    im.paste(r, (w - BTN_END, 0))
    d = ImageDraw.Draw(im)
    d.text((w / 2, BTN_H / 2), text, fill=INK, font=font(11, False), anchor="mm")
    return im


def skinned_window(W, H, caption, backdrop):
    """A skinned window put together the way the frame code does it."""
    res = "src/app/res/"
    win = Image.new("RGB", (W, H), BODY)
    tl, top, tr = load(res + "TopLeft.bmp"), load(res + "Top.bmp"), load(res + "TopRight.bmp")
    win.paste(tl, (0, 0))
    win.paste(top, (tl.size[0], 0))
    win.paste(load(res + "Left.bmp"), (0, tl.size[1]))
    bottom = load(res + "Bottom.bmp")
    win.paste(bottom, (tl.size[0], H - bottom.size[1]))
    win.paste(load(res + "Right.bmp"), (W - 6, tr.size[1]))
    win.paste(tr, (W - tr.size[0], 0))
    win.paste(load(res + "BottomRight.bmp"), (W - 6, H - 6))
    win.paste(load(res + "BottomLeft.bmp"), (0, H - 6))
    d = ImageDraw.Draw(win)
    d.text((15, 3 + TITLE_H / 2 - 3), caption, fill=WHITE, font=font(12), anchor="lm")
    keyed_paste(win, load("installation/Data/Buttons/Main/x.bmp"), (W - 14 - 22, 4))
    mask = Image.new("RGB", (W, H), WHITE)
    mask.paste(load(res + "TopLeftMask.bmp"), (0, 0))
    mask.paste(load(res + "TopRightMask.bmp"), (W - 6, 0))
    keep = mask.convert("L").point(lambda v: 255 if v > 147 else 0)
    out = backdrop.copy()
    out.paste(win, (0, 0), keep)
    return out


def preview_message_box():
    W, H = 340, 130
    back = Image.new("RGB", (W, H), (196, 200, 206))
    win = skinned_window(W, H, "Vantrel 2", back)
    d = ImageDraw.Draw(win)
    keyed_paste(win, load("src/app/res/msg_question.bmp"), (16, (H - 32) // 2), MAGENTA)
    d.text((64, 52), "Delete the 12 checked files?", fill=INK, font=font(12, False), anchor="lm")
    win.paste(button_preview("Yes", 78, True), ((W - 140) // 2, H - 24 - 12))
    win.paste(button_preview("No", 78), ((W - 140) // 2 + 94, H - 24 - 12))
    return win


def preview_main():
    im = load("installation/Data/bg.bmp")
    d = ImageDraw.Draw(im)
    keyed_paste(im, load("installation/Data/Buttons/Main/minimize.bmp"), (MAIN_W - 14 - 48, 4))
    keyed_paste(im, load("installation/Data/Buttons/Main/x.bmp"), (MAIN_W - 14 - 22, 4))
    for i, t in enumerate(("Scheduler", "Tell a friend", "Support", "Help", "About")):
        d.text((MAIN_W - 80 - i * 78, 44), t, fill=(214, 234, 246), font=font(11, False), anchor="mm")
    small = [n for n, _, _ in BIG[:5]]
    labels = ["Clean My Computer", "System Configuration", "Backup Your Data", "Advanced Features", "Restore Deleted Files"]
    for i, (n, t) in enumerate(zip(small, labels)):
        y = 84 + i * 80
        if i == 0:
            d.rectangle([10, y - 8, SIDE_W - 12, y + 64], outline=TEAL)
        im.paste(load("installation/Data/Buttons/Small/" + n), ((SIDE_W - 32) // 2, y))
        d.text((SIDE_W / 2, y + 46), t, fill=NAVY, font=font(10, False), anchor="mm")
    d.text((SIDE_W + 18, 87), "Clean My Computer", fill=NAVY, font=font(16), anchor="lm")
    feats = BIG[5:12]
    names = ["Junk Files", "Large Files", "Old Files", "Empty Folders", "Broken Links", "Folder Cleaner", "Internet Privacy"]
    for i, ((n, _, _), t) in enumerate(zip(feats, names)):
        col, row = divmod(i, 4)
        x, y = SIDE_W + 28 + col * 280, 122 + row * 90
        im.paste(load("installation/Data/Buttons/Big/" + n), (x, y))
        d.text((x + 76, y + 22), t, fill=NAVY, font=font(13), anchor="lm")
        d.text((x + 76, y + 42), "Finds and removes them safely", fill=GREY, font=font(10, False), anchor="lm")
    im.paste(button_preview("< Back", 90), (MAIN_W - 110, FOOT_Y + 10))
    return im


def preview_statistics():
    im = Image.new("RGB", (420, 150), PAGE)
    d = ImageDraw.Draw(im)
    main = "installation/Data/Buttons/Main/"
    for i, frac in enumerate((0.35, 0.7, 0.2, 0.08)):
        y = 12 + i * 34
        im.paste(load(main + "Progress0.bmp"), (10, y))
        bar = load(main + f"Progress{i + 1}.bmp")
        w = int(BAR_W * frac)
        im.paste(bar.crop((0, 0, w, BAR_H)), (10, y))
        d.text((10, y + 22), ["of total scanned space", "Safe files", "Warning files", "Critical files"][i], fill=INK, font=font(9, False))
    return im


def contact_sheet(path):
    """Every picture at its real size with its name, on a neutral grey so that both
    light and dark edges show, then previews of the pictures put together."""
    pad, colw, label_h = 12, 250, 26
    f = font(11, bold=False)
    cells = []
    previews = [("preview: main window", preview_main(), ""),
                ("preview: message box", preview_message_box(), ""),
                ("preview: statistics bars", preview_statistics(), "")]
    for rel, im, note in WRITTEN + previews:
        w, h = im.size
        cells.append((rel, im, note, max(colw, w + 2 * pad), h + label_h + 2 * pad))
    sheet_w = 1500
    rows, row, x = [], [], 0
    for c in cells:
        if x + c[3] > sheet_w and row:
            rows.append(row)
            row, x = [], 0
        row.append(c)
        x += c[3]
    if row:
        rows.append(row)
    H = sum(max(c[4] for c in r) for r in rows) + pad
    sheet = Image.new("RGB", (sheet_w, H), (196, 200, 206))
    d = ImageDraw.Draw(sheet)
    y = pad
    for r in rows:
        x = 0
        rh = max(c[4] for c in r)
        for rel, im, note, cw, ch in r:
            d.rectangle([x + 4, y, x + cw - 4, y + rh - 8], fill=(214, 218, 224))
            if im.mode == "RGBA":
                sheet.paste(im, (x + pad, y + pad), im)
            else:
                sheet.paste(im, (x + pad, y + pad))
            name = rel.split("/")[-1]
            d.text((x + pad, y + pad + im.size[1] + 4), f"{name} {im.size[0]}x{im.size[1]}", fill=(20, 30, 40), font=f)
            x += cw
        y += rh
    sheet.save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sheet", help="also write a contact sheet PNG of every picture")
    args = ap.parse_args()
    build()
    total = 0
    for rel, _, _ in WRITTEN:
        total += (ROOT / rel).stat().st_size
    print(f"{len(WRITTEN)} pictures, {total // 1024} KiB")
    if args.sheet:
        contact_sheet(args.sheet)
        print("sheet:", args.sheet)


if __name__ == "__main__":
    main()
