# Compiled-in settings. Nothing at run time (no environment variable, no file)
# changes them; tests that need other values build their own objects.
set(KEST_PAIRING_SALT "kestovar-pair-salt1" CACHE STRING
    "PBKDF2 salt shared with the tablet app (19 ASCII bytes)")
set(KEST_SUPPORT_HOST "" CACHE STRING
    "Host of the support web page; empty switches the update check off")
set(KEST_PUBLIC_IP_URL "" CACHE STRING
    "Public-address echo service; empty switches that check off")
set(KEST_PING_TARGET "" CACHE STRING
    "Address pinged by the network check; empty switches it off")
set(KEST_VIDEO_THUMBNAIL_HOST "" CACHE STRING
    "Host serving video thumbnails; empty switches them off")
set(KEST_VIDEO_WATCH_FRAGMENT "" CACHE STRING
    "Address fragment of a video watch page; empty switches video pages off")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${PROJECT_BINARY_DIR}/generated/build_settings.h @ONLY)
