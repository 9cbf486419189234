#!/usr/bin/env python3
"""Writes the setup's file lists: the File commands that install the payload and the
Delete/RMDir commands that take exactly those files away again, and the payload's size.

usage: payload_list.py OUT_DIR TREE [FILE...]
TREE is a folder copied as it is into the installation folder (the installation/ payload);
each FILE goes to the top of the installation folder (the programs, the help files).
Both lists come from the same walk, so what the uninstaller removes cannot drift from what
the installer wrote.
"""
import os
import sys


def nsis_quote(text):
    # makensis reads $ as a variable and "..." as the string's end.
    return '"' + text.replace('$', '$$').replace('"', '$\\"') + '"'


def main():
    out_dir, tree, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    by_folder = {'': [os.path.abspath(f) for f in files]}
    for root, dirs, names in os.walk(tree):
        dirs.sort()
        rel = os.path.relpath(root, tree)
        folder = '' if rel == '.' else rel.replace('/', '\\')
        by_folder.setdefault(folder, [])
        by_folder[folder] += [os.path.abspath(os.path.join(root, n)) for n in sorted(names)]

    install, uninstall, total = [], [], 0
    for folder in sorted(by_folder):
        target = '$INSTDIR' + ('\\' + folder if folder else '')
        install.append('SetOutPath "%s"' % target)
        for path in by_folder[folder]:
            install.append('File %s' % nsis_quote(path))
            uninstall.append('Delete "%s\\%s"' % (target, os.path.basename(path)))
            total += os.path.getsize(path)
    # Deepest folders first; RMDir without /r leaves a folder that still holds the user's
    # own files (the tables in Data, for one).
    for folder in sorted((f for f in by_folder if f), key=lambda f: -f.count('\\')):
        uninstall.append('RMDir "$INSTDIR\\%s"' % folder)

    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, 'install_files.nsh'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(install) + '\n')
    with open(os.path.join(out_dir, 'payload_size.nsh'), 'w', encoding='utf-8') as f:
        f.write('!define PAYLOAD_KB %d\n' % ((total + 1023) // 1024))
    with open(os.path.join(out_dir, 'uninstall_files.nsh'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(uninstall) + '\n')


if __name__ == '__main__':
    main()
