#include "ollama_setup/environment.h"

namespace vorlane {

OllamaPlatform native_ollama_platform() { return windows_ollama_platform(); }

}  // namespace vorlane
