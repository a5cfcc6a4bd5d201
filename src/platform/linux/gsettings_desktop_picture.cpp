#include "platform/linux/gsettings_desktop_picture.h"

// GLib's D-Bus introspection structures have a member named like Qt's `signals` macro.
#pragma push_macro("signals")
#undef signals
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include <QFile>
#include <QGuiApplication>

#include <memory>

namespace kest {
namespace {

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct UnrefSchema {
    void operator()(GSettingsSchema *schema) const { g_settings_schema_unref(schema); }
};

// One schema's settings, or nothing when the schema is not installed (opening a missing
// schema the plain way aborts the process).
class Settings {
public:
    Settings(const char *schemaId, GSettingsBackend *backend)
    {
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        if (!source)
            return;
        schema_.reset(g_settings_schema_source_lookup(source, schemaId, TRUE));
        if (schema_)
            settings_.reset(g_settings_new_full(schema_.get(), backend, nullptr));
    }

    // The text of a key, or an empty text when the key or the schema is missing.
    QString text(const char *key) const
    {
        if (!settings_ || !g_settings_schema_has_key(schema_.get(), key))
            return {};
        gchar *value = g_settings_get_string(G_SETTINGS(settings_.get()), key);
        const QString text = QString::fromUtf8(value ? value : "");
        g_free(value);
        return text;
    }

private:
    std::unique_ptr<GSettingsSchema, UnrefSchema> schema_;
    std::unique_ptr<GSettings, Unref> settings_;
};

} // namespace

GSettingsDesktopPicture::GSettingsDesktopPicture(const QString &settingsFile)
{
    if (!settingsFile.isEmpty())
        backend_ = g_keyfile_settings_backend_new(QFile::encodeName(settingsFile).constData(), "/", nullptr);
}

GSettingsDesktopPicture::~GSettingsDesktopPicture()
{
    if (backend_)
        g_object_unref(backend_);
}

std::optional<QUrl> GSettingsDesktopPicture::pictureURL() const
{
    if (!QGuiApplication::primaryScreen())
        return std::nullopt;
    const Settings background("org.gnome.desktop.background", backend_);
    QString uri = background.text("picture-uri");
    if (Settings("org.gnome.desktop.interface", backend_).text("color-scheme") == QLatin1String("prefer-dark")) {
        const QString dark = background.text("picture-uri-dark");
        if (!dark.isEmpty())
            uri = dark;
    }
    const QUrl url(uri, QUrl::StrictMode);
    if (uri.isEmpty() || !url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return url;
}

} // namespace kest
