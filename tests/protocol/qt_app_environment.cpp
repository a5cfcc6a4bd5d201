/*
 * Keeps a QCoreApplication alive from before the first test until after the last.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

// Queued deliveries need an application object on the main thread.
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QCoreApplication keeps referring to argc and argv, so they have to outlive this call.
        static int argc = 1;
        static char name[] = "protocol_tests";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }

private:
    std::unique_ptr<QCoreApplication> app;
};

[[maybe_unused]] const auto *const environment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
