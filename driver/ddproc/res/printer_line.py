#!/usr/bin/env python3
"""The printer view's production line: which finishing lines the machine can have, where each unit
stands, and the bitmap of every unit and output mark in every place.

Writes, into the folder named by -o:
  printer_line.pic   one "use" line per bitmap, drawn by bmpgen with the parts of printer_parts.pic
  printer_line.inc   the finisher and output tables that DrawPrinterView reads

The paper leaves the engine on its left and passes the units in this order: the relay unit, the
inserter, the folding unit, the ring binder, the stackers, the perfect binder (with the cover sheet
unit on it), the cover sheet unit on its own, then the end finisher (stapler, booklet maker or both)
and the trimmer after a booklet maker. Every unit but the relay is one module wide, so a unit's
place is the relay's width plus a number of modules.

Which lines exist:
  - without a relay: every combination of the folding unit, up to three stackers, the perfect
    binder, the cover sheet unit, the stapler and the booklet maker; the inserter in front of a
    line that ends in a stapler; the ring binder in front of up to three stackers, the cover sheet
    unit and an end finisher (the trimmer may follow its booklet maker);
  - with a relay: the relay alone or with a folding unit only; the relay in front of a perfect
    binder line (folding unit, up to two stackers, the cover sheet unit and an end finisher, the
    trimmer after a booklet maker); the relay in front of a ring binder with at most one stacker
    and an end finisher.
A line must fit the canvas and be drawn in at most seven bitmaps.

Output marks: most marks are drawn in their own place for each relay; the trays of units that stand
first in the line (the folding unit alone, the ring binder, the first stacker) and the relay's own
trays are drawn once and moved left by the relay's width.
"""
import sys

EXIT_X = 480        # the engine's left edge: the first unit stands left of it
DRAW_SHIFT = 56     # every bitmap is drawn this far left of its place, so that the engine with its
                    # panel stands in the middle of the view the pages scroll to; a line's far left
                    # end may then run off the canvas's left edge
MODULE = 64         # width of every unit but the relay
LEFT_LIMIT = 16     # the line must end right of this
MAX_LAYERS = 7      # bitmaps a finisher row may hold
MAX_FINISHERS = 53  # finisher keys an output row may hold

RELAYS = [(0, 0), (0x20000, 36), (0x40000, 52), (0x80000, 76)]
STACKER_BITS = (0, 0x100, 0x200, 0x400)
FOLD, RING, BINDER, COVER, INSERTER, TRIMMER = 0x40, 0x10000, 0x4000, 0x2000, 0x20, 0x1000
STAPLER, SADDLE = 0x10, 0x800

# Output keys and the tray each marks.
OUTPUTS = {
    0x1: "fold_tray", 0x2: "cover_tray", 0x8: "stacker1_tray", 0x10: "stacker2_tray", 0x20: "inserter_top_tray",
    0x40: "relay_tray", 0x80: "top_tray", 0x400: "shift_tray", 0x800: "trimmer_tray", 0x1000: "stacker_tray",
    0x2000: "stacker3_tray", 0x4000: "ring_top_tray", 0x8000: "booklet_tray_mark", 0x10000: "cover1",
    0x20000: "cover2", 0x40000: "cover3", 0x80000: "cover4", 0x100000: "cover5", 0x200000: "ring_tray",
    0x400000: "binder_tray", 0x800000: "fold_exit_tray",
}
# Rows of each output key in the table.
OUTPUT_ROWS = {
    0x1: 5, 0x2: 20, 0x8: 18, 0x10: 18, 0x20: 8, 0x40: 8, 0x80: 26, 0x400: 83, 0x800: 83, 0x1000: 35,
    0x2000: 5, 0x4000: 5, 0x8000: 76, 0x10000: 88, 0x20000: 88, 0x40000: 5, 0x80000: 5, 0x100000: 5,
    0x200000: 4, 0x400000: 39, 0x800000: 82,
}
# Marks drawn once and moved left by the relay's width (the relay's own trays are not moved).
SHIFTED = {"fold_tray", "ring_tray", "ring_top_tray", "stacker1_tray", "relay_tray"}

# Bitmap ids the examples of the view fix: (part, relay width, slot) -> id.
PINNED = {
    ("stapler", 0, 0): 104, ("fold_last", 0, 0): 108, ("stacker", 0, 0): 109, ("stacker", 0, 1): 132,
    ("stacker", 0, 2): 136, ("saddle", 0, 0): 110, ("binder", 0, 0): 111, ("binder", 0, 1): 112,
    ("stapler", 0, 1): 113, ("fold", 0, 0): 115, ("stapler", 0, 2): 116, ("relay3", 76, None): 151,
    ("binder", 76, 1): 218, ("fold", 76, 0): 220, ("booklet", 76, 2): 233, ("booklet_stapler", 76, 2): 235,
    ("relay_top", 76, None): 236,
}
PINNED_MARKS = {("fold_tray", 0, 0): 490, ("ring_tray", 0, 0): 443}  # the image; its mask is the next id
UNIT_IDS = list(range(104, 413))
MARK_IDS = list(range(439, 451)) + list(range(470, 500)) + list(range(530, 673))


def lines():
    """Every line the machine can have: (relay bit, relay width, units)."""
    for relay, width in RELAYS:
        for inserter in (0, INSERTER):
            for fold in (0, FOLD, 0x80):
                for ring in (0, RING):
                    for stackers in range(4):
                        for binder in (0, BINDER):
                            for cover in (0, COVER):
                                for end in ("", "s", "a", "sa"):
                                    for trimmer in ((0, TRIMMER) if "a" in end else (0,)):
                                        u = dict(relay=relay, width=width, inserter=inserter, fold=fold, ring=ring,
                                                 stackers=stackers, binder=binder, cover=cover, end=end,
                                                 trimmer=trimmer)
                                        if key_of(u) and offered(u):
                                            yield u


def key_of(u):
    return (u["relay"] | u["inserter"] | u["fold"] | u["ring"] | STACKER_BITS[u["stackers"]] | u["binder"] |
            u["cover"] | u["trimmer"] | (STAPLER if "s" in u["end"] else 0) | (SADDLE if "a" in u["end"] else 0))


def offered(u):
    ring_line = u["ring"] and not (u["fold"] or u["binder"] or u["inserter"]) and u["end"]
    if not u["relay"]:
        if u["ring"]:
            return bool(ring_line)
        if u["inserter"] and u["end"] not in ("s", "sa"):
            return False
        return not u["trimmer"]
    key = key_of(u)
    if key in (u["relay"], u["relay"] | FOLD, u["relay"] | 0x80):
        return True
    if u["inserter"]:
        return False
    if u["ring"]:
        return bool(ring_line) and u["stackers"] <= 1 and not u["cover"]
    return bool(u["binder"]) and u["stackers"] <= 2 and u["end"] != ""


def layout(u):
    """(layers [(part, slot)], marks {tray: slot}, slots used)."""
    slot, units, marks = 0, [], {}
    if u["inserter"]:
        units.append(("inserter", slot))
        for tray in ("cover1", "cover2", "cover3", "cover4", "cover5", "inserter_top_tray"):
            marks[tray] = slot
        slot += 1
    if u["fold"]:
        units.append(("fold", slot))
        marks["fold_exit_tray"] = slot
        slot += 1
    if u["ring"]:
        units.append(("ring", slot))
        marks["ring_tray"] = marks["ring_top_tray"] = slot
        slot += 1
    for i in range(u["stackers"]):
        units.append(("stacker", slot))
        marks["stacker%d_tray" % (i + 1)] = slot
        slot += 1
    if u["binder"]:
        units.append(("binder_cover" if u["cover"] else "binder", slot))
        marks["binder_tray"] = slot
        if u["cover"]:
            marks["cover_tray"] = slot
        slot += 1
    if u["cover"] and not u["binder"]:
        units.append(("cover", slot))
        marks["cover_tray"] = slot
        slot += 1
    end = u["end"]
    if end:
        trim = "_trim" if u["trimmer"] else ""
        if end == "s":
            units.append(("stapler", slot))
        elif end == "a":
            units.append(("saddle" + trim, slot))
        else:
            units += [("booklet" + trim, slot), ("booklet_stapler", slot)]
        if "s" in end:
            marks["top_tray"] = marks["stacker_tray"] = marks["shift_tray"] = slot
        if "a" in end:
            marks["booklet_tray_mark"] = slot
        slot += 1
        if u["trimmer"]:
            marks["trimmer_tray"] = slot
            slot += 1
    if len(units) == 1 and units[0][0] == "fold":
        units[0] = ("fold_last", units[0][1])
        marks["fold_tray"] = units[0][1]
    layers = []
    if u["relay"]:
        layers.append(("relay%d" % [r for r, _ in RELAYS].index(u["relay"]), None))
    # The perfect binder stands behind the folding unit in the picture.
    layers += sorted(units, key=lambda p: 0 if p[0].startswith("binder") else 1)
    if u["relay"] == 0x80000:
        layers.append(("relay_top", None))
        marks["relay_tray"] = None
    return layers, marks, slot


def main():
    out = sys.argv[sys.argv.index("-o") + 1]
    configs = []
    for u in lines():
        layers, marks, slots = layout(u)
        if EXIT_X - u["width"] - MODULE * slots < LEFT_LIMIT or len(layers) > MAX_LAYERS:
            continue
        configs.append((key_of(u), u, layers, marks))
    configs.sort(key=lambda c: c[0])
    keys = [c[0] for c in configs]
    if len(set(keys)) != len(keys):
        sys.exit("printer_line.py: two lines with one key")

    # Unit bitmaps: one per part, relay width and slot.
    parts = sorted({(p, u["width"], s) for _, u, layers, _ in configs for p, s in layers},
                   key=lambda k: (k not in PINNED, k[0], k[1], -1 if k[2] is None else k[2]))
    free = iter(i for i in UNIT_IDS if i not in PINNED.values())
    part_ids = {k: PINNED.get(k) or next(free) for k in parts}
    # Mark bitmaps: a colour image and its mask, per tray and slot (and relay width where not moved).
    used_trays = set(OUTPUTS.values())
    def mark_key(tray, slot, width):
        return (tray, slot if slot is not None else 0, 0 if tray in SHIFTED or tray == "relay_tray" else width)
    marks = sorted({mark_key(t, s, u["width"]) for _, u, _, mk in configs for t, s in mk.items() if t in used_trays},
                   key=lambda k: (k not in PINNED_MARKS, k))
    pinned_ids = {i for v in PINNED_MARKS.values() for i in (v, v + 1)}
    pool = [i for i in list(free) + MARK_IDS if i not in pinned_ids]
    mark_ids = {}
    for k in marks:
        if k in PINNED_MARKS:
            mark_ids[k] = (PINNED_MARKS[k], PINNED_MARKS[k] + 1)
        else:
            if len(pool) < 2:
                sys.exit("printer_line.py: more output marks than ids")
            mark_ids[k] = (pool.pop(0), pool.pop(0))
    if pool:
        sys.exit("printer_line.py: %d bitmap ids left without a picture" % len(pool))

    with open(out + "/printer_line.pic", "w") as f:
        f.write("# Written by printer_line.py: every unit and output mark in every place.\n")
        for (part, width, slot), id_ in sorted(part_ids.items(), key=lambda kv: kv[1]):
            x = EXIT_X - width if slot is None else EXIT_X - width - MODULE * (slot + 1)
            f.write("use %s %d %d\n" % (part, id_, x - DRAW_SHIFT))
        for (tray, slot, width), (image, mask) in sorted(mark_ids.items(), key=lambda kv: kv[1]):
            x = EXIT_X - 76 if tray == "relay_tray" else EXIT_X - width - MODULE * (slot + 1)
            f.write("use %s %d %d %d\n" % (tray, image, x - DRAW_SHIFT, mask))

    rows = ["    {0x%X, {%s}}," % (key, ", ".join(str(part_ids[(p, u["width"], s)]) for p, s in layers))
            for key, u, layers, _ in configs]

    outs = []
    for out_key in sorted(OUTPUTS):
        tray = OUTPUTS[out_key]
        groups = {}
        for key, u, _, mk in configs:
            if tray in mk:
                shift = u["width"] if tray in SHIFTED and tray != "relay_tray" else 0
                groups.setdefault((mark_ids[mark_key(tray, mk[tray], u["width"])], shift), []).append(key)
        parts_of = {g: -(-len(v) // MAX_FINISHERS) for g, v in groups.items()}
        spare = OUTPUT_ROWS[out_key] - sum(parts_of.values())
        if spare < 0 or OUTPUT_ROWS[out_key] > sum(len(v) for v in groups.values()):
            sys.exit("printer_line.py: output 0x%X cannot have %d rows" % (out_key, OUTPUT_ROWS[out_key]))
        # The rows of the line without a relay and of the widest relay stay whole; others are split
        # where the table gives the key more rows.
        while spare:
            splittable = [g for g in groups if parts_of[g] < len(groups[g]) and g[1] not in (0, 76)] or \
                         [g for g in groups if parts_of[g] < len(groups[g])]
            g = max(splittable, key=lambda g: (len(groups[g]) / parts_of[g], -g[1]))
            parts_of[g] += 1
            spare -= 1
        for (ids, shift), finishers in sorted(groups.items(), key=lambda kv: (kv[0][1], kv[0][0])):
            n = parts_of[(ids, shift)]
            for i in range(n):
                chunk = finishers[i * len(finishers) // n:(i + 1) * len(finishers) // n]
                outs.append("    {0x%X, {%s}, {{%d, SRCAND}, {%d, SRCINVERT}}, %d}," %
                            (out_key, ", ".join("0x%X" % b for b in chunk), ids[1], ids[0], shift))
    with open(out + "/printer_line.inc", "w") as f:
        f.write("// Written by printer_line.py: the finishing lines the machine can have.\n")
        f.write("const FinisherRow kFinisherRows[] = {\n%s\n};\n" % "\n".join(rows))
        f.write("const OutputRow kOutputRows[] = {\n%s\n};\n" % "\n".join(outs))


if __name__ == "__main__":
    main()
