#include "platform/linux/display_session.h"

#include <gtest/gtest.h>

#ifdef KEST_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Every test executable runs with one application object on the main thread, so queued
// deliveries, timers and image code work as they do in the helper, on the platform plugin
// the helper would choose: headless unless a display is set, X11 first in a Wayland session.
// Executables that test windows get a widgets application.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const QByteArray plugins = kest::qtPlatformPlugins(kest::DisplaySession::current());
    if (!plugins.isEmpty())
        qputenv("QT_QPA_PLATFORM", plugins);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
