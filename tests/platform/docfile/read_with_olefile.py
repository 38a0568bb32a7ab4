#!/usr/bin/python3
"""Lists a compound file as an independent reader (olefile) sees it, one line per
element, sorted: "<path>|storage|<clsid>" or "<path>|stream|<size>|<sha256>".
The first line is "root|<clsid>". Exit 2 when the file is not a compound file."""
import hashlib
import sys

import olefile

path = sys.argv[1]
if not olefile.isOleFile(path):
    print("not a compound file", file=sys.stderr)
    sys.exit(2)
ole = olefile.OleFileIO(path)
lines = []
for entry in ole.listdir(streams=True, storages=True):
    name = "/".join(entry)
    kind = ole.get_type(entry)
    if kind == olefile.STGTY_STORAGE:
        lines.append("%s|storage|%s" % (name, ole.getclsid(entry).lower()))
    elif kind == olefile.STGTY_STREAM:
        data = ole.openstream(entry).read()
        lines.append("%s|stream|%d|%s" % (name, len(data), hashlib.sha256(data).hexdigest()))
print("root|%s" % ole.root.clsid.lower())
for line in sorted(lines):
    print(line)
