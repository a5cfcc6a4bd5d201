#!/usr/bin/env python3
"""Writes the JSON object read from standard input as a property list.

usage: write_plist.py binary|xml OUTPUT
"""
import json
import plistlib
import sys

fmt = {"binary": plistlib.FMT_BINARY, "xml": plistlib.FMT_XML}[sys.argv[1]]
with open(sys.argv[2], "wb") as out:
    plistlib.dump(json.load(sys.stdin), out, fmt=fmt)
