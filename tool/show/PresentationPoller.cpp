#include "tool/show/PresentationPoller.h"

#include <array>
#include <system_error>
#include <tuple>

namespace tpt {
namespace {

constexpr std::array<const wchar_t*, 4> kProgIds = {L"PowerPoint.Application", L"KWPP.Application",
                                                    L"WPP.Application", L"wpp.Application"};
constexpr int kWaitSlices = 40;
constexpr DWORD kSliceMs = 10;

DISPID LookUpMember(IDispatch* object, const wchar_t* name, bool& ok) {
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    ok = SUCCEEDED(object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id));
    return id;
}

// The first running presentation application, in ProgID order.
ComPtr<IDispatch> ActiveApplication() {
    for (const wchar_t* progId : kProgIds) {
        CLSID clsid{};
        if (FAILED(::CLSIDFromProgID(progId, &clsid)))
            continue;
        ComPtr<IUnknown> object;
        if (FAILED(::GetActiveObject(clsid, nullptr, object.put())) || !object)
            continue;
        ComPtr<IDispatch> application;
        object->QueryInterface(IID_IDispatch, application.put_void());
        if (application)
            return application;
    }
    return {};
}

// windows.Item(1) as an object.
ComPtr<IDispatch> FirstShowWindow(IDispatch* windows) {
    bool ok = false;
    DISPID item = LookUpMember(windows, L"Item", ok);
    if (!ok)
        return {};
    VARIANTARG argument;
    ::VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = 1;
    DISPPARAMS parameters{&argument, nullptr, 1, 0};
    ScopedVariant result;
    HRESULT hr =
        windows->Invoke(item, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                        &parameters, result.get(), nullptr, nullptr);
    if (FAILED(hr) || result.value().vt != VT_DISPATCH || !result.value().pdispVal)
        return {};
    return ComPtr<IDispatch>::Copy(result.value().pdispVal);
}

// A VT_I4 property, 0 for anything else.
int ReadInt(IDispatch* object, const wchar_t* name) {
    ScopedVariant value;
    if (GetDispatchValue(object, name, value.get()) && value.value().vt == VT_I4) {
        return static_cast<int>(value.value().lVal);
    }
    return 0;
}

}  // namespace

ComPtr<IDispatch> GetDispatchProperty(IDispatch* object, const wchar_t* name) {
    if (!object)
        return {};
    bool ok = false;
    DISPID id = LookUpMember(object, name, ok);
    if (!ok)
        return {};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ScopedVariant result;
    HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                result.get(), nullptr, nullptr);
    if (FAILED(hr) || result.value().vt != VT_DISPATCH || !result.value().pdispVal)
        return {};
    return ComPtr<IDispatch>::Copy(result.value().pdispVal);
}

bool GetDispatchValue(IDispatch* object, const wchar_t* name, VARIANT* value) {
    if (!object || !value)
        return false;
    bool ok = false;
    DISPID id = LookUpMember(object, name, ok);
    if (!ok)
        return false;
    ::VariantInit(value);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                    value, nullptr, nullptr));
}

std::pair<int, int> ReadSlidePosition() {
    int position = 0;
    int count = 0;
    // Everything is acquired afresh and released before returning, so the
    // presentation program can quit between two reads.
    ComPtr<IDispatch> application = ActiveApplication();
    if (!application)
        return {0, 0};
    ComPtr<IDispatch> windows = GetDispatchProperty(application.get(), L"SlideShowWindows");
    if (windows) {
        if (ComPtr<IDispatch> window = FirstShowWindow(windows.get())) {
            if (ComPtr<IDispatch> view = GetDispatchProperty(window.get(), L"View")) {
                position = ReadInt(view.get(), L"CurrentShowPosition");
            }
            if (ComPtr<IDispatch> presentation =
                    GetDispatchProperty(window.get(), L"Presentation")) {
                if (ComPtr<IDispatch> slides = GetDispatchProperty(presentation.get(), L"Slides")) {
                    count = ReadInt(slides.get(), L"Count");
                }
            }
        }
    }
    return {position, count};
}

// What the thread uses. It holds its own reference, so a thread left behind
// by Stop keeps all it touches alive after the poller is gone.
struct PresentationPoller::Shared {
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> enabled{false};
    std::atomic<uint32_t> generation{0};
    std::function<void(const PositionReport&)> onReport;
    UniqueHandle finished;  // set as the thread body returns
};

std::shared_ptr<PresentationPoller::Shared> PresentationPoller::MakeShared() {
    return std::make_shared<Shared>();
}

PresentationPoller::~PresentationPoller() {
    Stop();
}

void PresentationPoller::SetEnabled(bool on) noexcept {
    shared_->enabled.store(on);
}

bool PresentationPoller::Enabled() const noexcept {
    return shared_->enabled.load();
}

void PresentationPoller::SetGeneration(uint32_t generation) noexcept {
    shared_->generation.store(generation);
}

void PresentationPoller::Start() {
    if (thread_.joinable())
        return;
    // A left-behind thread keeps its own state; a new one starts afresh.
    auto shared = MakeShared();
    shared->enabled.store(shared_->enabled.load());
    shared->generation.store(shared_->generation.load());
    shared->onReport = onReport;
    shared->finished.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!shared->finished)
        return;  // no thread: no reads, as when no presentation program answers
    shared_ = shared;
    try {
        thread_ = std::thread([shared] { Run(shared); });
    } catch (const std::system_error&) {
        // No thread: no reads, as when no presentation program answers.
    }
}

bool PresentationPoller::Stop(std::chrono::milliseconds wait) {
    shared_->stopRequested.store(true);
    if (!thread_.joinable())
        return true;
    // Joining itself would deadlock; the thread ends after the current report.
    if (thread_.get_id() == std::this_thread::get_id())
        return false;
    const DWORD waited =
        ::WaitForSingleObject(shared_->finished.get(), static_cast<DWORD>(wait.count()));
    if (waited == WAIT_OBJECT_0) {
        thread_.join();
        return true;
    }
    thread_.detach();
    return false;
}

void PresentationPoller::Run(const std::shared_ptr<Shared>& shared) noexcept {
    {
        ScopedCoInit apartment(COINIT_APARTMENTTHREADED);
        while (!shared->stopRequested) {
            if (shared->enabled) {
                try {
                    PositionReport report;
                    report.generation = shared->generation.load();
                    std::tie(report.position, report.count) = ReadSlidePosition();
                    if (shared->onReport)
                        shared->onReport(report);
                } catch (...) {
                    // A failing receiver must not end the reads.
                }
            }
            for (int slice = 0; slice < kWaitSlices && !shared->stopRequested; ++slice)
                ::Sleep(kSliceMs);
        }
    }
    ::SetEvent(shared->finished.get());
}

}  // namespace tpt
