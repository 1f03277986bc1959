// Key synthesis port over XTest; the strokes go through the key ledger so the
// input hooks report them as injected. The strokes are sent as given: which
// copy chord suits the foreground application is the capture's decision.

#include "platform/keyboard.h"
#include "platform/linux/x11/x11_keys.h"

namespace vorlane {

namespace {

class X11KeySynthesizer final : public KeySynthesizer {
public:
    void send(const std::vector<KeyStroke>& strokes) override { (void)x11::send_strokes(strokes); }
};

}  // namespace

std::unique_ptr<KeySynthesizer> make_system_key_synthesizer() {
    return std::make_unique<X11KeySynthesizer>();
}

}  // namespace vorlane
