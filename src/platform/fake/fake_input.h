#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/input_hooks.h"

namespace vorlane {

class FakeInputState final : public InputState {
public:
    bool is_key_down(std::uint32_t vk) override {
        queried.push_back(vk);
        return down.count(vk) != 0;
    }
    std::chrono::milliseconds double_click_time() override { return double_click; }

    std::set<std::uint32_t> down;
    std::chrono::milliseconds double_click{500};
    std::vector<std::uint32_t> queried;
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
