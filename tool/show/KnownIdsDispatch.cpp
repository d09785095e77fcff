/*
 * Puts a caching IDispatch in front of another one. A lookup of a single name goes to the wrapped
 * object until it succeeds, and later lookups of that name are answered from a map guarded by a
 * mutex; Invoke and the type information calls are forwarded unchanged, so property values are
 * never cached.
 */
#include "tool/show/KnownIdsDispatch.h"

#include "tool/show/RefCountedDispatch.h"

#include <map>
#include <mutex>
#include <new>
#include <string>

namespace tpt {
namespace {

class KnownIdsDispatch : public RefCountedDispatch {
  public:
    explicit KnownIdsDispatch(ComPtr<IDispatch> object) : object_(std::move(object)) {}

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override {
        return object_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale,
                                          ITypeInfo** info) noexcept override {
        return object_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) noexcept override {
        // A request with several names also asks for argument ids, which the map does not hold;
        // malformed requests get the object's own error.
        if (count != 1 || !names || !names[0] || !ids)
            return object_->GetIDsOfNames(riid, names, count, locale, ids);
        try {
            std::lock_guard lock(mutex_);
            // The key is the name alone, case included: a hit ignores riid and locale, so callers
            // should keep to one locale.
            const auto known = ids_.find(names[0]);
            if (known != ids_.end()) {
                *ids = known->second;
                return S_OK;
            }
            const HRESULT hr = object_->GetIDsOfNames(riid, names, count, locale, ids);
            // Only ids found are kept: a name the object does not know is
            // asked again, as it would be without this.
            if (SUCCEEDED(hr))
                ids_.emplace(names[0], *ids);
            return hr;
        } catch (...) {
            // Copying the name or growing the map may throw, and an exception must not leave a
            // noexcept COM method.
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) noexcept override {
        return object_->Invoke(member, riid, locale, flags, parameters, result, exception,
                               argumentError);
    }

  private:
    ComPtr<IDispatch> object_;
    std::mutex mutex_;
    std::map<std::wstring, DISPID> ids_;
};

}  // namespace

ComPtr<IDispatch> WithKnownIds(ComPtr<IDispatch> object) {
    if (!object)
        return {};
    // The result is also null when the allocation fails, so callers must check it.
    return ComPtr<IDispatch>::Attach(new (std::nothrow) KnownIdsDispatch(std::move(object)));
}

}  // namespace tpt
