#include "ollama_setup/environment.h"

namespace vorlane {

OllamaPlatform native_ollama_platform() {
#if defined(__aarch64__)
    return linux_ollama_platform("arm64");
#else
    return linux_ollama_platform("amd64");
#endif
}

}  // namespace vorlane
