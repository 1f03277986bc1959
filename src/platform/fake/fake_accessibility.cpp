#include "platform/fake/fake_accessibility.h"

#include "core/unicode.h"

namespace vorlane {

namespace {

// A range's text is cut at max_length UTF-16 units.
std::string cut(const std::string& text, int max_length) {
    const std::u16string units = unicode::utf8_to_utf16(text);
    if (max_length < 0 || units.size() <= static_cast<std::size_t>(max_length)) return text;
    return unicode::utf16_to_utf8(std::u16string_view(units).substr(0, static_cast<std::size_t>(max_length)));
}

class FakeRange final : public AccessibleTextRange {
public:
    FakeRange(FakeAccessibility& owner, std::optional<std::string> text, std::optional<std::string> line)
        : m_owner(owner), m_text(std::move(text)), m_line(std::move(line)) {}
    std::optional<std::string> text(int max_length) override {
        m_owner.text_limits.push_back(max_length);
        if (!m_text) return std::nullopt;
        return cut(*m_text, max_length);
    }
    std::unique_ptr<AccessibleTextRange> line() override {
        if (!m_line) return nullptr;
        return std::make_unique<FakeRange>(m_owner, m_line, m_line);
    }

private:
    FakeAccessibility& m_owner;
    std::optional<std::string> m_text;
    std::optional<std::string> m_line;
};

class FakeElement final : public AccessibleElement {
public:
    FakeElement(FakeAccessibility& owner, FakeElementSpec spec) : m_owner(owner), m_spec(std::move(spec)) {}
    std::optional<ElementKind> kind() override { return m_spec.kind; }
    std::optional<bool> is_read_only() override { return m_spec.read_only; }
    std::unique_ptr<AccessibleTextRange> selection() override {
        if (!m_spec.has_selection) return nullptr;
        return std::make_unique<FakeRange>(m_owner, m_spec.selection, m_spec.line);
    }

private:
    FakeAccessibility& m_owner;
    FakeElementSpec m_spec;
};

class FakeSession final : public AccessibilitySession {
public:
    explicit FakeSession(FakeAccessibility& owner) : m_owner(owner) { ++m_owner.sessions_opened; }
    ~FakeSession() override { ++m_owner.sessions_closed; }
    std::unique_ptr<AccessibleElement> focused_element() override {
        if (!m_owner.focused) return nullptr;
        return std::make_unique<FakeElement>(m_owner, *m_owner.focused);
    }

private:
    FakeAccessibility& m_owner;
};

}  // namespace

std::unique_ptr<AccessibilitySession> FakeAccessibility::open_session() {
    if (session_fails) return nullptr;
    return std::make_unique<FakeSession>(*this);
}

}  // namespace vorlane
