#pragma once

#include "platform/file_opener.h"

#include <QList>

namespace kest {

// Records the addresses it was asked to open and to reveal.
class FakeFileOpener final : public FileOpener {
public:
    QList<QUrl> opened;
    QList<QUrl> revealed;

    void open(const QUrl &file) override { opened.append(file); }
    void reveal(const QUrl &file) override { revealed.append(file); }
};

} // namespace kest
