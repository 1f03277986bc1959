#include "platform/fake/fake_known_folders.h"

namespace vorlane {

FakeKnownFolders::FakeKnownFolders(const std::filesystem::path& root)
    : executable(root / "bin" / "vorlane"),
      roaming(root / "roaming"),
      local(root / "local"),
      programs(root / "programs"),
      temp(root / "tmp"),
      home(root / "home") {}

}  // namespace vorlane
