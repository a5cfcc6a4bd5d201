#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the NAS's JSON answers and writing its request texts. Every reader treats a value
// of the wrong type as missing, and no figure that is not finite ever comes out.
namespace kest::dsm {

// A JSON number, a flag (1 or 0), or a text that is wholly a number in the C locale.
std::optional<double> number(const QJsonValue &value);
// The figure without its fraction; none when not finite or outside the signed 64-bit range.
std::optional<qint64> int64(std::optional<double> figure);
// A finite figure, else none.
std::optional<double> finite(std::optional<double> figure);

std::optional<QString> string(const QJsonObject &object, const QString &key);
std::optional<QJsonObject> object(const QJsonObject &object, const QString &key);
// The array's objects; empty when the key is missing or any element is not an object.
QList<QJsonObject> objects(const QJsonObject &object, const QString &key);
// `error.code` of an answer when it is an integer, else 0.
int errorCode(const QJsonObject &answer);

// Without spaces and tabs at either end (line breaks stay).
QString trimSpacesAndTabs(const QString &text);
// The address setting's pieces: split at ",", trimmed of spaces and tabs, empties dropped.
QStringList hostCandidates(const QString &host);
// "http://" in front unless the text already names a scheme.
QString withScheme(const QString &address);
// A form body: names and values percent-encoded, "+" always as %2B.
QByteArray formBody(const QList<QPair<QString, QString>> &fields);
// Only letters, marks and digits stay; everything else, "/" included, becomes %XX escapes.
QString encodeStrictly(const QString &text);

} // namespace kest::dsm
