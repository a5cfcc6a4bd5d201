#pragma once

#include "platform/recent_files_query.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

namespace kest {

// The desktop's record of recently used files (recently-used.xbel in the user's data folder).
// Writers replace the file by a rename, which ends a watch on the file itself, so its folder
// is watched too; changes are gathered for 2 s, the file is read on a worker thread and the
// results are replaced on the main thread.
class XbelRecentFiles final : public QObject, public RecentFilesQuery {
public:
    // The default file and home folder are the user's own.
    explicit XbelRecentFiles(QString file = defaultFile(), QString home = {}, QObject *parent = nullptr);
    ~XbelRecentFiles() override;

    void configure(Date since) override;
    void start() override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QList<RecentResult> results() const override { return results_; }

    static QString defaultFile();

private:
    void watch();
    void read();

    QString file_;
    QString home_;
    Date since_;
    bool running_ = false;
    // Each start counts; a read started before a stop or a restart is dropped.
    quint64 generation_ = 0;
    QList<RecentResult> results_;
    QFileSystemWatcher watcher_;
    QTimer batch_;
    QThreadPool reader_;
};

} // namespace kest
