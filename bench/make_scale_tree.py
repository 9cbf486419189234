#!/usr/bin/env python3
"""Makes the scale benchmark's tree once: 1,000,000 files in 1,000 folders (10 folders of
100 sub-folders, 1,000 files each). Every file is sparse: it claims between 1 and 2 MiB,
so a large-file scan with a limit of 1 MB lists every one of them, sizes spread so that a
sort has work to do, yet the tree takes only its folders' and inodes' room on the disk.
Writes into a temporary sibling and renames it at the end, so an interrupted run leaves
no half tree behind.
  make_scale_tree.py <dest> [files]"""
import os
import shutil
import sys

MIB = 1 << 20


def main(dest, files=1_000_000):
    if os.path.isdir(dest):
        return
    work = dest + ".part"
    shutil.rmtree(work, ignore_errors=True)
    per_folder = 1000
    folders = (files + per_folder - 1) // per_folder
    n = 0
    for k in range(folders):
        d = os.path.join(work, "top%02d" % (k // 100), "sub%02d" % (k % 100))
        os.makedirs(d)
        for _ in range(min(per_folder, files - n)):
            n += 1
            fd = os.open(os.path.join(d, "file%07d.dat" % n), os.O_CREAT | os.O_WRONLY, 0o644)
            os.ftruncate(fd, MIB + 1 + (n * 7919) % MIB)
            os.close(fd)
    os.rename(work, dest)


if __name__ == "__main__":
    main(sys.argv[1], *(int(a) for a in sys.argv[2:3]))
