// The kept objects' member ids: asked of the program once per name.

#include "tool/show/KnownIdsDispatch.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace tpt {
namespace {

// An object that answers two names and counts what it is asked.
class CountingDispatch : public IDispatch {
  public:
    // The reference is added before the pointer is used by the caller, as COM requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** result) noexcept override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *result = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++references; }
    // Only counts and never deletes, because the object lives on the test's stack; the final count
    // can therefore still be read.
    ULONG STDMETHODCALLTYPE Release() noexcept override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) noexcept override {
        // One entry per call, even for a name that is then refused, so the list shows how often
        // the object was asked.
        asked.push_back(names[0]);
        for (UINT i = 0; i < count; ++i) {
            if (std::wcscmp(names[i], L"CurrentShowPosition") == 0)
                ids[i] = 7;
            else if (std::wcscmp(names[i], L"State") == 0)
                ids[i] = 9;
            else
                return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*,
                                     VARIANT* result, EXCEPINFO*, UINT*) noexcept override {
        invoked.push_back(member);
        result->vt = VT_I4;
        // The result is derived from the id, so 70 can only come from a call that arrived with id
        // 7.
        result->lVal = member * 10;
        return S_OK;
    }

    ULONG references = 1;
    std::vector<std::wstring> asked;
    std::vector<DISPID> invoked;
};

// GetIDsOfNames takes names as non-const, hence the cast. Callers that want to see a failure pass
// hr; the others compare the id, which starts as DISPID_UNKNOWN.
DISPID IdOf(IDispatch* object, const wchar_t* name, HRESULT* hr = nullptr) {
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    const HRESULT result = object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
    if (hr)
        *hr = result;
    return id;
}

TEST(KnownIdsTest, EachNameIsAskedOnceAndCallsPassThrough) {
    CountingDispatch object;
    {
        // The wrapper lives in an inner scope so that the object's reference count can be checked
        // after it has gone.
        ComPtr<IDispatch> known = WithKnownIds(ComPtr<IDispatch>::Copy(&object));
        ASSERT_TRUE(known);
        // Three rounds make six lookups, but only the first round may reach the object, leaving
        // two entries in its list.
        for (int read = 0; read < 3; ++read) {
            EXPECT_EQ(IdOf(known.get(), L"CurrentShowPosition"), 7);
            EXPECT_EQ(IdOf(known.get(), L"State"), 9);
        }
        // A name the object does not know is asked again each time, and fails as it would.
        HRESULT hr = S_OK;
        // Caching the failure would leave a single "Missing" entry, whereas the expected list has
        // two.
        IdOf(known.get(), L"Missing", &hr);
        EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
        IdOf(known.get(), L"Missing", &hr);
        EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
        EXPECT_EQ(object.asked, (std::vector<std::wstring>{L"CurrentShowPosition", L"State",
                                                           L"Missing", L"Missing"}));

        VARIANT value;
        ::VariantInit(&value);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        ASSERT_EQ(known->Invoke(7, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                &value, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(value.lVal, 70);
        // Exactly one call must arrive, with its id unchanged.
        EXPECT_EQ(object.invoked, std::vector<DISPID>{7});
    }
    // The wrapper held the object and let it go with itself.
    EXPECT_EQ(object.references, 1u);
    // An empty pointer gives an empty result, not a wrapper around nothing.
    EXPECT_FALSE(WithKnownIds(ComPtr<IDispatch>()));
}

// Objects of one type (the deck's slides, read one after another) share the
// ids: each name is asked of the first object only.
TEST(KnownIdsTest, ObjectsOfOneTypeAskEachNameOnceForAll) {
    auto ids = std::make_shared<MemberIds>();
    std::vector<CountingDispatch> slides(5);
    for (auto& slide : slides) {
        ComPtr<IDispatch> known = WithKnownIds(ComPtr<IDispatch>::Copy(&slide), ids);
        ASSERT_TRUE(known);
        EXPECT_EQ(IdOf(known.get(), L"State"), 9);
        EXPECT_EQ(IdOf(known.get(), L"State"), 9);
    }
    EXPECT_EQ(slides[0].asked, std::vector<std::wstring>{L"State"});
    for (size_t i = 1; i < slides.size(); ++i)
        EXPECT_TRUE(slides[i].asked.empty()) << i;
    // Without a shared table each object asks for itself.
    CountingDispatch other;
    ComPtr<IDispatch> alone = WithKnownIds(ComPtr<IDispatch>::Copy(&other));
    EXPECT_EQ(IdOf(alone.get(), L"State"), 9);
    EXPECT_EQ(other.asked, std::vector<std::wstring>{L"State"});
}

}  // namespace
}  // namespace tpt
