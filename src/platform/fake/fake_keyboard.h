#pragma once

#include <functional>
#include <vector>

#include "platform/keyboard.h"

namespace vorlane {

// Records each batch of synthesized strokes; `on_send` plays the foreground
// application's reaction.
class FakeKeySynthesizer final : public KeySynthesizer {
public:
    void send(const std::vector<KeyStroke>& strokes) override {
        batches.push_back(strokes);
        if (on_send) on_send(strokes);
    }

    std::vector<std::vector<KeyStroke>> batches;
    std::function<void(const std::vector<KeyStroke>&)> on_send;
};

}  // namespace vorlane
