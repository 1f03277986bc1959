#include "platform/keyboard.h"

#include "platform/win32/win32_include.h"

namespace vorlane {
namespace {

class Win32KeySynthesizer final : public KeySynthesizer {
public:
    void send(const std::vector<KeyStroke>& strokes) override {
        if (strokes.empty()) return;
        std::vector<INPUT> inputs(strokes.size());
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            INPUT& input = inputs[i];
            input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = strokes[i].vk;
            input.ki.dwFlags =
                (strokes[i].up ? KEYEVENTF_KEYUP : 0) | (strokes[i].extended ? KEYEVENTF_EXTENDEDKEY : 0);
        }
        // One call, so nothing the user types lands between our strokes.
        (void)SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }
};

}  // namespace

std::unique_ptr<KeySynthesizer> make_system_key_synthesizer() {
    return std::make_unique<Win32KeySynthesizer>();
}

}  // namespace vorlane
