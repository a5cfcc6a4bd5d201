#pragma once

#include <QHash>
#include <QString>

namespace kest {

// One advertised tablet service, as discovery names it; resolved to an address only when
// a link connects.
struct Endpoint {
    QString name;
    QString type;
    QString domain;

    friend bool operator==(const Endpoint &a, const Endpoint &b)
    {
        return a.name == b.name && a.type == b.type && a.domain == b.domain;
    }
};

inline size_t qHash(const Endpoint &e, size_t seed = 0)
{
    return qHashMulti(seed, e.name, e.type, e.domain);
}

} // namespace kest
