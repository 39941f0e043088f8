#!/usr/bin/python3
# The tables a soft-font download reads, as fontTools reads them, for the tests to compare with:
#   font_tables.py font FILE [--comp] [CODE...]  -> glyph/loca/hmtx/table lines (comp lines with --comp)
#   font_tables.py repertoire           -> the code units the double-byte device fonts print
import sys


def font(path, codes, comp):
    from fontTools.ttLib import TTFont
    t = TTFont(path)
    sub = next(s for s in t['cmap'].tables if s.format == 4)
    order = t.getGlyphOrder()
    gid = {n: i for i, n in enumerate(order)}
    for c in codes:
        name = sub.cmap.get(c)
        print('glyph', c, gid[name] if name else 0)
    loca = t['loca']
    raw = t.reader
    for g in range(len(order)):
        print('loca', g, loca[g], loca[g + 1] - loca[g])
    hm = t['hmtx']
    for g in range(t['hhea'].numberOfHMetrics):
        adv, lsb = hm[order[g]]
        print('hmtx', g, adv, lsb)
    glyf = t['glyf']
    for g, name in enumerate(order if comp else []):
        gl = glyf[name]
        if gl.isComposite():
            print('comp', g, *[gid[c.glyphName] for c in gl.components])
    for tag in ['cvt ', 'fpgm', 'gdir', 'head', 'maxp', 'prep']:
        if tag in raw.tables:
            data = raw[tag]
            print('table', tag.strip() or 'cvt', len(data), data.hex())
    print('numGlyphs', t['maxp'].numGlyphs)


def repertoire():
    units = set()
    lead = lambda b: 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC
    for b in range(256):
        if lead(b):
            continue
        try:
            units.update(bytes([b]).decode('cp932'))
        except UnicodeDecodeError:
            pass
    for a in range(256):
        if not lead(a):
            continue
        for b in range(0x40, 0xFD):
            if b == 0x7F:
                continue
            try:
                s = bytes([a, b]).decode('cp932')
            except UnicodeDecodeError:
                continue
            if len(s) == 1:
                units.add(s)
    keep = sorted(ord(u) for u in units
                  if not (ord(u) < 0x20 or ord(u) in (0x7F, 0x80) or 0xE000 <= ord(u) <= 0xF8FF or ord(u) > 0xFFFF))
    print('count', len(keep))
    for u in keep:
        print(u)


if sys.argv[1] == 'font':
    args = sys.argv[3:]
    font(sys.argv[2], [int(c) for c in args if c != '--comp'], '--comp' in args)
else:
    repertoire()
