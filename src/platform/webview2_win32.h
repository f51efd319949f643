// Microsoft Edge WebView2 from a mingw-w64 build, without the SDK.
//
// The SDK's header and loader library come only from a package feed this project can't use, so the few
// COM interfaces the program calls are declared here by hand: interface ids and method order as published
// for WebView2 SDK 1.0.2739.15 (WebView2.idl). Every interface lists ALL its methods, in vtable order, even
// the ones the program never calls: a missing or misplaced method shifts every later slot and crashes only
// on Windows. Parameter types of methods the program doesn't call are kept opaque (pointers to declared-
// only structs). Check any change against the published method order before relying on it.
//
// How the environment is created without WebView2Loader.dll (webview2_win32.cpp):
// - a WebView2Loader.dll beside the executable, when present, exports
//   CreateCoreWebView2EnvironmentWithOptions(browserFolder, userDataFolder, options, handler);
// - otherwise the installed Evergreen runtime: the string value "EBWebView" under
//   Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5} (KEY_WOW64_32KEY; the
//   current user's key first, then the machine's) names the runtime's version folder, and
//   <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll exports CreateWebViewEnvironmentWithOptionsInternal
//   (true, 0 = installed runtime, userDataFolder, options, handler). That export is undocumented: any
//   failure counts as "runtime missing".
// - Every handler object must answer QueryInterface for its own interface id: the runtime asks.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <eventtoken.h>
#include <objidl.h>
#include <unknwn.h>

#include <filesystem>
#include <optional>

namespace quenlow::platform::webview2 {

// Interface ids.
inline constexpr IID IID_EnvironmentCompletedHandler = {
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// Being inline constexpr, the ids are shared by every file that includes this header and need no
// GUID library at link time. They are compared by value, so a wrong digit still compiles and shows
// only as a refused QueryInterface.
inline constexpr IID IID_ControllerCompletedHandler = {
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
// The first three fields are integers and the last eight are bytes in printed order, so the
// initialiser reads straight across as text: this one is b96d755e-0319-4e92-a296-23436f46a1fc.
inline constexpr IID IID_Environment = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
inline constexpr IID IID_Controller = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
// Controller2 is reached by calling QueryInterface with this id on a Controller, because the
// creation callback hands over only a Controller. A cast would compile but skip the question
// whether the runtime offers the newer methods.
inline constexpr IID IID_Controller2 = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
inline constexpr IID IID_WebView = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
inline constexpr IID IID_Settings = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
inline constexpr IID IID_WebMessageReceivedEventHandler = {
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
inline constexpr IID IID_WebMessageReceivedEventArgs = {
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
inline constexpr IID IID_ExecuteScriptCompletedHandler = {
    0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
inline constexpr IID IID_AddScriptToExecuteOnDocumentCreatedCompletedHandler = {
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
inline constexpr IID IID_EnvironmentOptions = {
    0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
inline constexpr IID IID_NavigationCompletedEventHandler = {
    0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
inline constexpr IID IID_NavigationCompletedEventArgs = {
    0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};

// Value types of the calls.
struct Color {  // COREWEBVIEW2_COLOR
  // Alpha comes first, so a braced initialiser starts with it. A 0xRRGGBB value such as 0x1A2B3C,
  // the form AppWindowSpec::background uses, becomes {0xFF, 0x1A, 0x2B, 0x3C} when opaque. The
  // struct travels by value through Controller2, so its four bytes and their order are part of the
  // binary interface.
  BYTE A, R, G, B;
};
using MoveFocusReason = int;         // COREWEBVIEW2_MOVE_FOCUS_REASON
using CapturePreviewFormat = int;    // COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT
using WebResourceContext = int;      // COREWEBVIEW2_WEB_RESOURCE_CONTEXT
using WebErrorStatus = int;          // COREWEBVIEW2_WEB_ERROR_STATUS

// Interfaces the program only passes around or never touches: declared, not defined.
struct Opaque;  // any event handler or object whose methods the program doesn't call

// Signatures below name these types before their definitions: EnvironmentCompletedHandler::Invoke
// takes an Environment*, for one. An incomplete type is enough for a pointer parameter, but
// calling a method or converting to IUnknown* needs the full definition.
struct Environment;
struct Controller;
struct NavigationCompletedEventHandler;
struct AddScriptToExecuteOnDocumentCreatedCompletedHandler;
struct ExecuteScriptCompletedHandler;
struct WebMessageReceivedEventHandler;
struct WebView;
struct Settings;
struct WebMessageReceivedEventArgs;
struct NavigationCompletedEventArgs;

// ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler
struct EnvironmentCompletedHandler : IUnknown {
  // The slot numbers in this header leave out the three IUnknown methods, so slot 0 here is entry
  // 3 of the real vtable, at byte offset 24 in a 64-bit process. Check errorCode before using
  // result, and call AddRef on result to keep it after Invoke returns, since the argument is
  // borrowed.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, Environment* result) = 0;  // 0
};

// ICoreWebView2CreateCoreWebView2ControllerCompletedHandler
struct ControllerCompletedHandler : IUnknown {
  // The controller is borrowed here too. The handler must take its own reference, or nothing on
  // the program's side keeps the controller alive after this call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, Controller* result) = 0;  // 0
};

// ICoreWebView2Environment
struct Environment : IUnknown {
  // The returned HRESULT says only whether creation began; the controller or the error arrives
  // later in the handler's Invoke. The calling thread has to keep pumping messages until then, so
  // a blocking wait on it would never finish.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parentWindow,
                                                                 ControllerCompletedHandler* handler) = 0;   // 0
  // Opaque has no definition, so a caller could receive this response but not call Release on it.
  // Using the method means defining the response interface first.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int statusCode,
                                                              LPCWSTR reasonPhrase, LPCWSTR headers,
                                                              Opaque** response) = 0;                        // 1
  // A string handed out through an LPWSTR* belongs to the caller, who frees it with CoTaskMemFree.
  // The other LPWSTR* getters in this header follow the same COM rule.
  virtual HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) = 0;                      // 2
  // The token written here identifies the registration, and the matching remove_ method takes it
  // back by value. The other add_ and remove_ pairs work the same way; a token means something
  // only to the object that issued it.
  virtual HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(Opaque* handler,
                                                                   EventRegistrationToken* token) = 0;      // 3
  virtual HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) = 0;     // 4
};

// ICoreWebView2Controller
struct Controller : IUnknown {
  // BOOL is a 32-bit int while C++ bool is one byte, so pass the address of a real BOOL. Casting a
  // bool* would let the call write four bytes into one.
  virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) = 0;                                    // 0
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) = 0;                                     // 1
  virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) = 0;                                          // 2
  // RECT holds edges, not a size, and is relative to the parent's client area: x 10, y 20, w 800,
  // h 600 becomes {10, 20, 810, 620}. The view doesn't follow its parent's size by itself, so the
  // bounds must be set again after a resize.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;                                           // 3
  virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) = 0;                                // 4
  virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) = 0;                                 // 5
  virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(Opaque* handler, EventRegistrationToken* token) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) = 0;            // 7
  virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) = 0;            // 8
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;                                 // 9
  virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(Opaque* handler, EventRegistrationToken* token) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) = 0;           // 11
  virtual HRESULT STDMETHODCALLTYPE add_GotFocus(Opaque* handler, EventRegistrationToken* token) = 0;      // 12
  virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) = 0;                     // 13
  virtual HRESULT STDMETHODCALLTYPE add_LostFocus(Opaque* handler, EventRegistrationToken* token) = 0;     // 14
  virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) = 0;                    // 15
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(Opaque* handler, EventRegistrationToken* token) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) = 0;        // 17
  virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) = 0;                              // 18
  virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) = 0;                               // 19
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;                               // 20
  // Shuts the web view down even while references to the controller are still held. It doesn't
  // replace Release: each counted reference still has to be given back.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                                           // 21
  // Hands out a counted reference that the caller releases. As slot 22 it ends the 23 methods of
  // Controller, which with IUnknown's three makes 26 vtable entries.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** coreWebView2) = 0;                          // 22
};

// ICoreWebView2Controller2
struct Controller2 : Controller {
  // The numbering restarts, but the vtable continues from Controller: this is entry 3 + 23 + 0 =
  // 26, at byte offset 208 in a 64-bit process. Adding or dropping a slot in Controller would
  // shift these two methods as well.
  virtual HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(Color* value) = 0;  // 0
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color value) = 0;   // 1
};

// ICoreWebView2
struct WebView : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) = 0;                                  // 0
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                                            // 1
  // Success means the navigation was accepted, not that the page loaded. The outcome comes through
  // NavigationCompleted, so register that handler before calling this.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                                              // 2
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;                              // 3
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(Opaque* handler, EventRegistrationToken* token) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;            // 5
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(Opaque* handler, EventRegistrationToken* token) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;                // 7
  virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(Opaque* handler, EventRegistrationToken* token) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) = 0;                 // 9
  virtual HRESULT STDMETHODCALLTYPE add_HistoryChanged(Opaque* handler, EventRegistrationToken* token) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) = 0;                // 11
  // This handler has a defined type, unlike the Opaque ones around it, so the compiler rejects a
  // handler meant for another event.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(NavigationCompletedEventHandler* handler,
                                                            EventRegistrationToken* token) = 0;             // 12
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) = 0;           // 13
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(Opaque* handler, EventRegistrationToken* token) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) = 0;       // 15
  virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(Opaque* handler, EventRegistrationToken* token) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) = 0;      // 17
  virtual HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(Opaque* handler, EventRegistrationToken* token) = 0;  // 18
  virtual HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) = 0;           // 19
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(Opaque* handler, EventRegistrationToken* token) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;           // 21
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(Opaque* handler, EventRegistrationToken* token) = 0;  // 22
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;                 // 23
  // Affects documents created later, not the page already showing. Registration is asynchronous,
  // and the id that RemoveScriptToExecuteOnDocumentCreated needs comes only with the handler's
  // Invoke. Navigating before that can let the first page start without the script.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;        // 24
  virtual HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;                 // 25
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript,
                                                  ExecuteScriptCompletedHandler* handler) = 0;       // 26
  virtual HRESULT STDMETHODCALLTYPE CapturePreview(CapturePreviewFormat imageFormat, IStream* imageStream,
                                                   Opaque* handler) = 0;                                    // 27
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;                                                           // 28
  // The text must be valid JSON, and the page receives the parsed value. Sending {"n":1} this way
  // gives the page an object whose n is 1; sent through PostWebMessageAsString, the same text
  // arrives as a plain string of seven characters.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) = 0;                     // 29
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) = 0;                 // 30
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;              // 31
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;            // 32
  virtual HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson,
                                                               Opaque* handler) = 0;                        // 33
  virtual HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) = 0;                                // 34
  virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) = 0;                                     // 35
  virtual HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) = 0;                               // 36
  virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;                                                           // 37
  virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;                                                        // 38
  virtual HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR eventName, Opaque** receiver) = 0;  // 39
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                                             // 40
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(Opaque* handler, EventRegistrationToken* token) = 0;  // 41
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;            // 42
  virtual HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(Opaque* handler, EventRegistrationToken* token) = 0;  // 43
  virtual HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) = 0;          // 44
  virtual HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) = 0;                                   // 45
  virtual HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) = 0;               // 46
  virtual HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) = 0;                           // 47
  virtual HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() = 0;                                               // 48
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(Opaque* handler,
                                                                         EventRegistrationToken* token) = 0;  // 49
  virtual HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) = 0;  // 50
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) = 0;     // 51
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(Opaque* handler, EventRegistrationToken* token) = 0;  // 52
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;          // 53
  // WebResourceRequested is raised only for requests that match a filter added here, so
  // registering the handler alone brings no events. The const on both parameters applies to the
  // callee's own copies and isn't part of the function type, so an override may leave it out.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                                  const WebResourceContext resourceContext) = 0;  // 54
  virtual HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR uri,
                                                                     const WebResourceContext resourceContext) = 0;  // 55
  virtual HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(Opaque* handler, EventRegistrationToken* token) = 0;  // 56
  // Slot 57 ends the base interface at 58 methods. Later WebView2 interfaces continue the vtable
  // from here, so their methods belong in a derived struct with its own id, as with Controller2.
  virtual HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) = 0;          // 57
};

// ICoreWebView2Settings
struct Settings : IUnknown {
  // Settings changes generally reach a page with the next navigation, so make them before the
  // first Navigate.
  virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* isScriptEnabled) = 0;                         // 0
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL isScriptEnabled) = 0;                          // 1
  virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* isWebMessageEnabled) = 0;                 // 2
  // Has to stay on for WebMessageReceived to fire; with it off, the page's messages don't reach
  // the handler.
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL isWebMessageEnabled) = 0;                  // 3
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* enabled) = 0;                  // 4
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) = 0;                   // 5
  virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* isStatusBarEnabled) = 0;                   // 6
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL isStatusBarEnabled) = 0;                    // 7
  virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* areDevToolsEnabled) = 0;                   // 8
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;                    // 9
  virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;                   // 10
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;                    // 11
  virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* allowed) = 0;                           // 12
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;                            // 13
  virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* enabled) = 0;                            // 14
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;                             // 15
  virtual HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* enabled) = 0;                       // 16
  virtual HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL enabled) = 0;                        // 17
};

// ICoreWebView2WebMessageReceivedEventHandler
struct WebMessageReceivedEventHandler : IUnknown {
  // Runs on the thread that created the web view, inside its message loop, so long work here
  // freezes the window. Both arguments are borrowed for the length of the call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, WebMessageReceivedEventArgs* args) = 0;  // 0
};

// ICoreWebView2WebMessageReceivedEventArgs
struct WebMessageReceivedEventArgs : IUnknown {
  // Gives the URI of the document that sent the message, which a handler can check before acting
  // on the content.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) = 0;                  // 0
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) = 0;        // 1
  // Fails when the page posted something other than a string, so check the HRESULT before reading
  // value. For postMessage("hi") it gives the two characters hi, while get_WebMessageAsJson gives
  // four, quotes included. For a posted object only the JSON getter succeeds.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) = 0;    // 2
};

// ICoreWebView2ExecuteScriptCompletedHandler
struct ExecuteScriptCompletedHandler : IUnknown {
  // The result is JSON text, not the bare value: a script ending in 1 + 1 gives 2, and one ending
  // in the string a gives "a" with its quotes. The pointer is borrowed, so copy the text to keep
  // it and don't free it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR result) = 0;  // 0
};

// ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler
struct AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, LPCWSTR id) = 0;  // 0
};

// ICoreWebView2EnvironmentOptions
struct EnvironmentOptions : IUnknown {
  // Here the direction is reversed: the program would implement this object and the runtime would
  // call its getters. Strings returned from them must come from CoTaskMemAlloc, because the
  // runtime frees them. create_environment passes null for the options, which leaves the defaults
  // in force.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;           // 0
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;           // 1
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;                             // 2
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;                             // 3
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;       // 4
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;       // 5
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0; // 6
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;  // 7
};

// ICoreWebView2NavigationCompletedEventHandler
struct NavigationCompletedEventHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NavigationCompletedEventArgs* args) = 0;  // 0
};

// ICoreWebView2NavigationCompletedEventArgs
struct NavigationCompletedEventArgs : IUnknown {
  // Two results are in play: the HRESULT says whether the getter worked, and isSuccess whether the
  // navigation did. When isSuccess is false, get_WebErrorStatus gives the reason.
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;                      // 0
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(WebErrorStatus* webErrorStatus) = 0;  // 1
  virtual HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigationId) = 0;              // 2
};

// The loaders' entry points.
using CreateWithOptionsFn = HRESULT(STDMETHODCALLTYPE*)(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                                        EnvironmentOptions* options,
                                                        EnvironmentCompletedHandler* handler);
using CreateInternalFn = HRESULT(STDMETHODCALLTYPE*)(bool checkRuntime, int runtimeType, PCWSTR userDataFolder,
                                                     IUnknown* options, EnvironmentCompletedHandler* handler);

// The path is relative to a root key, because find_runtime tries two of them. It names no
// WOW6432Node part, since runtime_folder selects the 32-bit registry view through KEY_WOW64_32KEY
// instead.
inline constexpr const wchar_t* RUNTIME_CLIENT_STATE_KEY =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Where a runtime was found: WebView2Loader.dll beside the executable, or the installed runtime's
// EmbeddedBrowserWebView.dll.
struct Runtime {
  // Must be a full path: create_environment loads it with LOAD_WITH_ALTERED_SEARCH_PATH, which
  // expects one and then looks for the DLL's own dependencies in its folder.
  std::filesystem::path dll;
  // Selects both the export to look up and the signature to call it with, so it has to match dll.
  // With the wrong value the export isn't found and create_environment throws. The default, false,
  // stands for the installed runtime's DLL.
  bool is_loader = false;
};

// Looks for a runtime without loading it; nothing when there is none.
std::optional<Runtime> find_runtime();

// Loads the runtime and starts creating an environment with its storage in `user_data`; the result comes
// to `handler` through this thread's message loop. Throws std::runtime_error when it can't even start.
void create_environment(const Runtime& runtime, const std::filesystem::path& user_data,
                        EnvironmentCompletedHandler* handler);

}  // namespace quenlow::platform::webview2
