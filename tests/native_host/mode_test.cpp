#include "native_host/mode.h"
#include "native_host/names.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(ModeChoice, RecognisesBrowserAndManualArguments) {
    struct Case {
        std::vector<std::string> args;
        bool host;
    } cases[] = {
        {{"vorlane"}, false},
        {{"vorlane", "--native-host"}, true},
        {{"vorlane", "--NATIVE-HOST"}, true},
        {{"vorlane", "--native-host=1"}, false},
        {{"vorlane", "chrome-extension://"}, true},
        {{"vorlane", "CHROME-EXTENSION://abcdefghijklmnopabcdefghijklmnop/"}, true},
        {{"vorlane", "/home/u/.mozilla/native-messaging-hosts/com.pellmoorstudios.vorlane.firefox.json",
          std::string(kFirefoxAddonId)},
         true},
        {{"vorlane",
          "C:\\Users\\U\\AppData\\Local\\Vorlane\\native-host\\COM.PellmoorStudios.Vorlane.Chrome.JSON"},
         true},
        {{"vorlane", "SIDEBAR@VORLANE.PELLMOORSTUDIOS.COM"}, true},
        {{"vorlane", "--verbose", "--native-host"}, true},
        {{"vorlane", "--verbose", "extension://x"}, false},
        {{"/opt/com.pellmoorstudios.vorlane.chrome.json"}, false},
        {{"vorlane", "com.pellmoorstudios.vorlane.json"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_native_host_invocation(c.args), c.host) << c.args.back();
}

}  // namespace
}  // namespace vorlane
