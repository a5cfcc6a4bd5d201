#pragma once

#include "platform/file_opener.h"

#include <QObject>
#include <QThreadPool>

namespace kest {

// Opens through GIO's default handler of the file's type, on a worker, so a slow handler
// lookup never holds up the main thread. Reveals through the file manager's D-Bus
// interface (org.freedesktop.FileManager1.ShowItems on the session bus), asked without
// waiting; when that call fails the parent folder is opened.
class GioFileOpener final : public QObject, public FileOpener {
public:
    GioFileOpener();
    ~GioFileOpener() override;

    void open(const QUrl &file) override;
    void reveal(const QUrl &file) override;

private:
    QThreadPool m_launches;
};

} // namespace kest
