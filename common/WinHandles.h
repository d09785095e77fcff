/*
 * Ties Windows resources to C++ scopes, so that leaving a scope by any path gives them back.
 * UniqueAny holds the common ownership logic, and a small traits type tells it which value means
 * empty and which call closes. Resources that need more than one value to be given back, such as a
 * DC with its window, have classes of their own, and ComPtr adds shared ownership by reference
 * count. Members are destroyed in reverse order of declaration, so declare a resource before the
 * things that depend on it.
 */
#pragma once
// Move-only owners for Win32, GDI and COM resources. Each handle kind has
// exactly one wrapper; nothing in the program pairs a create with a delete by
// hand.

#include <windows.h>
#include <winhttp.h>
#include <wincrypt.h>
#include <bcrypt.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>

namespace tpt {

// One owned value of a handle type. Traits supply Invalid() and Close(value).
template <typename Traits>
class UniqueAny {
  public:
    using Value = typename Traits::Value;

    UniqueAny() noexcept = default;
    // Takes ownership: the caller must not close the value afterwards.
    explicit UniqueAny(Value value) noexcept : value_(value) {}
    ~UniqueAny() { reset(); }

    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;
    // The source is left empty, so only one of the two closes the handle.
    UniqueAny(UniqueAny&& other) noexcept : value_(other.release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    Value get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Traits::Invalid(); }

    // The new value is stored before the old one is closed, because a close can run other code
    // (DestroyWindow calls the window procedure), which then finds the new value here. Do not pass
    // the value already held: it would be closed and kept.
    void reset(Value value = Traits::Invalid()) noexcept {
        Value old = value_;
        value_ = value;
        if (old != Traits::Invalid())
            Traits::Close(old);
    }
    // The caller becomes the owner and has to close the result.
    [[nodiscard]] Value release() noexcept {
        Value old = value_;
        value_ = Traits::Invalid();
        return old;
    }
    // Releases the current value and hands out its address for an API that fills it.
    Value* put() noexcept {
        // Without this the API would overwrite a live handle, which then could not be closed. If
        // the API fails without writing, the owner stays empty.
        reset();
        return &value_;
    }

  private:
    Value value_ = Traits::Invalid();
};

// For kernel objects whose create call reports failure with null, such as CreateEventW.
struct HandleTraits {
    using Value = HANDLE;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::CloseHandle(v); }
};
// CreateFileW reports failure with INVALID_HANDLE_VALUE, not null.
struct FileHandleTraits {
    using Value = HANDLE;
    static Value Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Value v) noexcept { ::CloseHandle(v); }
};
// DeleteObject fails for a bitmap, brush or font still selected into a DC, so a ScopedSelect using
// it must end first.
template <typename T>
struct GdiObjectTraits {
    using Value = T;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::DeleteObject(v); }
};
// For DCs from CreateCompatibleDC. A DC from GetDC must go back through ReleaseDC, which WindowDc
// does.
struct MemoryDcTraits {
    using Value = HDC;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::DeleteDC(v); }
};
struct RegKeyTraits {
    using Value = HKEY;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::RegCloseKey(v); }
};
// WinHTTP sessions, connections and requests share this handle type and this close call.
struct InternetTraits {
    using Value = HINTERNET;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::WinHttpCloseHandle(v); }
};
// For icons the program created. Shared icons, such as those from LoadIconW, must not be
// destroyed.
struct IconTraits {
    using Value = HICON;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::DestroyIcon(v); }
};
// A menu assigned to a window is destroyed with that window, so release() it once it is assigned.
struct MenuTraits {
    using Value = HMENU;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::DestroyMenu(v); }
};
struct WindowTraits {
    using Value = HWND;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept {
        // The window may already be gone, for instance destroyed along with its parent.
        // DestroyWindow works only on the thread that created the window.
        if (::IsWindow(v))
            ::DestroyWindow(v);
    }
};
// For memory the system hands out with LocalAlloc, such as the FormatMessageW buffer.
struct LocalMemTraits {
    using Value = HLOCAL;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::LocalFree(v); }
};
struct BcryptAlgTraits {
    using Value = BCRYPT_ALG_HANDLE;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::BCryptCloseAlgorithmProvider(v, 0); }
};
struct BcryptKeyTraits {
    using Value = BCRYPT_KEY_HANDLE;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::BCryptDestroyKey(v); }
};
struct BcryptHashTraits {
    using Value = BCRYPT_HASH_HANDLE;
    static Value Invalid() noexcept { return nullptr; }
    static void Close(Value v) noexcept { ::BCryptDestroyHash(v); }
};

struct CertStoreTraits {
    using Value = HCERTSTORE;
    static Value Invalid() noexcept { return nullptr; }
    // Flag 0 lets certificate contexts taken from the store outlive this call.
    static void Close(Value v) noexcept { ::CertCloseStore(v, 0); }
};
// CertDeleteCertificateFromStore frees the context it is given: release() first.
struct CertContextTraits {
    using Value = PCCERT_CONTEXT;
    static Value Invalid() noexcept { return nullptr; }
    // Drops one reference. CertFindCertificateInStore also frees the previous context passed to
    // it, so a search loop must pass release() and not get().
    static void Close(Value v) noexcept { ::CertFreeCertificateContext(v); }
};

// A module loaded with LoadLibraryExW (for example as a resource data file).
struct ModuleTraits {
    using Value = HMODULE;
    static Value Invalid() noexcept { return nullptr; }
    // Pointers into the module's resources become invalid here.
    static void Close(Value v) noexcept { ::FreeLibrary(v); }
};

// A hook of SetWinEventHook, undone with UnhookWinEvent.
struct WinEventHookTraits {
    using Value = HWINEVENTHOOK;
    static Value Invalid() noexcept { return nullptr; }
    // Has to run on the thread that set the hook.
    static void Close(Value v) noexcept { ::UnhookWinEvent(v); }
};

// The search handle of FindFirstFileW, closed with FindClose.
struct FindHandleTraits {
    using Value = HANDLE;
    static Value Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Value v) noexcept { ::FindClose(v); }
};

using UniqueHandle = UniqueAny<HandleTraits>;
using UniqueFile = UniqueAny<FileHandleTraits>;
using UniqueFind = UniqueAny<FindHandleTraits>;
using UniqueBitmap = UniqueAny<GdiObjectTraits<HBITMAP>>;
using UniqueRegion = UniqueAny<GdiObjectTraits<HRGN>>;
using UniqueBrush = UniqueAny<GdiObjectTraits<HBRUSH>>;
using UniqueFont = UniqueAny<GdiObjectTraits<HFONT>>;
using UniqueMemoryDc = UniqueAny<MemoryDcTraits>;
using UniqueRegKey = UniqueAny<RegKeyTraits>;
using UniqueInternet = UniqueAny<InternetTraits>;
using UniqueIcon = UniqueAny<IconTraits>;
using UniqueMenu = UniqueAny<MenuTraits>;
using UniqueWindow = UniqueAny<WindowTraits>;
using UniqueLocalMem = UniqueAny<LocalMemTraits>;
using UniqueBcryptAlg = UniqueAny<BcryptAlgTraits>;
using UniqueBcryptKey = UniqueAny<BcryptKeyTraits>;
using UniqueBcryptHash = UniqueAny<BcryptHashTraits>;
using UniqueCertStore = UniqueAny<CertStoreTraits>;
using UniqueCertContext = UniqueAny<CertContextTraits>;
using UniqueModule = UniqueAny<ModuleTraits>;
using UniqueWinEventHook = UniqueAny<WinEventHookTraits>;

// A device context borrowed with GetDC and given back with ReleaseDC.
class WindowDc {
  public:
    // A null window gives the DC of the whole screen. GetDC can fail, so test the object before
    // drawing.
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
    ~WindowDc() { reset(); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    WindowDc(WindowDc&& other) noexcept
        : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
    WindowDc& operator=(WindowDc&& other) noexcept {
        if (this != &other) {
            // Must come before window_ changes, because ReleaseDC needs the window the old DC came
            // from.
            reset();
            window_ = other.window_;
            dc_ = std::exchange(other.dc_, nullptr);
        }
        return *this;
    }
    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }
    // Can be called repeatedly, as dc_ is cleared on the first call. It must run on the thread
    // that called GetDC.
    void reset() noexcept {
        if (dc_)
            ::ReleaseDC(window_, std::exchange(dc_, nullptr));
    }

  private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// Selects a GDI object into a DC for one scope and puts the previous one back.
class ScopedSelect {
  public:
    // With a null DC or object nothing is selected and nothing is put back. Nested selections into
    // one DC must end in reverse order, which scopes do by themselves. Not for regions, where
    // SelectObject returns a code instead of the previous object.
    ScopedSelect(HDC dc, HGDIOBJ object) noexcept
        : dc_(dc), previous_(dc && object ? ::SelectObject(dc, object) : nullptr) {}
    ~ScopedSelect() {
        if (dc_ && previous_)
            ::SelectObject(dc_, previous_);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

// BeginPaint/EndPaint for one WM_PAINT.
class ScopedPaint {
  public:
    explicit ScopedPaint(HWND window) noexcept : window_(window) {
        // Also marks the update region as valid; otherwise Windows would keep sending WM_PAINT.
        dc_ = ::BeginPaint(window, &ps_);
    }
    ~ScopedPaint() { ::EndPaint(window_, &ps_); }
    ScopedPaint(const ScopedPaint&) = delete;
    ScopedPaint& operator=(const ScopedPaint&) = delete;
    HDC dc() const noexcept { return dc_; }
    // The part that needs repainting, in client coordinates. The reference lives only as long as
    // this object.
    const RECT& rect() const noexcept { return ps_.rcPaint; }

  private:
    HWND window_;
    PAINTSTRUCT ps_{};
    HDC dc_ = nullptr;
};

// Holder of one COM interface reference.
template <typename T>
class ComPtr {
  public:
    ComPtr() noexcept = default;
    ~ComPtr() { reset(); }
    // Both holders now own a reference, and each releases its own.
    ComPtr(const ComPtr& other) noexcept : p_(other.p_) {
        if (p_)
            p_->AddRef();
    }
    ComPtr& operator=(const ComPtr& other) noexcept {
        if (this != &other) {
            if (other.p_)
                other.p_->AddRef();
            reset();
            p_ = other.p_;
        }
        return *this;
    }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            // The reference changes hands without AddRef or Release, so the object's count stays
            // the same.
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    // Takes over a reference the caller already holds.
    static ComPtr Attach(T* p) noexcept {
        ComPtr c;
        c.p_ = p;
        return c;
    }
    // Adds a reference of its own.
    static ComPtr Copy(T* p) noexcept {
        // Null is allowed and gives an empty holder.
        if (p)
            p->AddRef();
        return Attach(p);
    }
    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept {
        // The pointer is cleared before Release runs, so code reached from the object's
        // destruction finds this holder empty.
        if (p_)
            std::exchange(p_, nullptr)->Release();
    }
    T** put() noexcept {
        // Drops the old reference first, since the API writes over the pointer without releasing
        // it.
        reset();
        return &p_;
    }
    // For calls with a void** result, such as QueryInterface. The interface ID passed along must
    // be that of T.
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

  private:
    T* p_ = nullptr;
};

// A VARIANT cleared at scope end.
class ScopedVariant {
  public:
    // VariantClear reads the type field, so the destructor depends on this initialization.
    ScopedVariant() noexcept { ::VariantInit(&v_); }
    ~ScopedVariant() { ::VariantClear(&v_); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    // A callee that writes without clearing first would lose a string or interface held here, so
    // use a fresh object for each such result.
    VARIANT* get() noexcept { return &v_; }
    const VARIANT& value() const noexcept { return v_; }

  private:
    VARIANT v_;
};

// CoInitializeEx for the current thread; CoUninitialize only when it succeeded.
class ScopedCoInit {
  public:
    explicit ScopedCoInit(DWORD model = COINIT_APARTMENTTHREADED) noexcept
        : ok_(SUCCEEDED(::CoInitializeEx(nullptr, model))) {}
    ~ScopedCoInit() {
        if (ok_)
            ::CoUninitialize();
    }
    ScopedCoInit(const ScopedCoInit&) = delete;
    ScopedCoInit& operator=(const ScopedCoInit&) = delete;
    bool ok() const noexcept { return ok_; }

  private:
    bool ok_;
};

}  // namespace tpt
