#include "platform/linux/libsecret_store.h"

// GLib's headers use "signals" as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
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

} // namespace

// The calls running now, by the thread that makes them, and the threads whose calls are
// given up.
struct LibsecretStore::Calls {
    std::mutex mutex;
    std::map<std::thread::id, GCancellable *> running;
    std::set<std::thread::id> cancelled;
};

namespace {

// A cancellable that a watcher thread cancels once `limit` has passed, unless the call it
// guards has finished first; the store cancels it at once when the calling thread's calls
// are given up.
class Deadline {
public:
    Deadline(std::chrono::milliseconds limit, LibsecretStore::Calls &calls)
        : cancellable_(g_cancellable_new())
        , calls_(calls)
        , watcher_([this, limit] {
            std::unique_lock lock(mutex_);
            if (!finished_.wait_for(lock, limit, [this] { return done_; }))
                g_cancellable_cancel(cancellable_);
        })
    {
        const std::lock_guard lock(calls_.mutex);
        calls_.running[std::this_thread::get_id()] = cancellable_;
        if (calls_.cancelled.contains(std::this_thread::get_id()))
            g_cancellable_cancel(cancellable_);
    }
    ~Deadline()
    {
        {
            const std::lock_guard lock(calls_.mutex);
            calls_.running.erase(std::this_thread::get_id());
        }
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
    LibsecretStore::Calls &calls_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watcher_;
};

struct ErrorHolder {
    GError *error = nullptr;
    ~ErrorHolder() { g_clear_error(&error); }
};

// The items of the service and account, of one kind or (an empty kind) those that carry
// none: an attribute search matches every item holding the attributes asked for, so items
// with a kind are left out by hand. `flags` may ask to unlock the locked items found (the
// desktop's prompt) and to load the secrets of the unlocked ones.
class ItemSearch {
public:
    ItemSearch(const QByteArray &service, const QByteArray &account, const QByteArray &kind, SecretSearchFlags flags,
               GCancellable *cancellable)
    {
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("service"), const_cast<char *>(service.constData()));
        g_hash_table_insert(attributes, const_cast<char *>("account"), const_cast<char *>(account.constData()));
        if (!kind.isEmpty())
            g_hash_table_insert(attributes, const_cast<char *>("kind"), const_cast<char *>(kind.constData()));
        ErrorHolder failure;
        GList *found = secret_service_search_sync(nullptr, genericSchema(), attributes,
                                                  SecretSearchFlags(flags | SECRET_SEARCH_ALL), cancellable,
                                                  &failure.error);
        g_hash_table_unref(attributes);
        failed_ = failure.error != nullptr;
        for (GList *entry = found; entry; entry = entry->next) {
            auto *item = static_cast<::SecretItem *>(entry->data);
            GHashTable *held = secret_item_get_attributes(item);
            if (!kind.isEmpty() || !g_hash_table_contains(held, "kind"))
                items_.push_back(item);
            else
                g_object_unref(item);
            g_hash_table_unref(held);
        }
        g_list_free(found);
    }
    ~ItemSearch()
    {
        for (::SecretItem *item : items_)
            g_object_unref(item);
    }
    ItemSearch(const ItemSearch &) = delete;
    ItemSearch &operator=(const ItemSearch &) = delete;

    // The service gave no answer (not running, too slow, or the call was given up).
    bool failed() const { return failed_; }
    const std::vector<::SecretItem *> &items() const { return items_; }

private:
    bool failed_ = false;
    std::vector<::SecretItem *> items_;
};

} // namespace

LibsecretStore::LibsecretStore(QString service, std::chrono::milliseconds limit)
    : service_(service.toUtf8())
    , limit_(limit)
    , calls_(std::make_unique<Calls>())
{
}

LibsecretStore::~LibsecretStore() = default;

void LibsecretStore::setCallsCancelled(std::thread::id caller, bool cancelled)
{
    const std::lock_guard lock(calls_->mutex);
    if (!cancelled) {
        calls_->cancelled.erase(caller);
        return;
    }
    calls_->cancelled.insert(caller);
    if (const auto running = calls_->running.find(caller); running != calls_->running.end())
        g_cancellable_cancel(running->second);
}

SecretRead LibsecretStore::read(const SecretId &item, UnlockPrompt prompt)
{
    Deadline deadline(limit_, *calls_);
    const SecretSearchFlags flags = prompt == UnlockPrompt::allowed
                                        ? SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS)
                                        : SECRET_SEARCH_LOAD_SECRETS;
    const ItemSearch search(service_, item.account.toUtf8(), item.kind.toUtf8(), flags, deadline.cancellable());
    if (search.failed())
        return {std::nullopt, true};
    if (search.items().empty())
        return {};
    for (::SecretItem *found : search.items()) {
        SecretValue *value = secret_item_get_secret(found);
        if (!value)
            continue;
        gsize length = 0;
        const gchar *bytes = secret_value_get(value, &length);
        QByteArray secret(bytes, qsizetype(length));
        secret_value_unref(value);
        return {std::move(secret), false};
    }
    // The item is there but still locked (an unlock prompt dismissed or not yet answered):
    // its secret is unknown, not missing.
    return {std::nullopt, true};
}

SecretStore::Outcome LibsecretStore::store(const SecretId &item, const QByteArray &secret)
{
    const QByteArray account = item.account.toUtf8();
    const QByteArray kind = item.kind.toUtf8();
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    Deadline deadline(limit_, *calls_);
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
    Deadline deadline(limit_, *calls_);
    if (item.kind.isEmpty()) {
        // Never a clear by service and account: that would match every kind.
        const ItemSearch older(service_, account, QByteArray(), SECRET_SEARCH_UNLOCK, deadline.cancellable());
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
