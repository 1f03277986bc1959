#include "platform/keyboard.h"

#include "platform/win32/capture/keys_win32.h"
#include "platform/win32/win32_include.h"

namespace vorlane {
namespace {

class Win32KeySynthesizer final : public KeySynthesizer {
public:
    void send(const std::vector<KeyStroke>& strokes) override {
        if (strokes.empty()) return;
        std::vector<INPUT> inputs = win32::key_inputs(strokes);
        // One call, so nothing the user types lands between our strokes.
        (void)SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }
};

}  // namespace

std::unique_ptr<KeySynthesizer> make_system_key_synthesizer() {
    return std::make_unique<Win32KeySynthesizer>();
}

}  // namespace vorlane
