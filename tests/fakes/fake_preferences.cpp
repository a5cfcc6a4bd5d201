/*
 * Keeps preferences as a map of domains, each a map of keys, shared by every object opened through
 * domain(). Reads go through value(), which treats an unknown domain as empty without creating it;
 * writes create it.
 */
#include "fakes/fake_preferences.h"

namespace kest {

FakePreferences::FakePreferences(QString domain, std::shared_ptr<Domains> memory)
    : domain_(std::move(domain))
    , memory_(std::move(memory))
{
}

QVariant FakePreferences::value(const QString &key) const
{
    return memory_->value(domain_).value(key);
}

bool FakePreferences::contains(const QString &key) const
{
    return memory_->value(domain_).contains(key);
}

// Flags and numbers of the listed types are stored as text, so true reads back as "true" and 42 as
// "42".
void FakePreferences::setValue(const QString &key, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        (*memory_)[domain_].insert(key, value.toString());
        break;
    default:
        (*memory_)[domain_].insert(key, value);
    }
}

// Indexing creates a domain not seen before, so domains() then shows it empty.
void FakePreferences::remove(const QString &key)
{
    (*memory_)[domain_].remove(key);
}

std::unique_ptr<Preferences> FakePreferences::domain(const QString &name) const
{
    if (!isPreferenceDomainName(name))
        return nullptr;
    return std::make_unique<FakePreferences>(name, memory_);
}

} // namespace kest
