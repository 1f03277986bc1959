#pragma once

// COM helpers for the WebView2 interfaces declared in webview2.h: an owning
// pointer, strings the runtime allocates, and callback objects made from a
// lambda.

#include <objbase.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "platform/win32/win32_include.h"

namespace vorlane::win32 {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& o) : m_p(o.m_p) {
        if (m_p) m_p->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~ComPtr() { reset(); }
    // Takes a reference of its own to `p`.
    static ComPtr retain(T* p) {
        ComPtr out;
        out.m_p = p;
        if (p) p->AddRef();
        return out;
    }
    void reset() {
        if (m_p) std::exchange(m_p, nullptr)->Release();
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T** out() {
        reset();
        return &m_p;
    }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// A string the callee allocated with CoTaskMemAlloc.
class CoString {
public:
    CoString() = default;
    CoString(const CoString&) = delete;
    CoString& operator=(const CoString&) = delete;
    ~CoString() {
        if (m_s) CoTaskMemFree(m_s);
    }
    LPWSTR* out() { return &m_s; }
    std::string utf8() const { return m_s ? narrow(m_s) : std::string(); }
    // Zeroes the text before it is freed (a page call may carry the API key).
    void wipe() {
        if (m_s) SecureZeroMemory(m_s, wcslen(m_s) * sizeof(wchar_t));
    }

private:
    LPWSTR m_s = nullptr;
};

// A COM object implementing one callback interface `Iface` (IUnknown plus
// Invoke at slot 3) with a std::function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Iface, typename... Args>
class Callback final : public Iface {
public:
    using Function = std::function<HRESULT(Args...)>;

    // Ready to hand over: the caller's reference is the one made here, so
    // wrap it in a ComPtr with adopt() or release it after passing it on.
    static Iface* create(const IID& iid, Function fn) { return new Callback(iid, std::move(fn)); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, m_iid)) {
            *out = static_cast<Iface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_fn ? m_fn(args...) : S_OK; }

private:
    Callback(const IID& iid, Function fn) : m_iid(iid), m_fn(std::move(fn)) {}
    ~Callback() = default;

    IID m_iid;
    Function m_fn;
    std::atomic<ULONG> m_refs{1};
};
#pragma GCC diagnostic pop

// Passes a freshly created callback to `call` and drops the creator's
// reference afterwards (the callee keeps its own).
template <typename Iface, typename... Args, typename Call>
HRESULT with_callback(const IID& iid, std::function<HRESULT(Args...)> fn, Call&& call) {
    Iface* handler = Callback<Iface, Args...>::create(iid, std::move(fn));
    const HRESULT hr = call(handler);
    handler->Release();
    return hr;
}

}  // namespace vorlane::win32
