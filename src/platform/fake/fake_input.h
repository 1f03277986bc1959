#pragma once

#include <chrono>

#include "platform/input_hooks.h"

namespace vorlane {

class FakeInputSettings final : public InputSettings {
public:
    std::chrono::milliseconds double_click_time() override { return double_click; }

    std::chrono::milliseconds double_click{500};
};

class FakeInputHooks final : public InputHooks {
public:
    void start(InputHookSink& started_sink) override {
        sink = &started_sink;
        ++starts;
    }
    InputHookSink* sink = nullptr;
    int starts = 0;
};

}  // namespace vorlane
