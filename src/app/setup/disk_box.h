#pragma once

#include <QFrame>
#include <QString>

#include <functional>

namespace kest {

// The full-disk step's instructions: three numbered lines with bold words, the relaunch
// link and the helper's icon to drag onto the settings list.
class DiskBox : public QFrame {
    Q_OBJECT
public:
    DiskBox(const QString &appName, std::function<void()> relaunch, QWidget *parent = nullptr);

    // The three instruction lines as rich text, the app's name escaped.
    static QStringList stepsHtml(const QString &appName);
};

} // namespace kest
