#pragma once

#include "sources/bookmarks/browser.h"

#include <QObject>

#include <optional>

namespace kest {

class Server;

// What the bookmark guide needs of the server: whether the chosen browser's bookmarks can
// be read, which browser that is, and a forced read.
class BookmarkAccess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool readable() const = 0;
    virtual std::optional<Browser> browser() const = 0;
    // Reads the bookmarks again even though their file's date did not move; the outcome
    // shows later through readable().
    virtual void readAgain() = 0;

signals:
    void readableChanged();
    void browserChanged();
};

// The server's own, main thread.
class ServerBookmarkAccess final : public BookmarkAccess {
    Q_OBJECT
public:
    explicit ServerBookmarkAccess(Server &server, QObject *parent = nullptr);

    bool readable() const override;
    std::optional<Browser> browser() const override;
    void readAgain() override;

private:
    Server &server_;
};

} // namespace kest
