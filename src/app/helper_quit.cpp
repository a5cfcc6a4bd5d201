/*
 * Asks the running event loop to return, and does nothing without one.
 */
#include "app/helper_quit.h"

#include <QCoreApplication>

namespace kest {

void quitHelper()
{
    QCoreApplication::quit();
}

} // namespace kest
