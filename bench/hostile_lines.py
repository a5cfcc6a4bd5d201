"""Lines a hostile tablet sends: every message case, each wrapped in the envelope and then
broken in one of many ways (wrong kinds, two case names, bad escapes, invalid UTF-8,
numbers out of range, deep nesting, cut short, foreign versions), some carrying 1 to 3 MB
of text or Base64. None of them asks the helper to act on anything outside it: paths are
refused by the path rule or do not exist, commands do not decode."""

import base64
import json
import random

# Every case of the message set, the tablet's and the helper's.
CASES = [
    "hello", "appList", "openApp", "result", "runningApps", "usage", "status", "storage", "wallpaper",
    "batteries", "calendar", "controls", "control", "bookmarks", "bookmarkSource", "importBookmarks",
    "openURL", "desktop", "openPath", "revealPath", "listFolder", "folder", "thumbnails", "thumbnail",
    "preview", "readRange", "fetchChunk", "chunk", "rangeData", "previewData", "extras", "quit",
    "nowPlaying", "media", "music", "musicApp", "musicPlaylists", "musicTracks", "musicArtwork",
    "musicAlbums", "recentFiles", "downloads", "clipboard", "setClipboard", "want", "ping", "pong",
]

_MISSING = "/nonexistent-kest-bench/"


def _payload(case, text, blob):
    """A payload of the case's own shape around `text` (a string) and `blob` (Base64)."""
    missing = _MISSING + text
    refused = "/../" + text
    item = {"path": missing, "name": "x", "kind": "file"}
    shapes = {
        "hello": {"device": text},
        "appList": {"apps": [{"name": text, "bundleID": "x", "icon": blob}]},
        "openApp": {"bundleID": text},
        "result": {"ok": False, "reason": text},
        "runningApps": {"bundleIDs": [text]},
        "usage": {"scores": {text: 1}},
        "status": {"_0": {"cpu": 0.5, "memory": 0.5, "memoryUsedGB": 1, "memoryTotalGB": 2, "name": text}},
        "storage": {"volumes": [{"name": text, "isInternal": True, "totalBytes": 1, "freeBytes": 1}]},
        "wallpaper": {"jpeg": blob},
        "batteries": {"_0": [{"name": text, "percent": 1, "charging": False, "symbol": "x"}]},
        "calendar": {"_0": [{"title": text, "start": 0, "end": 1, "allDay": False, "color": [0, 0, 0],
                             "calendar": "x"}]},
        "controls": {"_0": {"canOpenApps": True, "outputs": [], "wifiName": text}},
        # The commands are given payloads that do not decode: none may act on the machine.
        "control": {"_0": {"mute": {"_0": text}}},
        "bookmarks": {"_0": [{"id": "1", "title": text, "url": "x"}]},
        "bookmarkSource": {"_0": {"installed": [text], "readable": True}},
        "importBookmarks": {"_0": text},
        "openURL": {"_0": text},
        "desktop": {"_0": [item]},
        "openPath": {"_0": refused},
        "revealPath": {"_0": refused},
        "listFolder": {"_0": missing},
        "folder": {"path": "x", "items": [item]},
        "thumbnails": {"_0": [missing, _MISSING]},
        "thumbnail": {"path": text, "png": blob},
        "preview": {"_0": missing},
        "readRange": {"path": missing, "offset": 0, "length": 1048576},
        "fetchChunk": {"id": text, "offset": 0, "length": 1048576},
        "chunk": {"id": text, "offset": 0, "data": blob},
        "rangeData": {"path": text, "offset": 0, "data": blob},
        "previewData": {"_0": {"path": "x", "name": text, "file": blob}},
        "extras": {"_0": {"appTime": [], "processes": [{"name": text, "pid": 2, "cpu": 1, "memMB": 1}],
                          "renders": []}},
        "quit": {"pid": text},
        "nowPlaying": {"_0": {"app": "Music", "title": text, "artwork": blob}},
        "media": {"_0": text},
        "music": {"_0": {"tracks": {"playlist": text}}},
        "musicApp": {"_0": {"app": "Music", "title": text}},
        "musicPlaylists": {"_0": [{"id": "1", "name": text}]},
        "musicTracks": {"playlist": text, "tracks": [{"id": "1", "title": "x"}]},
        "musicArtwork": {"playlist": text, "jpeg": blob},
        "musicAlbums": {"_0": [{"id": "1", "title": text, "artwork": blob}]},
        "recentFiles": {"_0": [item]},
        "downloads": {"_0": [item]},
        "clipboard": {"_0": {"text": text}},
        "setClipboard": {"_0": {"image": blob}},
        "want": {"_0": [text, "x"]},
        "ping": {"_0": text},
        "pong": {"_0": text},
    }
    return shapes[case]


def _envelope(msg):
    return json.dumps({"v": 1, "msg": msg}, separators=(",", ":"), ensure_ascii=False).encode()


def _mutation(index, case, payload, rng):
    """The index-th way (of MUTATIONS, cycling) this bench breaks one case: a whole line
    without its line feed."""
    body = _envelope({case: payload})
    cut = rng.randrange(1, len(body))
    name = case.encode()
    ways = [
        lambda: body,
        lambda: _envelope({case: 7}),
        lambda: _envelope({case: [payload]}),
        lambda: _envelope({case: json.dumps(payload)}),
        lambda: _envelope({case: payload, "ping": {}}),
        lambda: _envelope({case[0].upper() + case[1:]: payload}),
        lambda: body[:cut],
        lambda: body[:cut] + b"\xff\xfe" + body[cut:],
        lambda: body.replace(b'":"', b'":"\\x41', 1),
        lambda: body.replace(b'":"', b'":"\\ud800', 1),
        lambda: body.replace(b'{"v":1', b'{"v":"1"', 1),
        lambda: body.replace(b'{"v":1', b'{"v":2', 1),
        lambda: body.replace(b'{"v":1', b'{"v":1e400', 1),
        lambda: body.replace(b":0,", b":1.5,", 1).replace(b":1,", b":1e400,", 1),
        lambda: b'{"v":1,"msg":{"' + name + b'":' + b"[" * 3000 + b"]" * 3000 + b"}}",
        lambda: body[:-1] + b',"' + name + b'":{}}',
        lambda: body + b"garbage",
        lambda: b"\t " + body,
    ]
    return ways[index % len(ways)]()


def hostile_lines(count, seed=7, large_every=35):
    """`count` lines, every case in turn; one in `large_every` carries 1 to 3 MB."""
    rng = random.Random(seed)
    lines = []
    turn = 0
    while len(lines) < count:
        case = CASES[turn % len(CASES)]
        large = turn % large_every == large_every - 1
        size = rng.randrange(1_000_000, 3_000_000) if large else rng.randrange(1, 400)
        # A large line carries its bulk either as text or as Base64, not both.
        text_size, blob_size = (size, 300) if rng.random() < 0.5 else (300, size)
        text = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz/\"가é") for _ in range(64))
        text = (text * (text_size // 64 + 1))[:text_size]
        blob = base64.b64encode(rng.randbytes(blob_size * 3 // 4)).decode()
        if rng.random() < 0.3:
            blob = blob[:-1] + "!"
        lines.append(_mutation(turn // len(CASES), case, _payload(case, text, blob), rng))
        turn += 1
    return lines
