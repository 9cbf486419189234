#!/usr/bin/env python3
"""Makes the duplicates benchmark's tree once: 500 folders (50 of 10 sub-folders each)
with 50,000 files, about 2 GB. Sizes are mixed (mostly 1 to 32 KiB, some up to 128 KiB,
a few of 1 to 2 MiB) and rounded so that many unrelated files share a size. A fifth of
the files are not originals: plain copies (other name or the same name elsewhere), hard
links, copies that differ only in the last byte, and copies that differ only in the
middle (same head and tail). Some files are empty. Writes into a temporary sibling and
renames it at the end, so an interrupted run leaves no half tree behind."""
import os
import random
import shutil
import sys

FILES = 50_000
POOL = 32 * 1024 * 1024


def size_of(rng):
    r = rng.random()
    if r < 0.80:
        return rng.randint(4, 128) * 256            # 1 to 32 KiB, 125 sizes
    if r < 0.99:
        return rng.randint(32, 128) * 1024          # 32 to 128 KiB
    return rng.randint(1024, 2048) * 1024           # 1 to 2 MiB


def main(dest):
    if os.path.isdir(dest):
        return
    work = dest + ".part"
    shutil.rmtree(work, ignore_errors=True)
    rng = random.Random(20261213)
    pool = rng.randbytes(POOL)
    folders = []
    for top in range(50):
        for sub in range(10):
            d = os.path.join(work, "top%02d" % top, "sub%d" % sub)
            os.makedirs(d)
            folders.append(d)

    count = 0
    originals = []  # (path, size)

    def place(name):
        nonlocal count
        count += 1
        return os.path.join(folders[rng.randrange(len(folders))], "%s_%d" % (name, count))

    def write(path, data):
        with open(path, "wb") as f:
            f.write(data)

    def content(size):
        # A unique head, then random bytes from the pool.
        head = b"%016d" % count
        off = rng.randrange(POOL - size) if size < POOL else 0
        return (head + pool[off:off + size])[:size]

    n_orig = FILES * 4 // 5
    exts = [".txt", ".jpg", ".doc", ".dat", ".bin", ".mp3", ""]
    for _ in range(n_orig - 200):
        size = size_of(rng)
        path = place("f") + rng.choice(exts)
        write(path, content(size))
        originals.append((path, size))
    for _ in range(200):  # empty files: never duplicates
        write(place("empty") + ".log", b"")

    copies = FILES - n_orig
    kinds = ["copy"] * 80 + ["link"] * 6 + ["last"] * 8 + ["middle"] * 6
    for _ in range(copies):
        src, size = originals[rng.randrange(len(originals))]
        kind = rng.choice(kinds)
        if kind == "copy" and rng.random() < 0.3:  # the same name in another folder
            d = folders[rng.randrange(len(folders))]
            path = os.path.join(d, os.path.basename(src))
            if os.path.exists(path):
                path = place("c")
        else:
            path = place("c") + ".bak"
        if kind == "link":
            os.link(src, path)
            continue
        with open(src, "rb") as f:
            data = bytearray(f.read())
        if kind == "last":
            data[-1] ^= 0x01
        elif kind == "middle" and size >= 16 * 1024:
            data[size // 2] ^= 0x80
        write(path, data)
    os.rename(work, dest)


if __name__ == "__main__":
    main(sys.argv[1])
