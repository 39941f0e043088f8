#!/usr/bin/env python3
"""The printer view's production line: which finishing units the machine can have, where each one
stands, and the bitmap of every unit in every place and state.

Writes, into the folder named by -o:
  printer_line.pic   one "use" line per bitmap, drawn by bmpgen with the parts of printer_parts.pic
  printer_line.inc   the finisher and output tables that DrawPrinterView reads

The paper leaves the engine on its left and passes the units in this order: relay unit, folding
unit, perfect binder, stream punch, ring binder, stackers, then the end finisher (stapler, saddle
unit or both) with the inserter on top and the trimmer after it. Every unit but the relay is one
module wide, so a unit's place is the relay's width plus a number of modules; an output tray's mark
is drawn for the line without a relay and moved left by the relay's width.
"""
import sys

EXIT_X = 600        # the engine's left edge: the first unit stands left of it
MODULE = 64         # width of every unit but the relay
LEFT_LIMIT = 16     # the line must end right of this
MAX_LAYERS = 7      # bitmaps a finisher row may hold

RELAYS = [(0, 0), (0x20000, 36), (0x40000, 52), (0x80000, 76)]
FOLDS = [0, 0x40, 0x80]

# Ids the examples of the view fix: (part, base, slot) -> id.
PINNED = {
    ("stapler", 0, 0): 104, ("fold_last", 0, 0): 108, ("stacker", 0, 0): 109, ("stacker", 0, 1): 132,
    ("stacker", 0, 2): 136, ("saddle", 0, 0): 110, ("binder", 0, 0): 111, ("binder", 0, 1): 112,
    ("stapler", 0, 1): 113, ("fold", 0, 0): 115, ("stapler", 0, 2): 116, ("relay3", 76, 0): 151,
    ("binder", 76, 1): 218, ("fold", 76, 0): 220, ("booklet", 76, 2): 233, ("stapler", 76, 2): 235,
    ("booklet_tray", 76, 2): 236,
}
PINNED_MARKS = {("fold_tray", 0): 490, ("ring_tray", 0): 443}
FINISHER_IDS = [i for i in range(104, 413)]
MARK_IDS = [i for i in range(439, 451, 2)] + [i for i in range(470, 500, 2)] + [i for i in range(530, 672, 2)]

# Output keys and the mark of each: (mark part, unit it belongs to).
OUTPUTS = {
    0x1: "fold_tray", 0x800000: "fold_tray", 0x2: "top_tray", 0x8: "stacker_tray", 0x20: "stacker1_tray",
    0x40: "stacker2_tray", 0x80: "stacker3_tray", 0x400: "relay_tray", 0x1000: "trimmer_tray",
    0x8000: "booklet_tray_mark", 0x400000: "binder_tray", 0x200000: "ring_tray",
    0x10000: "cover1", 0x20000: "cover2", 0x40000: "cover3", 0x80000: "cover4", 0x100000: "cover5",
}


def configurations():
    """Every finishing line the machine can have: (finisher bits, base, [(part, slot)], {mark: slot})."""
    for relay_bit, base in RELAYS:
        for fold in FOLDS:
            for binder in (0, 0x4000):
                for cover in ((0, 0x2000) if binder else (0,)):
                    for punch in (0, 0x8000):
                        for ring in (0, 0x10000):
                            for stackers in range(4):
                                for end in ("", "s", "a", "sa"):
                                    for pi in ((0, 0x20) if end else (0,)):
                                        for kit in ((0, 0x1000) if "a" in end else (0,)):
                                            yield from line(relay_bit, base, fold, binder, cover, punch, ring,
                                                            stackers, end, pi, kit)


def line(relay_bit, base, fold, binder, cover, punch, ring, stackers, end, pi, kit):
    bits = relay_bit | fold | binder | cover | punch | ring | kit | pi
    bits |= (0, 0x100, 0x200, 0x400)[stackers]
    bits |= (0x10 if "s" in end else 0) | (0x800 if "a" in end else 0)
    if not bits:
        return
    slot = 0
    layers, marks = [], {}
    if relay_bit:
        layers.append(("relay%d" % (RELAYS.index((relay_bit, base))), None))
        if relay_bit == 0x80000:
            marks["relay_tray"] = None
    # Positions along the paper path; the drawing order below puts the binder before the folding unit.
    fold_slot = binder_slot = None
    if fold:
        fold_slot, slot = slot, slot + 1
        marks["fold_tray"] = fold_slot
    if binder:
        binder_slot, slot = slot, slot + 1
        marks["binder_tray"] = binder_slot
    if binder:
        layers.append(("binder_cover" if cover else "binder", binder_slot))
    if fold:
        followed = binder or punch or ring or stackers or end
        layers.append(("fold" if followed else "fold_last", fold_slot))
    if punch:
        layers.append(("punch", slot))
        slot += 1
    if ring:
        layers.append(("ring", slot))
        marks["ring_tray"] = slot
        slot += 1
    for i in range(stackers):
        layers.append(("stacker", slot))
        marks["stacker%d_tray" % (i + 1)] = slot
        slot += 1
    if end:
        top = "_pi" if pi else ""
        if end == "s":
            layers.append(("stapler" + top, slot))
        elif end == "a":
            layers.append(("saddle" + top, slot))
        else:
            layers += [("booklet", slot), ("stapler" + top, slot), ("booklet_tray", slot)]
        if "s" in end:
            marks["top_tray"] = slot
            marks["stacker_tray"] = slot
        if "a" in end:
            marks["booklet_tray_mark"] = slot
        if pi:
            for n in range(1, 6):
                marks["cover%d" % n] = slot
        slot += 1
        if kit:
            layers.append(("trimmer", slot))
            marks["trimmer_tray"] = slot
            slot += 1
    if EXIT_X - base - MODULE * slot < LEFT_LIMIT or len(layers) > MAX_LAYERS:
        return
    yield bits, base, layers, marks


def main():
    out = sys.argv[sys.argv.index("-o") + 1]
    configs = list(configurations())
    keys = [c[0] for c in configs]
    if len(set(keys)) != len(keys):
        sys.exit("printer_line.py: two lines with one key")
    # Finisher bitmaps: one per part, base and slot.
    parts = {}
    for bits, base, layers, marks in configs:
        for part, slot in layers:
            key = (part, base, slot or 0) if slot is not None else (part, base, 0)
            parts.setdefault(key, None)
    free = iter([i for i in FINISHER_IDS if i not in PINNED.values()])
    for key in sorted(parts, key=lambda k: (k not in PINNED, k[0], k[1], k[2])):
        if key in PINNED:
            parts[key] = PINNED[key]
        else:
            parts[key] = next(free, None)
            if parts[key] is None:
                sys.exit("printer_line.py: more finisher bitmaps than ids")
    # Mark bitmaps: one pair per mark and slot of the line without a relay.
    marks = {}
    for bits, base, layers, mk in configs:
        for mark, slot in mk.items():
            marks.setdefault((mark, slot if slot is not None else 0), None)
    free_marks = iter([i for i in MARK_IDS if i not in PINNED_MARKS.values()])
    for key in sorted(marks, key=lambda k: (k not in PINNED_MARKS, k[0], k[1])):
        marks[key] = PINNED_MARKS.get(key) or next(free_marks, None)
        if marks[key] is None:
            sys.exit("printer_line.py: more output marks than ids")

    with open(out + "/printer_line.pic", "w") as f:
        f.write("# Written by printer_line.py: every unit in every place and state.\n")
        for (part, base, slot), id_ in sorted(parts.items(), key=lambda kv: kv[1]):
            x = EXIT_X - base if part.startswith("relay") else EXIT_X - base - MODULE * (slot + 1)
            f.write("use %s %d %d\n" % (part, id_, x))
        for (mark, slot), id_ in sorted(marks.items(), key=lambda kv: kv[1]):
            x = EXIT_X - RELAYS[-1][1] if mark == "relay_tray" else EXIT_X - MODULE * (slot + 1)
            f.write("use %s %d %d\n" % (mark, id_, x))

    rows = []
    for bits, base, layers, mk in sorted(configs):
        ids = [parts[(p, base, s or 0)] for p, s in layers]
        rows.append("    {0x%X, {%s}}," % (bits, ", ".join(str(i) for i in ids)))
    # Output rows: the lines sharing one mark and shift, at most 53 a row.
    groups = {}
    for bits, base, layers, mk in sorted(configs):
        for key, mark in OUTPUTS.items():
            if mark in mk:
                slot = mk[mark] if mk[mark] is not None else 0
                shift = 0 if mark == "relay_tray" else base
                groups.setdefault((key, marks[(mark, slot)], shift), []).append(bits)
    outs = []
    for (key, image, shift), finishers in sorted(groups.items()):
        for at in range(0, len(finishers), 53):
            chunk = finishers[at:at + 53]
            outs.append("    {0x%X, {%s}, {{%d, SRCAND}, {%d, SRCINVERT}}, %d}," %
                        (key, ", ".join("0x%X" % b for b in chunk), image + 1, image, shift))
    with open(out + "/printer_line.inc", "w") as f:
        f.write("// Written by printer_line.py: the finishing lines the machine can have.\n")
        f.write("const FinisherRow kFinisherRows[] = {\n%s\n};\n" % "\n".join(rows))
        f.write("const OutputRow kOutputRows[] = {\n%s\n};\n" % "\n".join(outs))


if __name__ == "__main__":
    main()
