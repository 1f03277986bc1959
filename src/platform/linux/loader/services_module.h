#pragma once

// The services module's one export: the factories of the real key-sealing
// and HTTP adapters. Both sides are built from this tree by one compiler, so
// the objects cross the boundary as they are.

#include <memory>

namespace vorlane {

class DataProtection;
class HttpClientFactory;
class KnownFolders;

struct ServicesEntryPoints {
    std::unique_ptr<DataProtection> (*make_data_protection)(const KnownFolders& folders);
    std::unique_ptr<HttpClientFactory> (*make_http_client_factory)();
};

inline constexpr const char* kServicesModuleName = "libvorlane-services.so";
inline constexpr const char* kServicesEntrySymbol = "vorlane_services_entry_points";

}  // namespace vorlane
