#include "platform/win32/capture/accessibility_uia.h"

#include "platform/win32/win32_include.h"

#include <objbase.h>
#include <oleauto.h>

#include "core/unicode.h"

// mingw-w64 ships no declarations of the UI Automation client interfaces, so
// the few used here are declared from their documented layouts. Only the
// vtable order matters; slots we never call are declared as placeholders.

namespace vorlane {
namespace {

// {FF48DBA4-60EF-4201-AA87-54103EEF594E}
constexpr GUID kClsidCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
// {30CBE57D-D9D0-452A-AB13-7AC5AC4825EE}
constexpr GUID kIidIUIAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
// {32EBA289-3583-42C9-9C59-3B6D9A1E9B6A}
constexpr GUID kIidIUIAutomationTextPattern = {
    0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};

constexpr int kControlTypePropertyId = 30003;           // UIA_ControlTypePropertyId
constexpr int kValueIsReadOnlyPropertyId = 30046;       // UIA_ValueIsReadOnlyPropertyId
constexpr int kTextPatternId = 10014;                   // UIA_TextPatternId
constexpr int kTextUnitLine = 3;                        // TextUnit_Line
constexpr std::int32_t kEditControlTypeId = 50004;      // UIA_EditControlTypeId
constexpr std::int32_t kDocumentControlTypeId = 50030;  // UIA_DocumentControlTypeId

// COM interfaces are released through Release(), never deleted.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

#define VL_SLOT(n) virtual HRESULT STDMETHODCALLTYPE unused_##n() = 0

struct IUIAutomationTextRange : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(IUIAutomationTextRange** clone) = 0;
    VL_SLOT(compare);
    VL_SLOT(compare_endpoints);
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int unit) = 0;
    VL_SLOT(find_attribute);
    VL_SLOT(find_text);
    VL_SLOT(get_attribute_value);
    VL_SLOT(get_bounding_rectangles);
    VL_SLOT(get_enclosing_element);
    virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
};

struct IUIAutomationTextRangeArray : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationTextRange** element) = 0;
};

struct IUIAutomationTextPattern : IUnknown {
    VL_SLOT(range_from_point);
    VL_SLOT(range_from_child);
    virtual HRESULT STDMETHODCALLTYPE GetSelection(IUIAutomationTextRangeArray** ranges) = 0;
};

struct IUIAutomationElement : IUnknown {
    VL_SLOT(set_focus);
    VL_SLOT(get_runtime_id);
    VL_SLOT(find_first);
    VL_SLOT(find_all);
    VL_SLOT(find_first_build_cache);
    VL_SLOT(find_all_build_cache);
    VL_SLOT(build_updated_cache);
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int property_id, VARIANT* value) = 0;
    VL_SLOT(get_current_property_value_ex);
    VL_SLOT(get_cached_property_value);
    VL_SLOT(get_cached_property_value_ex);
    VL_SLOT(get_current_pattern_as);
    VL_SLOT(get_cached_pattern_as);
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int pattern_id, IUnknown** pattern) = 0;
};

struct IUIAutomation : IUnknown {
    VL_SLOT(compare_elements);
    VL_SLOT(compare_runtime_ids);
    VL_SLOT(get_root_element);
    VL_SLOT(element_from_handle);
    VL_SLOT(element_from_point);
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
};

#undef VL_SLOT
#pragma GCC diagnostic pop

// Owns one COM reference.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ComPtr() { reset(); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T** out() {
        reset();
        return &m_p;
    }
    explicit operator bool() const { return m_p != nullptr; }
    void reset() {
        if (m_p) m_p->Release();
        m_p = nullptr;
    }

private:
    T* m_p = nullptr;
};

// A VARIANT that clears itself.
class Variant {
public:
    Variant() { VariantInit(&m_v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&m_v); }
    VARIANT* get() { return &m_v; }
    bool change_type(VARTYPE type) { return SUCCEEDED(VariantChangeType(&m_v, &m_v, 0, type)); }
    const VARIANT& value() const { return m_v; }

private:
    VARIANT m_v;
};

class UiaTextRange final : public AccessibleTextRange {
public:
    explicit UiaTextRange(ComPtr<IUIAutomationTextRange> range) : m_range(std::move(range)) {}

    std::optional<std::string> text(int max_length) override {
        BSTR text = nullptr;
        if (FAILED(m_range->GetText(max_length, &text))) return std::nullopt;
        std::string out;
        if (text) {
            out = unicode::utf16_to_utf8(
                std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text)));
            SysFreeString(text);
        }
        return out;
    }

    std::unique_ptr<AccessibleTextRange> line() override {
        ComPtr<IUIAutomationTextRange> line;
        if (FAILED(m_range->Clone(line.out())) || !line) return nullptr;
        if (FAILED(line->ExpandToEnclosingUnit(kTextUnitLine))) return nullptr;
        return std::make_unique<UiaTextRange>(std::move(line));
    }

private:
    ComPtr<IUIAutomationTextRange> m_range;
};

class UiaElement final : public AccessibleElement {
public:
    explicit UiaElement(ComPtr<IUIAutomationElement> element) : m_element(std::move(element)) {}

    std::optional<ElementKind> kind() override {
        Variant value;
        if (FAILED(m_element->GetCurrentPropertyValue(kControlTypePropertyId, value.get())) ||
            !value.change_type(VT_I4))
            return std::nullopt;
        return win32::kind_of_control_type(static_cast<std::int32_t>(value.value().lVal));
    }

    std::optional<bool> is_read_only() override {
        // An element without a value pattern answers a "not supported"
        // object, which does not convert: the answer stays unknown.
        Variant value;
        if (FAILED(m_element->GetCurrentPropertyValue(kValueIsReadOnlyPropertyId, value.get())) ||
            !value.change_type(VT_BOOL))
            return std::nullopt;
        return value.value().boolVal != VARIANT_FALSE;
    }

    std::unique_ptr<AccessibleTextRange> selection() override {
        ComPtr<IUnknown> unknown;
        if (FAILED(m_element->GetCurrentPattern(kTextPatternId, unknown.out())) || !unknown) return nullptr;
        ComPtr<IUIAutomationTextPattern> pattern;
        if (FAILED(unknown->QueryInterface(kIidIUIAutomationTextPattern,
                                           reinterpret_cast<void**>(pattern.out()))) ||
            !pattern)
            return nullptr;
        ComPtr<IUIAutomationTextRangeArray> ranges;
        if (FAILED(pattern->GetSelection(ranges.out())) || !ranges) return nullptr;
        int length = 0;
        if (FAILED(ranges->get_Length(&length)) || length < 1) return nullptr;
        ComPtr<IUIAutomationTextRange> range;
        if (FAILED(ranges->GetElement(0, range.out())) || !range) return nullptr;
        return std::make_unique<UiaTextRange>(std::move(range));
    }

private:
    ComPtr<IUIAutomationElement> m_element;
};

class UiaSession final : public AccessibilitySession {
public:
    UiaSession() {
        // S_FALSE (already initialised on this thread) also needs balancing.
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        m_uninitialize = SUCCEEDED(init);
    }
    ~UiaSession() override {
        m_automation.reset();
        if (m_uninitialize) CoUninitialize();
    }

    bool create() {
        return SUCCEEDED(CoCreateInstance(kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                          kIidIUIAutomation, reinterpret_cast<void**>(m_automation.out()))) &&
               m_automation;
    }

    std::unique_ptr<AccessibleElement> focused_element() override {
        ComPtr<IUIAutomationElement> element;
        if (FAILED(m_automation->GetFocusedElement(element.out())) || !element) return nullptr;
        return std::make_unique<UiaElement>(std::move(element));
    }

private:
    bool m_uninitialize = false;
    ComPtr<IUIAutomation> m_automation;
};

class UiaAccessibility final : public Accessibility {
public:
    std::unique_ptr<AccessibilitySession> open_session() override {
        auto session = std::make_unique<UiaSession>();
        if (!session->create()) return nullptr;
        return session;
    }
};

}  // namespace

ElementKind win32::kind_of_control_type(std::int32_t type) {
    if (type == kEditControlTypeId) return ElementKind::TextField;
    if (type == kDocumentControlTypeId) return ElementKind::Document;
    return ElementKind::Other;
}

std::unique_ptr<Accessibility> make_system_accessibility() { return std::make_unique<UiaAccessibility>(); }

}  // namespace vorlane
