#include <gtest/gtest.h>

#include <QGuiApplication>

// Every test executable runs with one application object on the main thread, so queued
// deliveries, timers and image code work as they do in the helper. Headless unless a
// display is set.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
