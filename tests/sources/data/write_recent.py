#!/usr/bin/python3
# Records files as recently used the way the desktop does, through GLib's own bookmark-file
# writer: write_recent.py XBEL PATH=AGE_SECONDS...  (the file is replaced, never edited).
# GLib 2.74's introspection data has no constructor for GBookmarkFile, so its C functions are
# called directly.
import ctypes
import sys
import time

glib = ctypes.CDLL("libglib-2.0.so.0")
glib.g_bookmark_file_new.restype = ctypes.c_void_p
glib.g_bookmark_file_load_from_file.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
glib.g_bookmark_file_to_file.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
glib.g_bookmark_file_to_file.restype = ctypes.c_int
glib.g_filename_to_uri.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p]
glib.g_filename_to_uri.restype = ctypes.c_char_p
glib.g_bookmark_file_set_mime_type.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
glib.g_bookmark_file_add_application.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]
glib.g_date_time_new_from_unix_utc.argtypes = [ctypes.c_int64]
glib.g_date_time_new_from_unix_utc.restype = ctypes.c_void_p
for setter in (glib.g_bookmark_file_set_modified_date_time, glib.g_bookmark_file_set_visited_date_time):
    setter.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]

xbel = sys.argv[1].encode()
bookmarks = glib.g_bookmark_file_new()
glib.g_bookmark_file_load_from_file(bookmarks, xbel, None)  # a first write finds none
for arg in sys.argv[2:]:
    path, age = arg.rsplit("=", 1)
    uri = glib.g_filename_to_uri(path.encode(), None, None)
    when = glib.g_date_time_new_from_unix_utc(int(time.time()) - int(age))
    glib.g_bookmark_file_set_mime_type(bookmarks, uri, b"text/plain")
    glib.g_bookmark_file_add_application(bookmarks, uri, b"kest-test", b"true %u")
    glib.g_bookmark_file_set_modified_date_time(bookmarks, uri, when)
    glib.g_bookmark_file_set_visited_date_time(bookmarks, uri, when)
if not glib.g_bookmark_file_to_file(bookmarks, xbel, None):
    sys.exit(1)
