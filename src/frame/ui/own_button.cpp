/*
 * Gives self-drawn buttons the keyboard and accessibility behaviour of a push button. The window
 * procedure calls HandleOwnButtonMessage first, passing a spaceDown flag that it keeps for each
 * button. Space is recorded on key down and clicks on key up. WM_GETOBJECT for the client object
 * is answered with a ButtonAccessible that supplies the button answers itself and forwards every
 * other query to the system's standard object for the window. IsOwnButton recognises these buttons
 * by window class name.
 */
#include "frame/ui/own_button.h"

#include <oleacc.h>

#include <string>

#include "frame/ui/controls.h"

namespace vtl::ui {

namespace {

// IAccessible's interface id, spelt out: two import libraries both define the symbol.
const GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The system's own description of the window, with the answers a push button gives for
// role, name, state and default action. Everything else (location, parent, navigation)
// is the system's.
class ButtonAccessible final : public IAccessible {
public:
  // Takes over one reference to the standard object and releases it in the destructor.
  ButtonAccessible(HWND wnd, IAccessible* standard) : wnd_(wnd), std_(standard) {}
  ~ButtonAccessible() { std_->Release(); }

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // All three ids get the same pointer, since IAccessible derives from IDispatch and IUnknown.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, kIidAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = ::InterlockedDecrement(&refs_);
    // The last Release deletes the object; refs_ starts at 1 for the creator's reference.
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  // IDispatch: not offered (clients use the IAccessible methods).
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    // A type-info count of zero tells clients that GetTypeInfo has nothing to give.
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible: ours.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    // Only CHILDID_SELF is answered; the button reports no children of its own.
    if (!IsSelf(child)) return E_INVALIDARG;
    const std::wstring text = GetText(wnd_);
    // A button with no text answers S_FALSE with a null name.
    if (text.empty()) return S_FALSE;
    *name = ::SysAllocString(text.c_str());
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    if (!IsSelf(child)) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_PUSHBUTTON;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    if (!IsSelf(child)) return E_INVALIDARG;
    // The button is always focusable; the other bits reflect the window's state at the moment of
    // the query.
    LONG s = STATE_SYSTEM_FOCUSABLE;
    if (!::IsWindowVisible(wnd_)) s |= STATE_SYSTEM_INVISIBLE;
    if (!::IsWindowEnabled(wnd_)) s |= STATE_SYSTEM_UNAVAILABLE;
    if (::GetFocus() == wnd_) s |= STATE_SYSTEM_FOCUSED;
    state->vt = VT_I4;
    state->lVal = s;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    if (!IsSelf(child)) return E_INVALIDARG;
    *action = ::SysAllocString(L"Press");
    return *action ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!IsSelf(child)) return E_INVALIDARG;
    // Posted: the tool's call must not run the action inside its own call.
    ::PostMessageW(wnd_, BM_CLICK, 0, 0);
    return S_OK;
  }

  // IAccessible: the system's.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** p) override { return std_->get_accParent(p); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* n) override { return std_->get_accChildCount(n); }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT c, IDispatch** p) override { return std_->get_accChild(c, p); }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT c, BSTR* v) override { return std_->get_accValue(c, v); }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT c, BSTR* v) override {
    return std_->get_accDescription(c, v);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT c, BSTR* v) override { return std_->get_accHelp(c, v); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* f, VARIANT c, LONG* t) override {
    return std_->get_accHelpTopic(f, c, t);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT c, BSTR* v) override {
    return std_->get_accKeyboardShortcut(c, v);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* v) override { return std_->get_accFocus(v); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* v) override { return std_->get_accSelection(v); }
  HRESULT STDMETHODCALLTYPE accSelect(LONG f, VARIANT c) override { return std_->accSelect(f, c); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* l, LONG* t, LONG* w, LONG* h, VARIANT c) override {
    return std_->accLocation(l, t, w, h, c);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG d, VARIANT s, VARIANT* e) override {
    return std_->accNavigate(d, s, e);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* c) override { return std_->accHitTest(x, y, c); }
  // Name and value cannot be set.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
  // Any child id passed as a type other than VT_I4 is rejected, even when its value is
  // CHILDID_SELF.
  static bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
  HWND wnd_;
  IAccessible* std_;
  LONG refs_ = 1;
};

LRESULT AnswerGetObject(HWND wnd, WPARAM wp, LPARAM lp) {
  // Only the client object is answered; for any other object id this returns 0, so
  // HandleOwnButtonMessage reports the message as unhandled.
  if (static_cast<LONG>(lp) != static_cast<LONG>(OBJID_CLIENT)) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(::CreateStdAccessibleObject(wnd, OBJID_CLIENT, kIidAccessible,
                                         reinterpret_cast<void**>(&standard))) ||
      !standard)
    return 0;
  auto* mine = new ButtonAccessible(wnd, standard);
  // LresultFromObject takes its own reference, so the creator's reference is released next whether
  // or not the call succeeded.
  const LRESULT r = ::LresultFromObject(kIidAccessible, wp, mine);
  mine->Release();  // LresultFromObject holds its own reference
  return r;
}

}  // namespace

bool HandleOwnButtonMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp,
                            const std::function<void()>& click, bool& spaceDown, LRESULT& result) {
  switch (msg) {
    case WM_GETDLGCODE:
      // Characters are ours (Space): the dialog manager's mnemonic search is not run on them.
      result = DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_WANTCHARS;
      return true;
    case WM_KEYDOWN:
      // Other keys go back to the caller's own handling.
      if (wp != VK_SPACE) return false;
      // Only the press is recorded; auto-repeated key downs just set the flag again.
      spaceDown = true;
      result = 0;
      return true;
    case WM_KEYUP:
      if (wp != VK_SPACE) return false;
      // A click happens only if this button saw the key go down, so a Space pressed elsewhere and
      // released here does nothing.
      if (spaceDown) {
        spaceDown = false;
        if (click) click();
      }
      result = 0;
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // A focus change cancels a pending Space press and repaints the button so its focus cue
      // appears or disappears.
      spaceDown = false;
      ::InvalidateRect(wnd, nullptr, FALSE);
      result = 0;
      return true;
    case WM_GETOBJECT:
      result = AnswerGetObject(wnd, wp, lp);
      // A zero answer means the message was not taken, so the caller's default handling runs.
      return result != 0;
  }
  return false;
}

void DrawOwnButtonFocus(HWND wnd, HDC dc, RECT area) {
  // Nothing is drawn without focus. The colours are set first because DrawFocusRect draws its
  // dotted pattern with the DC's text and background colours.
  if (::GetFocus() != wnd) return;
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetBkColor(dc, RGB(255, 255, 255));
  ::DrawFocusRect(dc, &area);
}

bool IsOwnButton(HWND wnd) {
  if (!wnd) return false;
  // Class names longer than 63 characters are truncated, and a truncated name matches neither name
  // below.
  wchar_t cls[64] = {};
  ::GetClassNameW(wnd, cls, 64);
  const std::wstring_view c(cls);
  return c == L"VantrelPictureButton" || c == L"VantrelSpeedButton";
}

}  // namespace vtl::ui
