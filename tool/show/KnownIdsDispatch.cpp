/*
 * Puts a local IDispatch in front of a program's object and remembers member ids by name. A lookup
 * goes to the shared table first and reaches the object only on a miss; the later Invoke carries
 * the id straight through. Wrappers given the same table share what any of them learned, and a
 * mutex guards it.
 */
#include "tool/show/KnownIdsDispatch.h"

#include "tool/show/RefCountedDispatch.h"

#include <new>

namespace tpt {
namespace {

class KnownIdsDispatch : public RefCountedDispatch {
  public:
    KnownIdsDispatch(ComPtr<IDispatch> object, std::shared_ptr<MemberIds> ids)
        : object_(std::move(object)), ids_(std::move(ids)) {}

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override {
        return object_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale,
                                          ITypeInfo** info) noexcept override {
        return object_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) noexcept override {
        // Only a lookup of one name can be answered from the table. A method name with argument
        // names (count 2 or more) goes to the object whole.
        if (count != 1 || !names || !names[0] || !ids)
            return object_->GetIDsOfNames(riid, names, count, locale, ids);
        try {
            const std::wstring name(names[0]);
            // The locale is not part of the key, so callers sharing a table must keep to one, as
            // LookUp does with LOCALE_USER_DEFAULT.
            if (const std::optional<DISPID> known = ids_->Find(name)) {
                *ids = *known;
                return S_OK;
            }
            const HRESULT hr = object_->GetIDsOfNames(riid, names, count, locale, ids);
            // Only ids found are kept: a name the object does not know is
            // asked again, as it would be without this.
            if (SUCCEEDED(hr))
                ids_->Add(name, *ids);
            return hr;
        } catch (...) {
            // Copying the name or growing the map can throw, and an exception leaving this
            // noexcept method would end the process.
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
    std::shared_ptr<MemberIds> ids_;
};

}  // namespace

std::optional<DISPID> MemberIds::Find(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    const auto known = ids_.find(name);
    if (known == ids_.end())
        return std::nullopt;
    return known->second;
}

void MemberIds::Add(const std::wstring& name, DISPID id) {
    std::lock_guard lock(mutex_);
    // The lock is not held during the object's call, so two threads may both miss a name; emplace
    // then keeps the first id.
    ids_.emplace(name, id);
}

ComPtr<IDispatch> WithKnownIds(ComPtr<IDispatch> object) {
    std::shared_ptr<MemberIds> ids;
    try {
        ids = std::make_shared<MemberIds>();
    } catch (...) {
        return object;  // asked as it would be without this
    }
    return WithKnownIds(std::move(object), std::move(ids));
}

ComPtr<IDispatch> WithKnownIds(ComPtr<IDispatch> object, std::shared_ptr<MemberIds> ids) {
    if (!object || !ids)
        return object;
    // The object is copied, not moved, so that it can still be returned bare when the allocation
    // fails.
    auto* wrapper = new (std::nothrow) KnownIdsDispatch(object, std::move(ids));
    if (!wrapper)
        return object;
    return ComPtr<IDispatch>::Attach(wrapper);
}

}  // namespace tpt
