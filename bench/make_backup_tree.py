#!/usr/bin/env python3
"""Makes the backup benchmark's tree: FILES files in 100 folders, about MB megabytes, half
of the bytes text that packs well and half random bytes that do not.

  make_backup_tree.py <folder> [files] [megabytes]
"""
import os
import random
import sys

root = sys.argv[1]
files = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
total = (int(sys.argv[3]) if len(sys.argv) > 3 else 1000) << 20
rng = random.Random(7)
words = [("".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))).encode()
         for _ in range(4000)]
text_pool = b" ".join(rng.choice(words) for _ in range(2_000_000))
noise_pool = os.urandom(8 << 20)
average = total // files
for i in range(files):
    folder = os.path.join(root, "d%03d" % (i % 100))
    os.makedirs(folder, exist_ok=True)
    size = max(1, int(rng.expovariate(1.0 / average)))
    size = min(size, 8 << 20)
    if i % 2:
        start = rng.randrange(0, len(noise_pool) - size) if size < len(noise_pool) else 0
        data = noise_pool[start:start + size]
    else:
        start = rng.randrange(0, len(text_pool) - size) if size < len(text_pool) else 0
        data = text_pool[start:start + size]
    with open(os.path.join(folder, "f%05d.%s" % (i, "bin" if i % 2 else "txt")), "wb") as f:
        f.write(data)
