/*
 * Turns two JSON files into a sorted list of focus modes and the identifier of the active one.
 * readFocusModes only loads the bytes; focusModesFrom does the parsing, filtering and sorting, so
 * it needs no disk. Both trees are searched in full for objects with known keys, so the nesting
 * around those objects does not matter. A mode file that is absent or malformed leaves both fields
 * of the result empty, while a bad assertions file leaves only the active mode unset.
 */
#include "sources/focus/focus_modes_reader.h"

#include "platform/natural_collator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

namespace kest {

namespace {

using Visitor = std::function<void(const QJsonObject &)>;

// Visits every object of the tree, each before its members. Object members come in the
// order QJsonObject keeps them (sorted by key), array elements in order.
void walkJSON(const QJsonValue &value, const Visitor &visit)
{
    // Strings, numbers, booleans and null match neither branch, which ends the recursion.
    if (value.isObject()) {
        // The named copy gives begin() and end() the same object; two separate toObject() calls
        // would return iterators of different temporaries.
        const QJsonObject object = value.toObject();
        visit(object);
        for (auto it = object.begin(); it != object.end(); ++it)
            walkJSON(it.value(), visit);
    } else if (value.isArray()) {
        for (const QJsonValue element : value.toArray())
            walkJSON(element, visit);
    }
}

// An existing but empty file gives an empty array, not none; it passes the check in readFocusModes
// and is turned down by parseJSON.
std::optional<QByteArray> readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QJsonValue> parseJSON(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Runs for each object in the tree, so an object lacking either string is simply not a mode and is
// passed over.
void collectFocusMode(QList<FocusMode> &modes, const QJsonObject &object)
{
    const QJsonValue id = object.value(QLatin1String("modeIdentifier"));
    const QJsonValue name = object.value(QLatin1String("name"));
    if (!id.isString() || !name.isString())
        return;
    const QString modeId = id.toString();
    // The first object with an identifier wins. Parents are visited before their members, so an
    // outer entry beats one nested inside it.
    if (std::any_of(modes.cbegin(), modes.cend(), [&](const FocusMode &m) { return m.id == modeId; }))
        return;
    const QJsonValue symbol = object.value(QLatin1String("symbolImageName"));
    FocusMode mode;
    mode.id = modeId;
    // Only the default mode's name is replaced by the fixed one; its symbol still comes from the
    // file when there is one.
    mode.name = modeId == FocusMode::defaultModeId ? FocusMode::defaultModeName.toString() : name.toString();
    mode.symbol = symbol.isString() ? symbol.toString() : FocusMode::fallbackSymbol.toString();
    modes.append(mode);
}

std::optional<QString> readActiveMode(const QJsonValue &assertions)
{
    std::optional<QString> active;
    walkJSON(assertions, [&active](const QJsonObject &object) {
        // The walk cannot be stopped early, so once a mode is found the remaining visits return
        // here. A record store without a usable identifier leaves the result empty, and the next
        // store is tried.
        if (active || !object.contains(QLatin1String("storeAssertionRecords")))
            return;
        walkJSON(object.value(QLatin1String("storeAssertionRecords")), [&active](const QJsonObject &record) {
            const QJsonValue id = record.value(QLatin1String("assertionDetailsModeIdentifier"));
            if (!active && id.isString())
                active = id.toString();
        });
    });
    return active;
}

void sortModes(QList<FocusMode> &modes)
{
    // Localized standard order: numbers by value, case ignored (2번 before 10번).
    const QCollator collator = naturalCollator();
    std::stable_sort(modes.begin(), modes.end(), [&collator](const FocusMode &a, const FocusMode &b) {
        const bool aDefault = a.id == FocusMode::defaultModeId;
        const bool bDefault = b.id == FocusMode::defaultModeId;
        // The default mode sorts before the others whatever its name is.
        if (aDefault != bDefault)
            return aDefault;
        // Two default entries must compare as equal: a comparator that puts an element before
        // itself breaks the strict ordering std::stable_sort requires.
        if (aDefault)
            return false;
        return collator.compare(a.name, b.name) < 0;
    });
}

} // namespace

FocusReading readFocusModes(const QString &databaseDir)
{
    const std::optional<QByteArray> configurations = readBytes(databaseDir + QLatin1String("/ModeConfigurations.json"));
    // Without the mode file there is nothing to mark as on.
    if (!configurations)
        return {};
    return focusModesFrom(configurations, readBytes(databaseDir + QLatin1String("/Assertions.json")));
}

FocusReading focusModesFrom(const std::optional<QByteArray> &configurationsFile,
                            const std::optional<QByteArray> &assertionsFile)
{
    FocusReading reading;
    const std::optional<QJsonValue> configurations = parseJSON(configurationsFile);
    if (!configurations)
        return reading;
    QList<FocusMode> modes;
    walkJSON(*configurations, [&modes](const QJsonObject &object) { collectFocusMode(modes, object); });
    // A file that parses but does not mention the default mode still yields it, so the list is not
    // empty from here on. Appending is enough, as the sort moves it to the front.
    if (std::none_of(modes.cbegin(), modes.cend(), [](const FocusMode &m) { return m.id == FocusMode::defaultModeId; }))
        modes.append({FocusMode::defaultModeId.toString(), FocusMode::defaultModeName.toString(),
                      FocusMode::fallbackSymbol.toString()});
    sortModes(modes);
    reading.modes = modes;
    // The identifier is not checked against the list, so the active mode may be one that has no
    // entry in it.
    if (const std::optional<QJsonValue> assertions = parseJSON(assertionsFile))
        reading.active = readActiveMode(*assertions);
    return reading;
}

} // namespace kest
