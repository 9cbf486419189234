#!/usr/bin/env python3
"""Makes the scan benchmark's tree once: 200 folders of 99 sub-folders each (20,000
folders), 10 files in every folder (200,000 files), about 3% of them named like junk.
Writes into a temporary sibling and renames it at the end, so an interrupted run leaves
no half tree behind."""
import os
import shutil
import sys

JUNK = ["a.tmp", "b.bak", "~c.doc", "d.old", "e.chk", "f.do~"]
PLAIN = [".txt", ".doc", ".jpg", ".dll", ".exe", ".htm", ".ini", ".dat", ".log", ""]


def main(dest):
    if os.path.isdir(dest):
        return
    work = dest + ".part"
    shutil.rmtree(work, ignore_errors=True)
    n = 0
    for top in range(200):
        top_dir = os.path.join(work, "top%03d" % top)
        dirs = [top_dir] + [os.path.join(top_dir, "sub%02d" % s) for s in range(99)]
        for d in dirs:
            os.makedirs(d)
            for f in range(10):
                n += 1
                if n % 33 == 0:
                    name = "j%d%s" % (n, JUNK[n % len(JUNK)])
                else:
                    name = "file%d%s" % (n, PLAIN[n % len(PLAIN)])
                os.close(os.open(os.path.join(d, name), os.O_CREAT | os.O_WRONLY, 0o644))
    os.rename(work, dest)


if __name__ == "__main__":
    main(sys.argv[1])
