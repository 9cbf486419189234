#!/usr/bin/env python3
"""Compares the duplicate sets of our finder (run under Wine, Windows paths, one set per
line with tab-separated paths) with those of jdupes (sets separated by blank lines; Linux
paths natively, Windows paths below the same tree when it ran under Wine). Paths are made
relative to the tree; hard links of one file stand as one path (the smallest of its
names), because both tools count them as one file; sets left with fewer than two files
are dropped. Prints a report; exit status 1 when the sets differ.
  compare_dups.py <ours> <jdupes> <linux tree> <windows tree>"""
import os
import sys


def canonical_names(root):
    by_inode = {}
    for d, _, files in os.walk(root):
        for f in files:
            p = os.path.join(d, f)
            st = os.lstat(p)
            if st.st_nlink > 1:
                rel = os.path.relpath(p, root)
                key = (st.st_dev, st.st_ino)
                by_inode[key] = min(by_inode.get(key, rel), rel)
    out = {}
    for d, _, files in os.walk(root):
        for f in files:
            p = os.path.join(d, f)
            st = os.lstat(p)
            if st.st_nlink > 1:
                out[os.path.relpath(p, root)] = by_inode[(st.st_dev, st.st_ino)]
    return out


def normalise(sets, canon):
    out = set()
    for s in sets:
        c = frozenset(canon.get(p, p) for p in s)
        if len(c) >= 2:
            out.add(c)
    return out


def main(ours_file, theirs_file, linux_root, windows_root):
    win = windows_root.rstrip("\\").lower() + "\\"
    ours = []
    with open(ours_file, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            s = []
            for p in line.split("\t"):
                if not p.lower().startswith(win):
                    sys.exit("our path outside the tree: " + p)
                s.append(p[len(win):].replace("\\", "/"))
            ours.append(s)
    theirs, cur = [], []
    lin = os.path.abspath(linux_root)
    with open(theirs_file, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line:
                if cur:
                    theirs.append(cur)
                cur = []
                continue
            if line.lower().startswith(win):  # the peer run under Wine
                cur.append(line[len(win):].replace("\\", "/"))
            else:
                cur.append(os.path.relpath(os.path.abspath(line), lin))
    if cur:
        theirs.append(cur)
    canon = canonical_names(lin)
    a, b = normalise(ours, canon), normalise(theirs, canon)
    print("sets: ours %d, jdupes %d (after joining hard links)" % (len(a), len(b)))
    print("files in sets: ours %d, jdupes %d" % (sum(map(len, a)), sum(map(len, b))))
    if a == b:
        print("same duplicate sets")
        return 0
    only_ours, only_theirs = sorted(map(sorted, a - b)), sorted(map(sorted, b - a))
    print("MISMATCH: %d sets only in ours, %d only in jdupes" % (len(only_ours), len(only_theirs)))
    for title, sets in (("only in ours", only_ours), ("only in jdupes", only_theirs)):
        for s in sets[:10]:
            print("  %s: %s" % (title, "  ".join(s)))
    return 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
