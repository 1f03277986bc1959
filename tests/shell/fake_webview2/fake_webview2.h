#pragma once

// A stand-in WebView2Loader.dll for tests: it hands the shell an environment
// whose controllers and webviews record what the shell does with them and
// keep the handlers it installs, so a test can play the runtime's part (a
// resource request, a navigation, a new window, a page message). It never
// draws. The DLL (fake_loader.cpp) and the tests share these classes.

#include <shlwapi.h>

#include <atomic>
#include <string>
#include <vector>

#include "shell/win32/com.h"
#include "shell/win32/webview2.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace fake_webview2 {

namespace wv = vorlane::webview2;
using vorlane::win32::narrow;
using vorlane::win32::widen;

inline LPWSTR co_string(const std::string& text) {
    const std::wstring wide = widen(text);
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
    std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, out);
    return out;
}

template <typename Base>
class Object : public Base {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !accepts(riid)) return E_NOINTERFACE;
        *out = static_cast<Base*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }
    virtual ~Object() = default;

protected:
    virtual bool accepts(REFIID) { return false; }

private:
    std::atomic<ULONG> m_refs{1};
};

#define NOT_USED \
    override { return E_NOTIMPL; }

struct Response : Object<wv::WebResourceResponse> {
    int status = 0;
    std::string reason;
    std::string headers;
    std::string body;
};

struct Settings : Object<wv::Settings> {
    BOOL script = FALSE, messages = TRUE, dialogs = TRUE, status_bar = TRUE, devtools = TRUE, menus = TRUE,
         host_objects = TRUE, zoom = TRUE, error_page = TRUE;
    HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* v) override { return *v = script, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override { return script = v, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* v) override { return *v = messages, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return messages = v, S_OK; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* v) override {
        return *v = dialogs, S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override {
        return dialogs = v, S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* v) override { return *v = status_bar, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return status_bar = v, S_OK; }
    HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* v) override { return *v = devtools, S_OK; }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return devtools = v, S_OK; }
    HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* v) override { return *v = menus, S_OK; }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override { return menus = v, S_OK; }
    HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* v) override { return *v = host_objects, S_OK; }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override { return host_objects = v, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* v) override { return *v = zoom, S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { return zoom = v, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* v) override {
        return *v = error_page, S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL v) override { return error_page = v, S_OK; }
};

template <typename H>
void keep(H*& slot, H* handler, wv::Token* token) {
    if (slot) slot->Release();
    slot = handler;
    handler->AddRef();
    token->value = 1;
}

struct WebView : Object<wv::WebView> {
    HWND parent = nullptr;
    Settings* settings = new Settings;
    std::vector<std::string> scripts;
    std::vector<std::string> navigations;
    std::vector<std::string> filters;
    std::vector<std::string> posted;
    wv::NavigationStartingHandler* navigation_starting = nullptr;
    wv::NavigationStartingHandler* frame_navigation_starting = nullptr;
    wv::NewWindowRequestedHandler* new_window = nullptr;
    wv::WebResourceRequestedHandler* resource_requested = nullptr;
    wv::WebMessageReceivedHandler* message_received = nullptr;
    wv::ProcessFailedHandler* process_failed = nullptr;
    int reloads = 0;

    HRESULT STDMETHODCALLTYPE get_Settings(wv::Settings** out) override {
        settings->AddRef();
        *out = settings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) NOT_USED;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        navigations.push_back(narrow(uri));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(wv::NavigationStartingHandler* h,
                                                     wv::Token* t) override {
        return keep(navigation_starting, h, t), S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(wv::NavigationStartingHandler* h,
                                                          wv::Token* t) override {
        return keep(frame_navigation_starting, h, t), S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(wv::ProcessFailedHandler* h, wv::Token* t) override {
        return keep(process_failed, h, t), S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
                                                                  wv::AddScriptCompletedHandler* h) override {
        scripts.push_back(narrow(script));
        h->Invoke(S_OK, L"1");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) NOT_USED;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, IUnknown*) NOT_USED;
    HRESULT STDMETHODCALLTYPE CapturePreview(int, IStream*, IUnknown*) NOT_USED;
    HRESULT STDMETHODCALLTYPE Reload() override { return ++reloads, S_OK; }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        posted.push_back(narrow(json));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(wv::WebMessageReceivedHandler* h,
                                                     wv::Token* t) override {
        return keep(message_received, h, t), S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, IUnknown*) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) NOT_USED;
    HRESULT STDMETHODCALLTYPE GoBack() NOT_USED;
    HRESULT STDMETHODCALLTYPE GoForward() NOT_USED;
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**) NOT_USED;
    HRESULT STDMETHODCALLTYPE Stop() NOT_USED;
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(wv::NewWindowRequestedHandler* h,
                                                     wv::Token* t) override {
        return keep(new_window, h, t), S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) NOT_USED;
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) NOT_USED;
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) NOT_USED;
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() NOT_USED;
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(wv::WebResourceRequestedHandler* h,
                                                       wv::Token* t) override {
        return keep(resource_requested, h, t), S_OK;
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int) override {
        filters.push_back(narrow(uri));
        return S_OK;
    }
};

struct Controller : Object<wv::Controller2> {
    WebView* webview = new WebView;
    RECT bounds{};
    bool background_set = false;
    wv::Color background{255, 255, 255, 255};
    int focus_moves = 0;
    bool closed = false;
    std::vector<BOOL> visibility;  // every put_IsVisible, in order

    bool accepts(REFIID riid) override {
        return IsEqualIID(riid, wv::kIidController) || IsEqualIID(riid, wv::kIidController2);
    }
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) override {
        return *v = visibility.empty() ? TRUE : visibility.back(), S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override { return visibility.push_back(v), S_OK; }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* b) override { return *b = bounds, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT b) override { return bounds = b, S_OK; }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) NOT_USED;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) NOT_USED;
    HRESULT STDMETHODCALLTYPE MoveFocus(int) override { return ++focus_moves, S_OK; }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_GotFocus(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_LostFocus(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown*, wv::Token*) NOT_USED;
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(wv::Token) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* p) override { return *p = webview->parent, S_OK; }
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) NOT_USED;
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return closed = true, S_OK; }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(wv::WebView** out) override {
        webview->AddRef();
        *out = webview;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(wv::Color* c) override {
        return *c = background, S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(wv::Color c) override {
        background_set = true;
        background = c;
        return S_OK;
    }
};

struct State {
    std::wstring user_data_folder;
    std::vector<Controller*> controllers;  // kept for the whole test run
};

struct Environment : Object<wv::Environment> {
    State* state = nullptr;
    bool accepts(REFIID riid) override { return IsEqualIID(riid, wv::kIidEnvironment); }
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
                                                           wv::ControllerCompletedHandler* h) override {
        auto* controller = new Controller;
        controller->webview->parent = parent;
        controller->AddRef();
        state->controllers.push_back(controller);
        h->Invoke(S_OK, controller);
        controller->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                        LPCWSTR headers,
                                                        wv::WebResourceResponse** out) override {
        auto* response = new Response;
        response->status = status;
        response->reason = narrow(reason);
        response->headers = narrow(headers);
        char buffer[4096];
        ULONG n = 0;
        LARGE_INTEGER start{};
        content->Seek(start, STREAM_SEEK_SET, nullptr);
        while (SUCCEEDED(content->Read(buffer, sizeof(buffer), &n)) && n) response->body.append(buffer, n);
        *out = response;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* v) override {
        return *v = co_string("fake"), S_OK;
    }
};

// ---- the runtime's side, played by a test

struct ResourceRequest : Object<wv::WebResourceRequest> {
    std::string uri, method;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return *v = co_string(uri), S_OK; }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* v) override { return *v = co_string(method), S_OK; }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_Content(IStream**) NOT_USED;
    HRESULT STDMETHODCALLTYPE put_Content(IStream*) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_Headers(IUnknown**) NOT_USED;
};

struct ResourceRequestedArgs : Object<wv::WebResourceRequestedEventArgs> {
    ResourceRequest* request = new ResourceRequest;
    Response* response = nullptr;
    ~ResourceRequestedArgs() override {
        request->Release();
        if (response) response->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Request(wv::WebResourceRequest** out) override {
        request->AddRef();
        *out = request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Response(wv::WebResourceResponse**) NOT_USED;
    HRESULT STDMETHODCALLTYPE put_Response(wv::WebResourceResponse* r) override {
        if (response) response->Release();
        response = static_cast<Response*>(r);
        response->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown**) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_ResourceContext(int* c) override { return *c = 0, S_OK; }
};

struct NavigationArgs : Object<wv::NavigationStartingEventArgs> {
    std::string uri;
    BOOL cancel = FALSE;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return *v = co_string(uri), S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = TRUE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* v) override { return *v = FALSE, S_OK; }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown**) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* v) override { return *v = cancel, S_OK; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { return cancel = v, S_OK; }
};

struct NewWindowArgs : Object<wv::NewWindowRequestedEventArgs> {
    std::string uri;
    BOOL handled = FALSE;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { return *v = co_string(uri), S_OK; }
    HRESULT STDMETHODCALLTYPE put_NewWindow(wv::WebView*) NOT_USED;
    HRESULT STDMETHODCALLTYPE get_NewWindow(wv::WebView**) NOT_USED;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override { return handled = v, S_OK; }
};

struct MessageArgs : Object<wv::WebMessageReceivedEventArgs> {
    std::string source, json;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override { return *v = co_string(source), S_OK; }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* v) override { return *v = co_string(json), S_OK; }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR*) NOT_USED;
};

struct ProcessFailedArgs : Object<wv::ProcessFailedEventArgs> {
    int kind = 0;
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* v) override { return *v = kind, S_OK; }
};

#undef NOT_USED

using GetState = State* (*)();

}  // namespace fake_webview2

#pragma GCC diagnostic pop
