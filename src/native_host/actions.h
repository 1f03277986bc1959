#pragma once

#include <optional>
#include <string_view>

#include "core/json.h"
#include "native_host/backend.h"
#include "native_host/response.h"

namespace vorlane {

// Answers one request; every failure becomes an answer with its code and text.
NativeResponse dispatch_native_action(std::string_view action, const HostJson& payload,
                                      const std::optional<HostJson>& id, HostBackend& backend);

}  // namespace vorlane
