#include "tool/show/PresentationAutomation.h"

#include "tool/show/SlideShowDetection.h"

#include <array>

namespace tpt {
namespace {

constexpr std::array<const wchar_t*, 4> kProgIds = {L"PowerPoint.Application", L"KWPP.Application",
                                                    L"WPP.Application", L"wpp.Application"};
constexpr wchar_t kPowerPointProgId[] = L"PowerPoint.Application";
constexpr wchar_t kPowerPointImage[] = L"powerpnt.exe";
// More slide-show windows than any program opens: a bound for a wrong count.
constexpr int kMostShowWindows = 16;

DISPID LookUpMember(IDispatch* object, const wchar_t* name, bool& ok) {
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    ok = SUCCEEDED(object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id));
    return id;
}

bool HasMember(IDispatch* object, const wchar_t* name) {
    bool ok = false;
    LookUpMember(object, name, ok);
    return ok;
}

ComPtr<IDispatch> AsDispatch(IUnknown* object) {
    ComPtr<IDispatch> dispatch;
    if (object)
        object->QueryInterface(IID_IDispatch, dispatch.put_void());
    return dispatch;
}

// The object's identity: proxies of one object answer IUnknown with one pointer.
IUnknown* IdentityOf(IDispatch* object, ComPtr<IUnknown>& holder) {
    object->QueryInterface(IID_IUnknown, holder.put_void());
    return holder.get();
}

// The presentation applications that are running, each once: the ProgIDs in
// order, then (when all) the other entries of the running-object table that
// offer slide-show windows. Without all, only the first that answers.
class Applications {
  public:
    explicit Applications(bool all) {
        for (const wchar_t* progId : kProgIds) {
            CLSID clsid{};
            if (FAILED(::CLSIDFromProgID(progId, &clsid)))
                continue;
            ComPtr<IUnknown> object;
            if (FAILED(::GetActiveObject(clsid, nullptr, object.put())) || !object)
                continue;
            Add(AsDispatch(object.get()));
            if (!all && !list_.empty())
                return;
        }
        if (all)
            AddFromRunningObjectTable();
    }

    // Adds an application found another way; false when it is one of the list.
    bool Add(ComPtr<IDispatch> application) {
        if (!application)
            return false;
        ComPtr<IUnknown> identity;
        IUnknown* key = IdentityOf(application.get(), identity);
        for (auto& known : identities_) {
            if (known.get() == key)
                return false;
        }
        identities_.push_back(std::move(identity));
        list_.push_back(std::move(application));
        return true;
    }

    const std::vector<ComPtr<IDispatch>>& List() const noexcept { return list_; }

  private:
    void AddFromRunningObjectTable() {
        ComPtr<IRunningObjectTable> table;
        if (FAILED(::GetRunningObjectTable(0, table.put())) || !table)
            return;
        ComPtr<IEnumMoniker> entries;
        if (FAILED(table->EnumRunning(entries.put())) || !entries)
            return;
        for (;;) {
            ComPtr<IMoniker> moniker;
            if (entries->Next(1, moniker.put(), nullptr) != S_OK)
                break;
            ComPtr<IUnknown> object;
            if (FAILED(table->GetObject(moniker.get(), object.put())) || !object)
                continue;
            ComPtr<IDispatch> application = AsDispatch(object.get());
            if (application && HasMember(application.get(), L"SlideShowWindows"))
                Add(std::move(application));
        }
    }

    std::vector<ComPtr<IDispatch>> list_;
    std::vector<ComPtr<IUnknown>> identities_;
};

// windows.Item(index) as an object.
ComPtr<IDispatch> ShowWindowAt(IDispatch* windows, int index) {
    bool ok = false;
    DISPID item = LookUpMember(windows, L"Item", ok);
    if (!ok)
        return {};
    VARIANTARG argument;
    ::VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = index;
    DISPPARAMS parameters{&argument, nullptr, 1, 0};
    ScopedVariant result;
    HRESULT hr =
        windows->Invoke(item, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                        &parameters, result.get(), nullptr, nullptr);
    if (FAILED(hr) || result.value().vt != VT_DISPATCH || !result.value().pdispVal)
        return {};
    return ComPtr<IDispatch>::Copy(result.value().pdispVal);
}

// A VT_I4 property; nothing for any other type or a failure.
std::optional<int> ReadOptionalInt(IDispatch* object, const wchar_t* name) {
    ScopedVariant value;
    if (GetDispatchValue(object, name, value.get()) && value.value().vt == VT_I4)
        return static_cast<int>(value.value().lVal);
    return std::nullopt;
}

int ReadInt(IDispatch* object, const wchar_t* name) {
    return ReadOptionalInt(object, name).value_or(0);
}

std::wstring ReadText(IDispatch* object, const wchar_t* name) {
    ScopedVariant value;
    if (GetDispatchValue(object, name, value.get()) && value.value().vt == VT_BSTR &&
        value.value().bstrVal) {
        return std::wstring(value.value().bstrVal, ::SysStringLen(value.value().bstrVal));
    }
    return {};
}

std::wstring ImageNameOf(DWORD processId) {
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return {};
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (!::QueryFullProcessImageNameW(process.get(), 0, path, &size))
        return {};
    return ImageNameFromPath(std::wstring_view(path, size));
}

// PowerPoint runs one instance per user and hands it out to anyone who
// creates its class, also before it has put itself in the running-object
// table (it does so only once it first loses the focus). Asked only while a
// PowerPoint show is tracked, so the instance asked for is already running.
ComPtr<IDispatch> RunningPowerPoint() {
    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(kPowerPointProgId, &clsid)))
        return {};
    ComPtr<IDispatch> application;
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  application.put_void()))) {
        return {};
    }
    return application;
}

// The slide-show windows one application offers, appended to offered and
// windows alike.
void CollectShowWindows(IDispatch* application, size_t applicationIndex,
                        std::vector<OfferedShowWindow>& offered,
                        std::vector<ComPtr<IDispatch>>& windows) {
    ComPtr<IDispatch> collection = GetDispatchProperty(application, L"SlideShowWindows");
    if (!collection)
        return;
    // A program that does not say how many has at most the first one.
    const int count = ReadOptionalInt(collection.get(), L"Count").value_or(1);
    for (int index = 1; index <= count && index <= kMostShowWindows; ++index) {
        ComPtr<IDispatch> window = ShowWindowAt(collection.get(), index);
        if (!window)
            continue;
        OfferedShowWindow entry;
        entry.application = applicationIndex;
        entry.window = WindowFromAutomation(ReadInt(window.get(), L"HWND"));
        if (entry.window && ::IsWindow(entry.window))
            ::GetWindowThreadProcessId(entry.window, &entry.processId);
        offered.push_back(entry);
        windows.push_back(std::move(window));
    }
}

ShowReading ReadFrom(IDispatch* window, HWND named) {
    ShowReading reading;
    reading.window = named;
    if (ComPtr<IDispatch> view = GetDispatchProperty(window, L"View"))
        reading.position = ReadInt(view.get(), L"CurrentShowPosition");
    if (ComPtr<IDispatch> presentation = GetDispatchProperty(window, L"Presentation")) {
        if (ComPtr<IDispatch> slides = GetDispatchProperty(presentation.get(), L"Slides"))
            reading.count = ReadInt(slides.get(), L"Count");
        reading.presentationName = ReadText(presentation.get(), L"Name");
    }
    return reading;
}

}  // namespace

std::optional<size_t> MatchTrackedShow(const std::vector<OfferedShowWindow>& offered, HWND tracked,
                                       DWORD trackedProcessId) noexcept {
    if (!tracked)
        return std::nullopt;
    for (size_t i = 0; i < offered.size(); ++i) {
        if (offered[i].window == tracked)
            return i;
    }
    for (size_t i = 0; i < offered.size(); ++i) {
        if (trackedProcessId != 0 && offered[i].processId == trackedProcessId)
            return i;
    }
    return std::nullopt;
}

HWND WindowFromAutomation(int32_t value) noexcept {
    // Window handles carry 32 significant bits; 64-bit Windows extends their sign.
    return reinterpret_cast<HWND>(static_cast<intptr_t>(value));
}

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

ShowReading ReadShow(HWND tracked) {
    // Everything is acquired afresh and released before returning, so the
    // presentation program can quit between two reads.
    Applications applications(tracked != nullptr);
    if (applications.List().empty() && !tracked)
        return {};
    DWORD trackedProcess = 0;
    if (tracked)
        ::GetWindowThreadProcessId(tracked, &trackedProcess);

    std::vector<OfferedShowWindow> offered;
    std::vector<ComPtr<IDispatch>> windows;
    for (size_t i = 0; i < applications.List().size(); ++i)
        CollectShowWindows(applications.List()[i].get(), i, offered, windows);
    std::optional<size_t> match = MatchTrackedShow(offered, tracked, trackedProcess);
    if (!match && trackedProcess != 0 && ImageNameOf(trackedProcess) == kPowerPointImage) {
        const size_t index = applications.List().size();
        if (applications.Add(RunningPowerPoint())) {
            CollectShowWindows(applications.List()[index].get(), index, offered, windows);
            match = MatchTrackedShow(offered, tracked, trackedProcess);
        }
    }
    if (match)
        return ReadFrom(windows[*match].get(), offered[*match].window);
    // Nothing to match: the first application that answers, its first show window.
    if (!offered.empty() && offered.front().application == 0)
        return ReadFrom(windows.front().get(), offered.front().window);
    return {};
}

std::pair<int, int> ReadSlidePosition() {
    const ShowReading reading = ReadShow(nullptr);
    return {reading.position, reading.count};
}

}  // namespace tpt
