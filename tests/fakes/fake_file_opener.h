#pragma once

#include "platform/file_opener.h"

#include <QStringList>

namespace kest {

// Records what it was asked to open and to reveal.
class FakeFileOpener final : public FileOpener {
public:
    QStringList opened;
    QStringList revealed;

    void open(const QString &path) override { opened.append(path); }
    void reveal(const QString &path) override { revealed.append(path); }
};

} // namespace kest
