#pragma once

#include "platform/interface_table.h"

#include <QByteArray>
#include <QList>

namespace kest {

// The interface-address list from the kernel's answers to two routing dumps: the links
// (RTM_NEWLINK messages) and the IPv4 addresses (RTM_NEWADDR). Each argument holds the
// messages of one dump back to back, each starting at a 4-byte boundary. Listed as the C
// library's interface-address list lists them: one link entry per link, in the kernel's
// order, with its index and its byte counters (the 64-bit statistics, else the 32-bit
// ones); then one IPv4 entry per address, named by the address's label, else by its link.
// Messages too short for what they claim, and attributes that run past their message, end
// the walk of that dump.
QList<InterfaceEntry> interfaceEntriesFromDumps(const QByteArray &links, const QByteArray &addresses);

} // namespace kest
