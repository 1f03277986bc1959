#include "platform/code_signature.h"

namespace vorlane {

Status verify_code_signer(const std::filesystem::path&, const std::vector<std::string>&) {
    return make_error("Authenticode signatures can only be checked on Windows");
}

}  // namespace vorlane
