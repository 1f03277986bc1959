// WebView2Loader.dll for tests (see fake_webview2.h).

#include "fake_webview2.h"

namespace {
fake_webview2::State g_state;
}

extern "C" __declspec(dllexport) fake_webview2::State* fake_webview2_state() { return &g_state; }

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR user_data_folder, IUnknown*,
                                             vorlane::webview2::EnvironmentCompletedHandler* handler) {
    g_state.user_data_folder = user_data_folder ? user_data_folder : L"";
    auto* environment = new fake_webview2::Environment;
    environment->state = &g_state;
    handler->Invoke(S_OK, environment);
    environment->Release();
    return S_OK;
}
