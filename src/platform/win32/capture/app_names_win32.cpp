#include "platform/app_names.h"

namespace vorlane {

// Windows image names are the fixed lists themselves.
const ApplicationNames& platform_application_names() {
    static const ApplicationNames names;
    return names;
}

}  // namespace vorlane
