/*
 * Computes hashes by the same recursive walk as json::equal: hash() picks the Hasher for a type,
 * and lists, optionals and records mix the hashes of their parts with combineHash. Whatever
 * equality treats as the same must be brought to one form before qHash, so a change to a Codec's
 * equal needs a matching change here.
 */
#pragma once

#include "protocol/json/codec.h"

#include <QHashFunctions>

// Hashing of wire-model values over all their fields, consistent with json::equal: values
// that compare equal hash alike (canonically equivalent texts, 0 and -0). A record opts in
// with a one-line qHash overload next to its declaration.

namespace kest::json {

template<class T>
struct Hasher;

template<class T>
size_t hash(const T &v, size_t seed = 0)
{
    return Hasher<T>::hash(v, seed);
}

inline size_t combineHash(size_t h, size_t part)
{
    // The mix depends on the order of its parts, so swapping two different list elements generally
    // changes the hash.
    return h ^ (part + size_t(0x9e3779b97f4a7c15ULL) + (h << 6) + (h >> 2));
}

template<class T>
    requires std::is_integral_v<T>
struct Hasher<T> {
    static size_t hash(T v, size_t seed) { return qHash(qint64(v), seed); }
};

template<>
struct Hasher<double> {
    static size_t hash(double v, size_t seed) { return qHash(v == 0 ? 0.0 : v, seed); }
};

template<>
struct Hasher<QString> {
    static size_t hash(const QString &v, size_t seed)
    {
        return qHash(v.normalized(QString::NormalizationForm_D), seed);
    }
};

template<>
struct Hasher<QByteArray> {
    static size_t hash(const QByteArray &v, size_t seed) { return qHash(v, seed); }
};

template<>
struct Hasher<Date> {
    static size_t hash(const Date &v, size_t seed) { return Hasher<double>::hash(v.seconds, seed); }
};

template<class T>
struct Hasher<std::optional<T>> {
    static size_t hash(const std::optional<T> &v, size_t seed)
    {
        // seed + 1 sets a present value apart from an empty optional, which hashes to the bare
        // seed.
        return v ? combineHash(seed + 1, Hasher<T>::hash(*v, seed)) : seed;
    }
};

template<class T>
struct Hasher<QList<T>> {
    static size_t hash(const QList<T> &v, size_t seed)
    {
        size_t h = qHash(v.size(), seed);
        for (const T &e : v)
            h = combineHash(h, Hasher<T>::hash(e, seed));
        return h;
    }
};

template<Record T>
struct Hasher<T> {
    static size_t hash(const T &v, size_t seed)
    {
        size_t h = seed;
        // Qualified, because inside this struct a plain hash would find the static member first.
        std::apply([&](const auto &...f) { ((h = combineHash(h, json::hash(v.*(f.member), seed))), ...); },
                   T::kestFields());
        return h;
    }
};

} // namespace kest::json
