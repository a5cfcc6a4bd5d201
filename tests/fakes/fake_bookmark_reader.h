/*
 * Answers bookmark reads from a date, a tree and a readable flag that a test sets together. One
 * mutex guards these and the chosen browser, so a read on another thread sees either the old files
 * or the new ones, never a mix within one call. Both parts decide the answer: with no browser
 * chosen there is no date and the tree is empty, whatever the files hold.
 */
#pragma once

#include "sources/bookmarks/bookmark_reader.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace kest {

// Bookmarks in memory. The test sets what the browser's files would give; reads, which
// the server runs on a worker thread, are counted.
class FakeBookmarkReader final : public BookmarkReader {
public:
    struct Files {
        std::optional<Date> date;
        QList<Bookmark> tree;
        bool readable = true;
    };

    explicit FakeBookmarkReader(std::optional<Browser> stored = std::nullopt) : chosen_(stored) {}

    // What the chosen browser's files hold from now on.
    void setFiles(Files files)
    {
        const std::lock_guard lock(mutex_);
        files_ = std::move(files);
    }
    void setInstalled(QList<Browser> browsers) { installed_ = std::move(browsers); }

    int reads() const { return reads_.load(); }
    const QStringList &opened() const { return opened_; }

    std::optional<Browser> bookmarkBrowser() const override
    {
        const std::lock_guard lock(mutex_);
        return chosen_;
    }
    void setBookmarkBrowser(std::optional<Browser> browser) override
    {
        const std::lock_guard lock(mutex_);
        chosen_ = browser;
    }
    QList<Browser> installed() const override { return installed_; }
    std::optional<Date> bookmarksFileDate() const override
    {
        const std::lock_guard lock(mutex_);
        return chosen_ ? files_.date : std::nullopt;
    }
    QList<Bookmark> readBookmarks() const override
    {
        const std::lock_guard lock(mutex_);
        // A read counts even when no browser is chosen and the answer is empty.
        ++reads_;
        return chosen_ ? files_.tree : QList<Bookmark>();
    }
    bool bookmarksReadable() const override
    {
        const std::lock_guard lock(mutex_);
        // Without a chosen browser nothing can be unreadable, so this is true even if the files
        // are marked unreadable.
        return !chosen_ || files_.readable;
    }
    void openBookmark(const QString &address) override { opened_.append(address); }

private:
    mutable std::mutex mutex_;
    std::optional<Browser> chosen_;
    Files files_;
    QList<Browser> installed_;
    // Mutable because the const read counts itself, and atomic because reads() looks at it without
    // the mutex.
    mutable std::atomic<int> reads_{0};
    QStringList opened_;
};

} // namespace kest
