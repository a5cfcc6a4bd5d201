#include "platform/linux/libsecret_store.h"

// GLib's headers use "signals" as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kest {
namespace {

const SecretSchema *genericSchema()
{
    // Without name matching, neither lookups nor writes involve the schema
    // name: items are identified by their attributes alone. "kind" tells the
    // helper's kinds of secret apart; items of older helpers have none.
    static const SecretSchema schema = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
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

// The items of the service and account that carry no kind: an attribute search
// matches every item holding the attributes asked for, so those with a kind are
// left out by hand.
class OlderItems {
public:
    OlderItems(const QByteArray &service, const QByteArray &account, GCancellable *cancellable)
    {
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("service"), const_cast<char *>(service.constData()));
        g_hash_table_insert(attributes, const_cast<char *>("account"), const_cast<char *>(account.constData()));
        ErrorHolder failure;
        GList *found = secret_service_search_sync(
            nullptr, genericSchema(), attributes,
            SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), cancellable,
            &failure.error);
        g_hash_table_unref(attributes);
        for (GList *entry = found; entry; entry = entry->next) {
            auto *item = static_cast<::SecretItem *>(entry->data);
            GHashTable *held = secret_item_get_attributes(item);
            if (!g_hash_table_contains(held, "kind"))
                items_.push_back(item);
            else
                g_object_unref(item);
            g_hash_table_unref(held);
        }
        g_list_free(found);
    }
    ~OlderItems()
    {
        for (::SecretItem *item : items_)
            g_object_unref(item);
    }
    OlderItems(const OlderItems &) = delete;
    OlderItems &operator=(const OlderItems &) = delete;

    const std::vector<::SecretItem *> &items() const { return items_; }

private:
    std::vector<::SecretItem *> items_;
};

} // namespace

LibsecretStore::LibsecretStore(QString service, std::chrono::milliseconds limit)
    : service_(service.toUtf8())
    , limit_(limit)
{
}

std::optional<QByteArray> LibsecretStore::read(const SecretId &item)
{
    const QByteArray account = item.account.toUtf8();
    Deadline deadline(limit_);
    SecretValue *value = nullptr;
    if (item.kind.isEmpty()) {
        const OlderItems older(service_, account, deadline.cancellable());
        if (!older.items().empty())
            value = secret_item_get_secret(older.items().front());
    } else {
        const QByteArray kind = item.kind.toUtf8();
        ErrorHolder failure;
        value = secret_password_lookup_binary_sync(genericSchema(), deadline.cancellable(), &failure.error,
                                                   "service", service_.constData(), "account",
                                                   account.constData(), "kind", kind.constData(), nullptr);
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

SecretStore::Outcome LibsecretStore::store(const SecretId &item, const QByteArray &secret)
{
    const QByteArray account = item.account.toUtf8();
    const QByteArray kind = item.kind.toUtf8();
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    Deadline deadline(limit_);
    ErrorHolder failure;
    // The Secret Service replaces an item with the same attributes in place, so
    // there is never a moment without the old or the new secret.
    const gboolean stored = secret_password_store_binary_sync(
        genericSchema(), SECRET_COLLECTION_DEFAULT, account.constData(), value, deadline.cancellable(),
        &failure.error, "service", service_.constData(), "account", account.constData(), "kind",
        kind.constData(), nullptr);
    secret_value_unref(value);
    if (stored)
        return {true, 0};
    return {false, failure.error ? failure.error->code : -1};
}

void LibsecretStore::remove(const SecretId &item)
{
    const QByteArray account = item.account.toUtf8();
    Deadline deadline(limit_);
    if (item.kind.isEmpty()) {
        // Never a clear by service and account: that would match every kind.
        const OlderItems older(service_, account, deadline.cancellable());
        for (::SecretItem *found : older.items()) {
            ErrorHolder failure;
            secret_item_delete_sync(found, deadline.cancellable(), &failure.error);
        }
        return;
    }
    const QByteArray kind = item.kind.toUtf8();
    ErrorHolder failure;
    secret_password_clear_sync(genericSchema(), deadline.cancellable(), &failure.error, "service",
                               service_.constData(), "account", account.constData(), "kind", kind.constData(),
                               nullptr);
}

} // namespace kest
