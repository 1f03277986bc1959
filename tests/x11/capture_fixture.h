#pragma once

// A private X display with the system adapters, and the user's clipboard as
// another program owns it: text, an image and a private target.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/window_system.h"
#include "x11/x_session.h"

namespace vorlane::testing {

using namespace std::string_literals;

// A small but real PNG (1x1, red) with its NUL bytes.
inline const std::string kPng =
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDATx\x9c"
    "c\xf8\xcf\xc0\0\0\x03\x01\x01\0\xc9\xfe\x92\xef\0\0\0\0IEND\xae\x42\x60\x82"s;
inline const std::string kCustom = "vorlane\0custom\xff\x01"s;

class CaptureFixture : public ::testing::Test {
protected:
    void start(bool session_bus) {
        std::string why;
        session = XSession::start({.window_manager = true, .session_bus = session_bus}, why);
        ASSERT_TRUE(session) << why;
        clipboard = make_system_clipboard();
        keys = make_system_key_synthesizer();
        windows = make_system_window_system();
        accessibility = make_system_accessibility();
    }

    // The user's clipboard: text, an image and a private target, owned by another process.
    void fill_users_clipboard() {
        owner = testing::start_clipboard_owner(*session, {{"UTF8_STRING", "the user's text"},
                                                          {"image/png", kPng},
                                                          {"application/x-vorlane-test", kCustom}});
        ASSERT_GT(owner, 0);
    }

    void expect_users_clipboard_back() {
        auto targets = testing::xclip_data_targets(*session);
        // Exactly the saved targets, plus the markers that keep clipboard managers away.
        std::vector<std::string> data;
        for (const auto& t : targets)
            if (t.rfind("Exclude", 0) != 0 && t.rfind("CanInclude", 0) != 0 && t.rfind("CanUpload", 0) != 0 &&
                t != "x-kde-passwordManagerHint")
                data.push_back(t);
        EXPECT_EQ(data, (std::vector<std::string>{"UTF8_STRING", "image/png", "application/x-vorlane-test"}));
        EXPECT_NE(std::find(targets.begin(), targets.end(), "x-kde-passwordManagerHint"), targets.end());
        EXPECT_EQ(testing::xclip_out(*session, "UTF8_STRING"), "the user's text");
        EXPECT_EQ(testing::xclip_out(*session, "image/png"), kPng);
        EXPECT_EQ(testing::xclip_out(*session, "application/x-vorlane-test"), kCustom);
    }

    std::unique_ptr<XSession> session;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<KeySynthesizer> keys;
    std::unique_ptr<WindowSystem> windows;
    std::unique_ptr<Accessibility> accessibility;
    pid_t owner = -1;
};

}  // namespace vorlane::testing
