/*
 * Writes, reads and compares wire-model values by picking a Codec specialization for each type at
 * compile time. Encoding walks a value recursively into one Writer; decoding parses the text into
 * a QJsonValue, then walks that tree with a ReadContext that tracks the key path. Lists, records
 * and variants call the codecs of their parts, down to scalars that go to the reader and writer
 * functions. Records are handled through the tuple from kestFields(), so a change to that table
 * changes all three operations together. A failed read travels upward as false.
 */
#pragma once

#include "protocol/json/date.h"
#include "protocol/json/fields.h"
#include "protocol/json/reader.h"
#include "protocol/json/writer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>

#include <optional>
#include <type_traits>
#include <variant>

// The one JSON form of the wire model: how each kind of value is written, read and compared.
// Records and enum cases get theirs from their field tables (fields.h).

namespace kest::json {

// Holds for any type with a static kestFields(). The case macros supply one as well, so variant
// cases are records too and share the record codec.
template<class T>
concept Record = requires { T::kestFields(); };

// Declared but not defined, so a member whose type has no specialization stops the build.
template<class T>
struct Codec;

// Lets the field helpers tell optional members apart. Absence is a matter of the field and its
// key, so std::optional gets no Codec here.
template<class T>
struct IsOptional : std::false_type {};
template<class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template<class T>
struct IsVariant : std::false_type {};
template<class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};

// --- scalars -------------------------------------------------------------------------------

template<>
struct Codec<qint64> {
    static void write(Writer &w, qint64 v) { w.writeInt(v); }
    static bool read(const QJsonValue &j, qint64 &v, ReadContext &c) { return readInt64(j, v, c); }
    static bool equal(qint64 a, qint64 b) { return a == b; }
};

template<>
struct Codec<qint32> {
    static void write(Writer &w, qint32 v) { w.writeInt(v); }
    static bool read(const QJsonValue &j, qint32 &v, ReadContext &c) { return readInt32(j, v, c); }
    static bool equal(qint32 a, qint32 b) { return a == b; }
};

template<>
struct Codec<quint32> {
    static void write(Writer &w, quint32 v) { w.writeUInt(v); }
    static bool read(const QJsonValue &j, quint32 &v, ReadContext &c) { return readUInt32(j, v, c); }
    static bool equal(quint32 a, quint32 b) { return a == b; }
};

template<>
struct Codec<double> {
    static void write(Writer &w, double v) { w.writeDouble(v); }
    static bool read(const QJsonValue &j, double &v, ReadContext &c) { return readDouble(j, v, c); }
    // IEEE comparison: NaN equals nothing, 0 equals -0.
    static bool equal(double a, double b) { return a == b; }
};

template<>
struct Codec<bool> {
    static void write(Writer &w, bool v) { w.writeBool(v); }
    static bool read(const QJsonValue &j, bool &v, ReadContext &c) { return readBool(j, v, c); }
    static bool equal(bool a, bool b) { return a == b; }
};

template<>
struct Codec<QString> {
    static void write(Writer &w, const QString &v) { w.writeText(v); }
    static bool read(const QJsonValue &j, QString &v, ReadContext &c) { return readText(j, v, c); }
    // Canonically equivalent texts are equal ("é" precomposed or with a combining mark).
    static bool equal(const QString &a, const QString &b)
    {
        if (a == b)
            return true;
        // Decomposition gives both spellings the same code units: U+00E9 becomes U+0065 U+0301.
        // Hasher<QString> normalizes to the same form, and the two must stay in step or equal
        // values would hash apart.
        return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
    }
};

template<>
struct Codec<QByteArray> {
    static void write(Writer &w, const QByteArray &v) { w.writeBytes(v); }
    static bool read(const QJsonValue &j, QByteArray &v, ReadContext &c) { return readBytes(j, v, c); }
    static bool equal(const QByteArray &a, const QByteArray &b) { return a == b; }
};

template<>
struct Codec<Date> {
    static void write(Writer &w, const Date &v) { w.writeDouble(v.seconds); }
    static bool read(const QJsonValue &j, Date &v, ReadContext &c) { return readDouble(j, v.seconds, c); }
    static bool equal(const Date &a, const Date &b) { return a.seconds == b.seconds; }
};

// --- containers ----------------------------------------------------------------------------

template<class T>
struct Codec<QList<T>> {
    static void write(Writer &w, const QList<T> &v)
    {
        w.beginArray();
        for (const T &e : v)
            Codec<T>::write(w, e);
        w.endArray();
    }
    static bool read(const QJsonValue &j, QList<T> &v, ReadContext &c)
    {
        if (!j.isArray())
            return c.fail(QStringLiteral("expected an array"));
        const QJsonArray arr = j.toArray();
        // Elements collect in a local list that moves into v only once all have been read, so a
        // failure at any index leaves the caller's list as it was.
        QList<T> out;
        out.reserve(arr.size());
        for (qsizetype i = 0; i < arr.size(); ++i) {
            // The index joins the key path for this pass only: a bad name in the third element of
            // volumes is reported at volumes.2.name.
            PathScope scope(c, QString::number(i));
            T e{};
            if (!Codec<T>::read(arr.at(i), e, c))
                return false;
            out.append(std::move(e));
        }
        v = std::move(out);
        return true;
    }
    // Element by element: QList's own == treats shared data as equal, NaNs included.
    static bool equal(const QList<T> &a, const QList<T> &b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!Codec<T>::equal(a.at(i), b.at(i)))
                return false;
        return true;
    }
};

template<>
struct Codec<QMap<QString, qint64>> {
    using Map = QMap<QString, qint64>;
    static void write(Writer &w, const Map &v)
    {
        w.beginObject();
        for (auto it = v.cbegin(); it != v.cend(); ++it) {
            w.key(it.key());
            w.writeInt(it.value());
        }
        w.endObject();
    }
    static bool read(const QJsonValue &j, Map &v, ReadContext &c)
    {
        if (!j.isObject())
            return c.fail(QStringLiteral("expected an object"));
        const QJsonObject obj = j.toObject();
        Map out;
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            PathScope scope(c, it.key());
            qint64 n = 0;
            if (!readInt64(it.value(), n, c))
                return false;
            out.insert(it.key(), n);
        }
        v = std::move(out);
        return true;
    }
    static bool equal(const Map &a, const Map &b)
    {
        if (a.size() != b.size())
            return false;
        // Both maps iterate in sorted key order, so equal maps line up pair by pair. The size
        // check above keeps ib from running past its end.
        for (auto ia = a.cbegin(), ib = b.cbegin(); ia != a.cend(); ++ia, ++ib)
            if (ia.key() != ib.key() || ia.value() != ib.value())
                return false;
        return true;
    }
};

// --- records -------------------------------------------------------------------------------

namespace detail {

template<class M>
void writeField(Writer &w, const char *key, const M &value)
{
    // An empty optional leaves out its key altogether instead of writing null. The key must not be
    // written before this test, or it would stand without a value.
    if constexpr (IsOptional<M>::value) {
        if (value) {
            w.key(key);
            Codec<typename M::value_type>::write(w, *value);
        }
    } else {
        w.key(key);
        Codec<M>::write(w, value);
    }
}

template<class M>
bool readField(const QJsonObject &obj, const char *key, M &value, ReadContext &c)
{
    const QString name = QString::fromLatin1(key);
    const auto it = obj.constFind(name);
    // An absent key and an explicit null count alike. The comparison with the end comes first
    // because an end iterator must not be dereferenced.
    const bool missing = it == obj.constEnd() || it->isNull();
    // Entered before the missing check so that the error path ends in the name of the absent
    // field.
    PathScope scope(c, name);
    if constexpr (IsOptional<M>::value) {
        if (missing) {
            value.reset();
            return true;
        }
        typename M::value_type inner{};
        if (!Codec<typename M::value_type>::read(*it, inner, c))
            return false;
        value = std::move(inner);
        return true;
    } else {
        if (missing)
            return c.fail(QStringLiteral("required value missing"));
        return Codec<M>::read(*it, value, c);
    }
}

template<class M>
bool equalField(const M &a, const M &b)
{
    if constexpr (IsOptional<M>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a || Codec<typename M::value_type>::equal(*a, *b);
    } else {
        return Codec<M>::equal(a, b);
    }
}

template<Record T>
void writeFields(Writer &w, const T &v)
{
    std::apply([&](const auto &...f) { (writeField(w, f.key, v.*(f.member)), ...); }, T::kestFields());
}

template<Record T>
bool readFields(const QJsonObject &obj, T &v, ReadContext &c)
{
    // The && fold stops at the first field that fails, and a table without fields gives true.
    // Fields read before the failure are already assigned, so v may be left half filled; fromJson,
    // tryCase and the list codec read into a fresh object and drop it on failure.
    return std::apply([&](const auto &...f) { return (readField(obj, f.key, v.*(f.member), c) && ...); },
                      T::kestFields());
}

} // namespace detail

template<Record T>
struct Codec<T> {
    static void write(Writer &w, const T &v)
    {
        w.beginObject();
        detail::writeFields(w, v);
        w.endObject();
    }
    static bool read(const QJsonValue &j, T &v, ReadContext &c)
    {
        if (!j.isObject())
            return c.fail(QStringLiteral("expected an object"));
        // Only keys in the field table are looked up, so unknown keys are ignored and the JSON may
        // carry more than the record knows.
        return detail::readFields(j.toObject(), v, c);
    }
    static bool equal(const T &a, const T &b)
    {
        // Fields compare through their codecs rather than their own ==, so the rules for texts and
        // NaN hold at any depth: a record holding a NaN is not equal to itself.
        return std::apply(
            [&](const auto &...f) { return (detail::equalField(a.*(f.member), b.*(f.member)) && ...); },
            T::kestFields());
    }
};

// --- enums with payloads -------------------------------------------------------------------

template<class... Cases>
struct Codec<std::variant<Cases...>> {
    using Enum = std::variant<Cases...>;

    static void write(Writer &w, const Enum &v)
    {
        std::visit(
            [&](const auto &payload) {
                using C = std::decay_t<decltype(payload)>;
                // The payload's own object is wrapped in one whose single key is the case name:
                // {"hello":{"device":...}}, or {"ping":{}} for a case without payload.
                w.beginObject();
                w.key(C::caseName);
                Codec<C>::write(w, payload);
                w.endObject();
            },
            v);
    }

    static bool read(const QJsonValue &j, Enum &v, ReadContext &c)
    {
        if (!j.isObject())
            return c.fail(QStringLiteral("expected an object"));
        const QJsonObject obj = j.toObject();
        int found = 0;
        bool ok = false;
        // Keys that name no case are ignored; exactly one case name must remain.
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (isCaseName(it.key()))
                ++found;
        // {"hello":{},"extra":1} counts one if extra names no case, and goes on. {} counts zero
        // and an object with two case names counts two, and both are refused.
        if (found != 1)
            return c.fail(QString::fromLatin1(invalidKeyCount));
        (void)((tryCase<Cases>(obj, v, c, ok)) || ...);
        return ok;
    }

    static bool equal(const Enum &a, const Enum &b)
    {
        // Must come first: std::get<C>(b) below throws unless b holds the same case as a. Looking
        // up by type also means that no case type may appear twice in the variant.
        if (a.index() != b.index())
            return false;
        return std::visit(
            [&](const auto &pa) {
                using C = std::decay_t<decltype(pa)>;
                return Codec<C>::equal(pa, std::get<C>(b));
            },
            a);
    }

private:
    static bool isCaseName(const QString &key)
    {
        return ((key == QLatin1String(Cases::caseName)) || ...);
    }

    // The return value tells whether this case's key was present, which ends the || fold in read.
    // Whether the payload could be read is reported apart, in ok, so a bad payload also ends the
    // search.
    template<class C>
    static bool tryCase(const QJsonObject &obj, Enum &v, ReadContext &c, bool &ok)
    {
        const QString name = QString::fromLatin1(C::caseName);
        const auto it = obj.constFind(name);
        if (it == obj.constEnd())
            return false;
        PathScope scope(c, name);
        // Null is refused too, even for a case without payload, since write gives every case an
        // object.
        if (!it->isObject()) {
            ok = c.fail(QStringLiteral("payload must be an object"));
            return true;
        }
        // v takes the new case only after the whole payload has been read; on failure it keeps the
        // one it had.
        C payload{};
        ok = detail::readFields(it->toObject(), payload, c);
        if (ok)
            v = std::move(payload);
        return true;
    }
};

// --- entry points --------------------------------------------------------------------------

template<class T>
bool equal(const T &a, const T &b)
{
    return Codec<T>::equal(a, b);
}

// Writes v compactly, or gives nothing when it holds a non-finite double anywhere.
template<class T>
std::optional<QByteArray> encode(const T &v)
{
    Writer w;
    Codec<T>::write(w, v);
    // The codecs do not stop at a failed write, so the writer is asked once at the end, before its
    // text is taken.
    if (w.failed())
        return std::nullopt;
    return w.take();
}

template<class T>
std::optional<T> fromJson(const QJsonValue &j, ReadError *error = nullptr)
{
    ReadContext ctx;
    T v{};
    if (!Codec<T>::read(j, v, ctx)) {
        if (error)
            *error = ctx.error();
        return std::nullopt;
    }
    return v;
}

template<class T>
std::optional<T> decode(const QByteArray &text, ReadError *error = nullptr)
{
    // Serves the parse alone, since fromJson starts a context of its own. A parse failure
    // therefore has an empty path, as no key has been entered yet.
    ReadContext ctx;
    QJsonValue j;
    if (!parse(text, j, ctx)) {
        if (error)
            *error = ctx.error();
        return std::nullopt;
    }
    return fromJson<T>(j, error);
}

} // namespace kest::json
