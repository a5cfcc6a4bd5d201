#include "platform/linux/libsecret_store.h"

// GLib's headers use "signals" as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kest {
namespace {

const SecretSchema *genericSchema()
{
    // Without name matching, neither lookups nor writes involve the schema
    // name: items are identified by their two attributes alone.
    static const SecretSchema schema = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// A cancellable that a watcher thread cancels once `limit` has passed, unless
// the call it guards has finished first.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit)
        : cancellable_(g_cancellable_new())
        , watcher_([this, limit] {
            std::unique_lock lock(mutex_);
            if (!finished_.wait_for(lock, limit, [this] { return done_; }))
                g_cancellable_cancel(cancellable_);
        })
    {
    }
    ~Deadline()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_one();
        watcher_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    GCancellable *cancellable() const { return cancellable_; }

private:
    GCancellable *cancellable_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watcher_;
};

struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder() { g_clear_error(&error); }
};

} // namespace

LibsecretStore::LibsecretStore(QString service, std::chrono::milliseconds limit)
    : service_(service.toUtf8())
    , limit_(limit)
{
}

std::optional<QByteArray> LibsecretStore::read(const QString &account)
{
    const QByteArray name = account.toUtf8();
    Deadline deadline(limit_);
    ErrorHolder failure;
    SecretValue *value = secret_password_lookup_binary_sync(
        genericSchema(), deadline.cancellable(), &failure.error, "service",
        service_.constData(), "account", name.constData(), nullptr);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

SecretStore::Outcome LibsecretStore::store(const QString &account, const QByteArray &secret)
{
    const QByteArray name = account.toUtf8();
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    Deadline deadline(limit_);
    ErrorHolder failure;
    // The Secret Service replaces an item with the same attributes in place, so
    // there is never a moment without the old or the new secret.
    const gboolean stored = secret_password_store_binary_sync(
        genericSchema(), SECRET_COLLECTION_DEFAULT, name.constData(), value,
        deadline.cancellable(), &failure.error, "service", service_.constData(), "account",
        name.constData(), nullptr);
    secret_value_unref(value);
    if (stored)
        return {true, 0};
    return {false, failure.error ? failure.error->code : -1};
}

void LibsecretStore::remove(const QString &account)
{
    const QByteArray name = account.toUtf8();
    Deadline deadline(limit_);
    ErrorHolder failure;
    secret_password_clear_sync(genericSchema(), deadline.cancellable(), &failure.error,
                               "service", service_.constData(), "account", name.constData(),
                               nullptr);
}

} // namespace kest
