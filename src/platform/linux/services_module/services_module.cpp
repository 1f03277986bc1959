// libvorlane-services.so: the Linux key-sealing and HTTP adapters, for host
// mode to load when a request first needs them.

#include "platform/linux/loader/services_module.h"
#include "platform/data_protection.h"
#include "platform/http.h"

extern "C" vorlane::ServicesEntryPoints vorlane_services_entry_points() {
    return {&vorlane::make_system_data_protection, &vorlane::make_system_http_client_factory};
}
