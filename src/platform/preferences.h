#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace kest {

// The preferences of one application (its domain). Values are text, flags,
// integers, bytes, dates or maps nested to any depth; a map keeps the types of
// what it holds. A store may give a plain top-level number or flag back as
// text (a file reloaded from disk does): read through the typed getters, which
// accept both forms. Callable from any thread.
class Preferences {
public:
    virtual ~Preferences() = default;

    // An invalid QVariant when the key is absent.
    virtual QVariant value(const QString &key) const = 0;
    virtual bool contains(const QString &key) const = 0;
    // Written through at once, so that a killed process keeps it.
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;

    // Another application's preferences, kept the same way beside these. None
    // for a name that is no plain file name.
    virtual std::unique_ptr<Preferences> domain(const QString &name) const = 0;

    std::optional<QString> text(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<QByteArray> bytes(const QString &key) const;
    std::optional<QVariantMap> map(const QString &key) const;
    std::optional<QDateTime> dateTime(const QString &key) const;
};

// The conversions behind the typed getters, for values found inside maps.
// An integer is an integral number, or text of decimal digits with an optional
// sign; a flag is a boolean or the text "true" or "false".
std::optional<qint64> preferenceInteger(const QVariant &value);
std::optional<bool> preferenceBoolean(const QVariant &value);

// Whether `name` can name a preference domain: a plain file name.
bool isPreferenceDomainName(const QString &name);

} // namespace kest
