// GLib first: its headers use `signals` as a name, which Qt defines as a keyword.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include "platform/linux/gsettings_appearance.h"

#include "platform/linux/dbus_objects.h"

#include <QAbstractEventDispatcher>

namespace kest {

namespace {

constexpr char kSchema[] = "org.gnome.desktop.interface";
// The change signal's name repeats this key, because GLib takes the key as the detail after
// "changed::". Change the two together, or the kept value is no longer cleared when the key
// changes.
constexpr char kKey[] = "color-scheme";
constexpr char kKeyChanged[] = "changed::color-scheme";
constexpr char kPortal[] = "org.freedesktop.portal.Desktop";

} // namespace

GSettingsAppearance::GSettingsAppearance(QDBusConnection sessionBus, QString schemaDir, QString keyfile)
    : m_bus(std::move(sessionBus)),
      m_backoff(m_bus, QLatin1String(kPortal)),
      m_schemaDir(std::move(schemaDir)),
      m_keyfile(std::move(keyfile))
{
}

// Returns nothing when the portal gives no usable answer, which sends darkMode() on to GSettings.
// A number other than 1 still counts as an answer: it gives false, and GSettings is not read.
std::optional<bool> GSettingsAppearance::portalPrefersDark()
{
    if (!m_bus.isConnected() || m_backoff.holding())
        return std::nullopt; // asked every 2 s: not even a message to build
    QDBusMessage read = QDBusMessage::createMethodCall(
        QLatin1String(kPortal), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = dbus::callBounded(m_bus, read, &m_backoff);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    // The portal wraps the value in a second variant.
    bool ok = false;
    const uint scheme = dbus::unwrapVariant(reply.arguments().at(0)).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return scheme == 1;
}

GSettingsAppearance::~GSettingsAppearance()
{
    // The handler goes first: if something else still held a reference to the settings object, a
    // later change signal would otherwise call into a destroyed `this`.
    if (m_settings) {
        g_signal_handlers_disconnect_by_data(m_settings, this);
        g_object_unref(m_settings);
    }
}

GSettings *GSettingsAppearance::interfaceSettings()
{
    if (m_lookedUp)
        return m_settings;
    // Set before the lookup, so that a missing schema or key is remembered too and later calls
    // return null at once.
    m_lookedUp = true;
    GSettingsSchemaSource *source = nullptr;
    if (m_schemaDir.isEmpty()) {
        source = g_settings_schema_source_get_default(); // may be null: no schemas installed
        // GLib owns the default source, while a source made from a folder belongs to the caller.
        // The extra reference lets both branches end in the same unref.
        if (source)
            g_settings_schema_source_ref(source);
    } else {
        // No parent source is given, so a schema absent from this folder is not looked for among
        // the system's.
        source = g_settings_schema_source_new_from_directory(m_schemaDir.toLocal8Bit().constData(), nullptr, TRUE,
                                                             nullptr);
    }
    if (!source)
        return nullptr;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    g_settings_schema_source_unref(source);
    if (!schema)
        return nullptr;
    if (g_settings_schema_has_key(schema, kKey)) {
        GSettingsBackend *backend = nullptr;
        if (!m_keyfile.isEmpty())
            backend = g_keyfile_settings_backend_new(m_keyfile.toLocal8Bit().constData(), "/", nullptr);
        m_settings = g_settings_new_full(schema, backend, nullptr); // holds the backend
        if (backend)
            g_object_unref(backend);
        // GLib delivers the signal through the main context of this thread, which only an
        // event loop that runs it dispatches.
        const QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
        m_changesArrive = loop && loop->inherits("QEventDispatcherGlib");
        if (m_changesArrive) {
            const auto changed = +[](GSettings *, const gchar *, gpointer self) {
                static_cast<GSettingsAppearance *>(self)->m_dark.reset();
            };
            // Connected before darkMode() first reads the key: GSettings reports changes only for
            // a key that was read while a handler was connected.
            g_signal_connect(m_settings, kKeyChanged, G_CALLBACK(changed), this);
        }
    }
    g_settings_schema_unref(schema);
    return m_settings;
}

bool GSettingsAppearance::darkMode()
{
    if (const std::optional<bool> portal = portalPrefersDark())
        return *portal;
    GSettings *settings = interfaceSettings();
    if (!settings)
        return false;
    if (m_dark)
        return *m_dark;
    gchar *value = g_settings_get_string(settings, kKey);
    // Only this one value means dark; "default" and "prefer-light" both give false.
    const bool dark = value && qstrcmp(value, "prefer-dark") == 0;
    g_free(value);
    // Without a delivered signal nothing would clear the kept value when another program changes
    // the setting, so the key is then read at every call.
    if (m_changesArrive)
        m_dark = dark;
    return dark;
}

void GSettingsAppearance::setDarkMode(bool dark)
{
    GSettings *settings = interfaceSettings();
    if (!settings)
        return;
    // A key whose type differs from the schema's is refused by GLib; nothing happens then.
    g_settings_set_string(settings, kKey, dark ? "prefer-dark" : "default");
    // GSettings queues its writes; this waits until they have been handed to the store.
    g_settings_sync();
    // Cleared, not set to `dark`, so that the next reading shows what the store really holds, even
    // after a refused write.
    m_dark.reset();
}

} // namespace kest
