# Every target compiles against one precompiled header of the Qt and standard headers
# that nearly every file includes. Project headers stay out of it: the wire model's
# message.h, say, doubles the header's size and the time to make it, costs more to load
# than it saves in files that do not use it, and rebuilds everything on every edit.
# The one exception is a target compiled file by file whose files all start from one hub
# header (KEST_PCH_<target>): the server library's server.h in the precompiled header
# takes about a third off each file, which is what the edit loop waits for. In a unity
# build the batch parses it once anyway.
set(KEST_PCH_kest_server "${PROJECT_SOURCE_DIR}/src/server/server.h")
#
# Qt's "signals" keyword clashes with GLib's headers, which files that speak GLib include
# before any Qt header; those files skip the precompiled header, and the unity batches.
# Xlib's headers define macros named like Qt's enumerators (Unsorted, None, Bool), so files
# that include them stay out of the unity batches too.
function(kest_skip_pch_for_glib sources)
  foreach(src ${sources})
    file(STRINGS ${src} glib_includes REGEX "#include [<\"](glib|gio|libsecret|gobject)")
    file(STRINGS ${src} x11_includes REGEX "#include [<\"]X11/")
    if(glib_includes)
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
                                                    SKIP_UNITY_BUILD_INCLUSION ON)
    elseif(x11_includes)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

function(kest_precompile target)
  set(hub "")
  if(NOT KEST_UNITY OR target IN_LIST KEST_FILE_BY_FILE)
    set(hub ${KEST_PCH_${target}})
  endif()
  target_precompile_headers(${target} PRIVATE
    <QByteArray> <QHash> <QList> <QMap> <QObject> <QSet> <QString> <QVariant>
    <QJsonArray> <QJsonObject> <QJsonValue>
    <functional> <memory> <optional> <variant>
    ${hub})
endfunction()
