#pragma once

// The few WebView2 interfaces the shell uses, declared by hand: mingw ships no
// WebView2 SDK. Every slot up to the last one used is declared in vtable
// order (reference pages list members alphabetically); a missing slot shifts
// the ones after it and the call lands in the wrong method inside the DLL.
// Slots the shell never calls take untyped pointers.

#include <objidl.h>

#include <cstdint>

#include "platform/win32/win32_include.h"

// COM interfaces have no virtual destructor: objects are released, never
// deleted through these types.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace vorlane::webview2 {

struct Token {
    std::int64_t value;
};

struct Color {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

inline constexpr int kResourceContextAll = 0;

struct Environment;
struct Controller;
struct WebView;
struct Settings;
struct WebResourceResponse;

// clang-format off
inline constexpr IID kIidEnvironment = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
inline constexpr IID kIidController = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
inline constexpr IID kIidController2 = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
inline constexpr IID kIidEnvironmentCompleted = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
inline constexpr IID kIidControllerCompleted = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
inline constexpr IID kIidWebMessageReceived = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr IID kIidWebResourceRequested = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
inline constexpr IID kIidAddScriptCompleted = {0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr IID kIidNavigationStarting = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
inline constexpr IID kIidProcessFailed = {0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
inline constexpr IID kIidNewWindowRequested = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
// clang-format on

// ---------------------------------------------------------------- event arguments

struct WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;              // 3
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;      // 4
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) = 0;  // 5
};

struct WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;             // 3
    virtual HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) = 0;             // 4
    virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;       // 5
    virtual HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) = 0;       // 6
    virtual HRESULT STDMETHODCALLTYPE get_Content(IStream** content) = 0;   // 7
    virtual HRESULT STDMETHODCALLTYPE put_Content(IStream* content) = 0;    // 8
    virtual HRESULT STDMETHODCALLTYPE get_Headers(IUnknown** headers) = 0;  // 9
};

struct WebResourceResponse : IUnknown {};

struct WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(WebResourceRequest** request) = 0;     // 3
    virtual HRESULT STDMETHODCALLTYPE get_Response(WebResourceResponse** response) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE put_Response(WebResourceResponse* response) = 0;   // 5
    virtual HRESULT STDMETHODCALLTYPE GetDeferral(IUnknown** deferral) = 0;              // 6
    virtual HRESULT STDMETHODCALLTYPE get_ResourceContext(int* context) = 0;             // 7
};

struct NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                    // 3
    virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) = 0;        // 4
    virtual HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) = 0;           // 5
    virtual HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown** headers) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) = 0;                // 7
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;                 // 8
};

struct NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;             // 3
    virtual HRESULT STDMETHODCALLTYPE put_NewWindow(WebView* window) = 0;   // 4
    virtual HRESULT STDMETHODCALLTYPE get_NewWindow(WebView** window) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;        // 6
};

// COREWEBVIEW2_PROCESS_FAILED_KIND, the ones acted on.
inline constexpr int kBrowserProcessExited = 0;
inline constexpr int kRenderProcessExited = 1;
inline constexpr int kRenderProcessUnresponsive = 2;

struct ProcessFailedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) = 0;  // 3
};

// ---------------------------------------------------------------- handlers (Invoke at slot 3)

struct EnvironmentCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Environment* environment) = 0;
};
struct ControllerCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Controller* controller) = 0;
};
struct WebMessageReceivedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, WebMessageReceivedEventArgs* args) = 0;
};
struct WebResourceRequestedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, WebResourceRequestedEventArgs* args) = 0;
};
struct AddScriptCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};
struct NavigationStartingHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NavigationStartingEventArgs* args) = 0;
};
struct ProcessFailedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, ProcessFailedEventArgs* args) = 0;
};
struct NewWindowRequestedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NewWindowRequestedEventArgs* args) = 0;
};

// ---------------------------------------------------------------- objects

struct Environment : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent,
                                 ControllerCompletedHandler* handler) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers,
                                                                WebResourceResponse** response) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) = 0;                  // 5
};

struct Settings : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) = 0;                 // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) = 0;                  // 4
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) = 0;             // 5
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) = 0;              // 6
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) = 0;   // 8
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) = 0;              // 9
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) = 0;               // 10
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) = 0;              // 11
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) = 0;               // 12
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) = 0;   // 13
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) = 0;    // 14
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) = 0;           // 15
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) = 0;            // 16
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) = 0;            // 17
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) = 0;             // 18
    virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) = 0;       // 19
    virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) = 0;        // 20
};

struct Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) = 0;                                // 3
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;                                 // 4
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;                                    // 5
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;                                     // 6
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) = 0;                              // 7
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) = 0;                               // 8
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown* handler, Token* token) = 0;      // 9
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(Token token) = 0;                       // 10
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) = 0;          // 11
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;                                       // 12
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown* handler, Token* token) = 0;     // 13
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(Token token) = 0;                      // 14
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown* handler, Token* token) = 0;               // 15
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(Token token) = 0;                                // 16
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown* handler, Token* token) = 0;              // 17
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(Token token) = 0;                               // 18
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown* handler, Token* token) = 0;  // 19
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(Token token) = 0;                   // 20
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) = 0;                              // 21
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) = 0;                               // 22
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;                         // 23
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                                     // 24
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** webview) = 0;                         // 25
};

struct Controller2 : Controller {
    virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color* color) = 0;  // 26
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) = 0;   // 27
};

struct WebView : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;            // 4
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;              // 5
    virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) = 0;     // 6
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStartingHandler* handler,
                                                             Token* token) = 0;                      // 7
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(Token token) = 0;                    // 8
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown* handler, Token* token) = 0;       // 9
    virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(Token token) = 0;                        // 10
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown* handler, Token* token) = 0;        // 11
    virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(Token token) = 0;                         // 12
    virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown* handler, Token* token) = 0;       // 13
    virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(Token token) = 0;                        // 14
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(IUnknown* handler, Token* token) = 0;  // 15
    virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(Token token) = 0;                   // 16
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(NavigationStartingHandler* handler,
                                                                  Token* token) = 0;    // 17
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(Token token) = 0;  // 18
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(IUnknown* handler,
                                                                   Token* token) = 0;                // 19
    virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(Token token) = 0;              // 20
    virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown* handler, Token* token) = 0;  // 21
    virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(Token token) = 0;                   // 22
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown* handler, Token* token) = 0;  // 23
    virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(Token token) = 0;                   // 24
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ProcessFailedHandler* handler,
                                                        Token* token) = 0;    // 25
    virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(Token token) = 0;  // 26
    virtual HRESULT STDMETHODCALLTYPE
    AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
                                        AddScriptCompletedHandler* handler) = 0;               // 27
    virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;  // 28
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, IUnknown* handler) = 0;    // 29
    virtual HRESULT STDMETHODCALLTYPE CapturePreview(int format, IStream* stream,
                                                     IUnknown* handler) = 0;     // 30
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                              // 31
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;    // 32
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) = 0;  // 33
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceivedHandler* handler,
                                                             Token* token) = 0;    // 34
    virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(Token token) = 0;  // 35
    virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR params,
                                                                 IUnknown* handler) = 0;  // 36
    virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) = 0;               // 37
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* value) = 0;                     // 38
    virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* value) = 0;                  // 39
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;                                       // 40
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;                                    // 41
    virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR event,
                                                                       IUnknown** receiver) = 0;  // 42
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                                 // 43
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequestedHandler* handler,
                                                             Token* token) = 0;                       // 44
    virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(Token token) = 0;                     // 45
    virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown* handler, Token* token) = 0;  // 46
    virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(Token token) = 0;                   // 47
    virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;                           // 48
    virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;       // 49
    virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;                   // 50
    virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;                                       // 51
    virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(IUnknown* handler,
                                                                           Token* token) = 0;    // 52
    virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(Token token) = 0;  // 53
    virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* value) = 0;            // 54
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequestedHandler* handler,
                                                               Token* token) = 0;                   // 55
    virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(Token token) = 0;                 // 56
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) = 0;  // 57
};

// The two ways to reach the runtime: WebView2Loader.dll's documented export,
// and the runtime DLL's own entry point that the loader calls.
using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                              IUnknown* options,
                                                              EnvironmentCompletedHandler* handler);
using CreateEnvironmentInternal = HRESULT(STDAPICALLTYPE*)(bool check_runtime, int runtime_type,
                                                           PCWSTR user_data_folder, IUnknown* options,
                                                           EnvironmentCompletedHandler* handler);

}  // namespace vorlane::webview2

#pragma GCC diagnostic pop
