#pragma once
// The IUnknown part of the tool's own IDispatch objects (the event sink, the
// kept objects' wrappers): counted by their references, deleted with the last.

#include <windows.h>
#include <oaidl.h>

namespace tpt {

class RefCountedDispatch : public IDispatch {
  public:
    // Answers IUnknown, IDispatch and also (an event interface it stands for).
    explicit RefCountedDispatch(const IID& also = IID_IDispatch) noexcept : also_(also) {}
    virtual ~RefCountedDispatch() = default;
    RefCountedDispatch(const RefCountedDispatch&) = delete;
    RefCountedDispatch& operator=(const RefCountedDispatch&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) noexcept override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == also_) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override {
        return static_cast<ULONG>(::InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        const LONG left = ::InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

  private:
    IID also_;
    LONG references_ = 1;
};

}  // namespace tpt
