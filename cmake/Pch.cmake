# Every target compiles against one precompiled header of the Qt headers and the wire
# model, which nearly every file includes: parsing them once per target instead of once
# per file keeps a full build, and CI, short.
#
# Qt's "signals" keyword clashes with GLib's headers, which files that speak GLib include
# before any Qt header; those files skip the precompiled header.
function(kest_skip_pch_for_glib sources)
  foreach(src ${sources})
    file(STRINGS ${src} glib_includes REGEX "#include [<\"](glib|gio|libsecret|gobject)")
    if(glib_includes)
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

function(kest_precompile target)
  target_precompile_headers(${target} PRIVATE
    <QByteArray> <QHash> <QList> <QMap> <QObject> <QSet> <QString> <QVariant>
    <QJsonArray> <QJsonObject> <QJsonValue>
    <functional> <memory> <optional> <variant>
    "${PROJECT_SOURCE_DIR}/src/protocol/model/message.h")
endfunction()
