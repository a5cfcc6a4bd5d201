#pragma once

#include "platform/service_discovery.h"

namespace kest {

// One advertised tablet service, as discovery names it (a tablet seen on several
// interfaces or over IPv4 and IPv6 is one endpoint); resolved to an address only when a
// link connects.
using Endpoint = ServiceInstance;

} // namespace kest
