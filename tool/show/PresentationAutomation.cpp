#include "tool/show/PresentationAutomation.h"

#include "tool/show/KnownIdsDispatch.h"
#include "tool/show/ShowRange.h"
#include "tool/show/SlideShowDetection.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tpt {
namespace {

constexpr std::array<const wchar_t*, 4> kProgIds = {L"PowerPoint.Application", L"KWPP.Application",
                                                    L"WPP.Application", L"wpp.Application"};
constexpr wchar_t kPowerPointProgId[] = L"PowerPoint.Application";
constexpr wchar_t kPowerPointImage[] = L"powerpnt.exe";
// More slide-show windows than any program opens: a bound for a wrong count.
constexpr int kMostShowWindows = 16;
// How often a read that finds the slide turning under it reads it again.
constexpr int kRaceRereads = 2;
// A position read that took this long is not made again within the read.
constexpr uint64_t kQuickPositionMs = 300;

// Every call into a program's object goes through these two: the member's id
// by its name, and the member called by name with the flags and at most one
// integer argument, into value (initialised here, cleared by the caller).
HRESULT LookUp(IDispatch* object, const wchar_t* name, DISPID* id) {
    *id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    return object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, id);
}

HRESULT Call(IDispatch* object, const wchar_t* name, WORD flags, std::optional<int> argument,
             VARIANT* value) {
    if (!object)
        return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = LookUp(object, name, &id);
    if (FAILED(hr))
        return hr;
    ::VariantInit(value);
    VARIANTARG given;
    ::VariantInit(&given);
    DISPPARAMS parameters{nullptr, nullptr, 0, 0};
    if (argument) {
        given.vt = VT_I4;
        given.lVal = *argument;
        parameters = DISPPARAMS{&given, nullptr, 1, 0};
    }
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, value, nullptr,
                          nullptr);
}

HRESULT PropertyGet(IDispatch* object, const wchar_t* name, VARIANT* value) {
    return Call(object, name, DISPATCH_PROPERTYGET, std::nullopt, value);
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

// What names a program for the read's deadline: its class as the
// running-object table shows an active object registered for it ("!{...}"),
// so that a program reached by its ProgID and in the table is one program.
std::wstring ProgramKey(const CLSID& clsid) {
    wchar_t text[40] = {};
    if (::StringFromGUID2(clsid, text, 40) == 0)
        return {};
    return std::wstring(L"!") + text;
}

// The presentation applications that are running, each once: the ProgIDs in
// order (without all, only the first that answers), and on request the other
// entries of the running-object table that offer slide-show windows.
class Applications {
  public:
    Applications(bool all, AutomationMemory* memory, uint64_t now, const ReadRequest& request)
        : memory_(memory), now_(now), request_(request) {
        for (const wchar_t* progId : kProgIds) {
            CLSID clsid{};
            if (FAILED(lastResult_ = ::CLSIDFromProgID(progId, &clsid)))
                continue;
            const std::wstring key = ProgramKey(clsid);
            if (Unanswered(key))
                continue;
            Calling(key);
            ComPtr<IUnknown> object;
            if (FAILED(lastResult_ = ::GetActiveObject(clsid, nullptr, object.put())) || !object)
                continue;
            Add(AsDispatch(object.get()), key);
            if (!all && !list_.empty())
                return;
        }
    }

    // Adds an application found another way; false when it is one of the list.
    bool Add(ComPtr<IDispatch> application, const std::wstring& program) {
        if (!application)
            return false;
        Calling(program);
        ComPtr<IUnknown> identity;
        IUnknown* key = IdentityOf(application.get(), identity);
        for (auto& known : identities_) {
            if (known.get() == key)
                return false;
        }
        identities_.push_back(std::move(identity));
        list_.push_back(std::move(application));
        keys_.push_back(program);
        return true;
    }

    const std::vector<ComPtr<IDispatch>>& List() const noexcept { return list_; }
    const std::wstring& Key(size_t index) const { return keys_[index]; }
    // The read calls that program from now on.
    void Calling(const std::wstring& key) const {
        if (request_.calling)
            request_.calling(key);
    }
    // It did not answer a read a while ago: it is not asked now.
    bool Unanswered(const std::wstring& key) const {
        return memory_ && !key.empty() && memory_->SkipsUnanswered(key, now_);
    }
    // Why the last ProgID did not answer.
    HRESULT LastResult() const noexcept { return lastResult_; }

    // Every entry of the table is asked: only when the ProgIDs' programs do not
    // show the tracked window, so that another program's entry costs nothing
    // while they do.
    void AddFromRunningObjectTable() {
        ComPtr<IRunningObjectTable> table;
        if (FAILED(::GetRunningObjectTable(0, table.put())) || !table)
            return;
        ComPtr<IEnumMoniker> entries;
        if (FAILED(table->EnumRunning(entries.put())) || !entries)
            return;
        ComPtr<IBindCtx> binding;
        if (memory_ && FAILED(::CreateBindCtx(0, binding.put())))
            binding.reset();
        for (;;) {
            ComPtr<IMoniker> moniker;
            if (entries->Next(1, moniker.put(), nullptr) != S_OK)
                break;
            const std::wstring name = DisplayName(moniker.get(), binding.get());
            if (!name.empty() && (memory_->Skips(name) || Unanswered(name)))
                continue;
            Calling(name);
            ComPtr<IUnknown> object;
            if (FAILED(table->GetObject(moniker.get(), object.put())) || !object)
                continue;
            ComPtr<IDispatch> application;
            HRESULT hr = object->QueryInterface(IID_IDispatch, application.put_void());
            if (SUCCEEDED(hr) && application) {
                DISPID id = DISPID_UNKNOWN;
                hr = LookUp(application.get(), L"SlideShowWindows", &id);
                if (SUCCEEDED(hr)) {
                    Add(std::move(application), name);
                    continue;
                }
            }
            // An open document, another program's object: asked once. A program
            // that is busy now is asked again at the next read.
            const bool notAPresentationProgram =
                hr == E_NOINTERFACE || hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND;
            if (notAPresentationProgram && !name.empty())
                memory_->Skip(name);
        }
    }

  private:
    static std::wstring DisplayName(IMoniker* moniker, IBindCtx* binding) {
        if (!binding)
            return {};
        LPOLESTR text = nullptr;
        if (FAILED(moniker->GetDisplayName(binding, nullptr, &text)) || !text)
            return {};
        std::wstring name(text);
        ::CoTaskMemFree(text);
        return name;
    }

    AutomationMemory* memory_;
    uint64_t now_;
    const ReadRequest& request_;
    HRESULT lastResult_ = REGDB_E_CLASSNOTREG;
    std::vector<ComPtr<IDispatch>> list_;
    std::vector<std::wstring> keys_;
    std::vector<ComPtr<IUnknown>> identities_;
};

// The object a result holds; a value of another type is a type mismatch.
ComPtr<IDispatch> ObjectOf(const VARIANT& value, HRESULT& hr) {
    if (FAILED(hr))
        return {};
    if (value.vt != VT_DISPATCH || !value.pdispVal) {
        hr = DISP_E_TYPEMISMATCH;
        return {};
    }
    return ComPtr<IDispatch>::Copy(value.pdispVal);
}

ComPtr<IDispatch> ObjectProperty(IDispatch* object, const wchar_t* name, HRESULT& hr) {
    ScopedVariant result;
    hr = PropertyGet(object, name, result.get());
    return ObjectOf(result.value(), hr);
}

// windows.Item(index) as an object.
ComPtr<IDispatch> ShowWindowAt(IDispatch* windows, int index, HRESULT& hr) {
    ScopedVariant result;
    hr = Call(windows, L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, index, result.get());
    return ObjectOf(result.value(), hr);
}

// A VT_I4 property; nothing for any other type (a type mismatch) or a failure.
std::optional<int> IntProperty(IDispatch* object, const wchar_t* name, HRESULT& hr) {
    ScopedVariant value;
    hr = PropertyGet(object, name, value.get());
    if (FAILED(hr))
        return std::nullopt;
    if (value.value().vt != VT_I4) {
        hr = DISP_E_TYPEMISMATCH;
        return std::nullopt;
    }
    return static_cast<int>(value.value().lVal);
}

// A number of any of the types programs give sizes in.
std::optional<double> NumberProperty(IDispatch* object, const wchar_t* name) {
    ScopedVariant value;
    if (FAILED(PropertyGet(object, name, value.get())))
        return std::nullopt;
    switch (value.value().vt) {
        case VT_R4:
            return value.value().fltVal;
        case VT_R8:
            return value.value().dblVal;
        case VT_I4:
            return value.value().lVal;
        case VT_I2:
            return value.value().iVal;
        default:
            return std::nullopt;
    }
}

// Calls a method with one integer argument.
HRESULT CallWithInt(IDispatch* object, const wchar_t* name, int argument) {
    ScopedVariant result;
    return Call(object, name, DISPATCH_METHOD, argument, result.get());
}

int ReadInt(IDispatch* object, const wchar_t* name) {
    HRESULT ignored = S_OK;
    return IntProperty(object, name, ignored).value_or(0);
}

std::wstring ReadText(IDispatch* object, const wchar_t* name) {
    ScopedVariant value;
    if (SUCCEEDED(PropertyGet(object, name, value.get())) && value.value().vt == VT_BSTR &&
        value.value().bstrVal) {
        return std::wstring(value.value().bstrVal, ::SysStringLen(value.value().bstrVal));
    }
    return {};
}

// PowerPoint runs one instance per user and hands it out to anyone who
// creates its class, also before it has put itself in the running-object
// table (it does so only once it first loses the focus). Asked only while a
// PowerPoint show is tracked, so the instance asked for is already running.
ComPtr<IDispatch> RunningPowerPoint(Applications& applications, std::wstring& key) {
    CLSID clsid{};
    if (FAILED(::CLSIDFromProgID(kPowerPointProgId, &clsid)))
        return {};
    key = ProgramKey(clsid);
    if (applications.Unanswered(key))
        return {};
    applications.Calling(key);
    ComPtr<IDispatch> application;
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  application.put_void()))) {
        return {};
    }
    return application;
}

// The slide-show windows one application offers, appended to offered and
// windows alike. Why it offered none goes to why (S_FALSE: it has none).
void CollectShowWindows(IDispatch* application, size_t applicationIndex,
                        std::vector<OfferedShowWindow>& offered,
                        std::vector<ComPtr<IDispatch>>& windows, HRESULT& why) {
    HRESULT hr = S_OK;
    ComPtr<IDispatch> collection = ObjectProperty(application, L"SlideShowWindows", hr);
    if (!collection) {
        why = hr;
        return;
    }
    // A program that does not say how many has at most the first one.
    const int count = IntProperty(collection.get(), L"Count", hr).value_or(1);
    why = S_FALSE;
    for (int index = 1; index <= count && index <= kMostShowWindows; ++index) {
        ComPtr<IDispatch> window = ShowWindowAt(collection.get(), index, hr);
        if (!window) {
            why = hr;
            continue;
        }
        OfferedShowWindow entry;
        entry.application = applicationIndex;
        entry.window = WindowFromAutomation(ReadInt(window.get(), L"HWND"));
        if (entry.window && ::IsWindow(entry.window))
            ::GetWindowThreadProcessId(entry.window, &entry.processId);
        offered.push_back(entry);
        windows.push_back(std::move(window));
    }
}

// The show's settings are read through the getters above. With members, the
// deck's slides (its items) and their transitions are asked each member's id
// once for all of them.
class DispatchReader : public AutomationReader {
  public:
    explicit DispatchReader(ComPtr<IDispatch> object,
                            const KeptShow::SlideMembers* members = nullptr)
        : object_(std::move(object)), members_(members) {}
    std::optional<int> Int(const wchar_t* name) override {
        HRESULT ignored = S_OK;
        return IntProperty(object_.get(), name, ignored);
    }
    std::wstring Text(const wchar_t* name) override { return ReadText(object_.get(), name); }
    std::unique_ptr<AutomationReader> Object(const wchar_t* name) override {
        HRESULT ignored = S_OK;
        ComPtr<IDispatch> part = ObjectProperty(object_.get(), name, ignored);
        if (members_ && part && std::wstring_view(name) == L"SlideShowTransition")
            part = WithKnownIds(std::move(part), members_->transition);
        return Wrap(std::move(part));
    }
    std::unique_ptr<AutomationReader> Item(int index) override {
        HRESULT ignored = S_OK;
        ComPtr<IDispatch> item = ShowWindowAt(object_.get(), index, ignored);
        if (members_ && item)
            item = WithKnownIds(std::move(item), members_->slide);
        return Wrap(std::move(item));
    }

  private:
    std::unique_ptr<AutomationReader> Wrap(ComPtr<IDispatch> object) const {
        if (!object)
            return nullptr;
        return std::make_unique<DispatchReader>(std::move(object), members_);
    }
    ComPtr<IDispatch> object_;
    const KeptShow::SlideMembers* members_;
};

// The read's part of the bulk reads (see BulkReads): from its first slide on,
// the slides' IDs or whether they are hidden, the deck's aspect or the show's
// settings first when it begins with slide 1. A part reads at least one slide
// and begins no more once its time is up.
void ReadBulk(IDispatch* presentation, IDispatch* slides, int count, const BulkStep& step,
              const KeptShow::SlideMembers& members, BulkAnswer& answer) {
    answer.deckCount = count;
    if (step.part == BulkStep::Part::None || count <= 0)
        return;
    const uint64_t until = ::GetTickCount64() + step.budgetMs;
    const auto goOn = [until] { return ::GetTickCount64() < until; };
    const int last = std::min({step.last, count, BulkReads::kMostSlides});
    HRESULT hr = S_OK;
    if (step.part == BulkStep::Part::Deck) {
        if (step.first == 1) {
            if (ComPtr<IDispatch> setup = ObjectProperty(presentation, L"PageSetup", hr)) {
                const std::optional<double> width = NumberProperty(setup.get(), L"SlideWidth");
                const std::optional<double> height = NumberProperty(setup.get(), L"SlideHeight");
                if (width && height && *width > 0 && *height > 0)
                    answer.aspect = static_cast<float>(*width / *height);
            }
        }
        if (!slides) {
            answer.broken = true;
            return;
        }
        for (int index = step.first; index <= last; ++index) {
            if (index > step.first && !goOn())
                return;
            ComPtr<IDispatch> slide = ShowWindowAt(slides, index, hr);
            if (slide)
                slide = WithKnownIds(std::move(slide), members.slide);
            const int id = slide ? ReadInt(slide.get(), L"SlideID") : 0;
            if (id == 0) {
                answer.broken = true;  // a program that gives no IDs, or not all
                return;
            }
            answer.values.push_back(id);
        }
        return;
    }
    if (step.first == 1) {
        DispatchReader presentationReader(ComPtr<IDispatch>::Copy(presentation));
        answer.settings = ReadShowSettings(presentationReader, count);
        // A named show lists its own slides: whether they are hidden does not matter.
        if (answer.settings.type == ShowRangeType::Named)
            return;
    }
    if (!slides) {
        answer.broken = true;
        return;
    }
    DispatchReader slidesReader(ComPtr<IDispatch>::Copy(slides), &members);
    std::vector<bool> hidden;
    answer.broken = !ReadHiddenSlides(slidesReader, step.first, last, hidden, goOn);
    for (bool h : hidden)
        answer.values.push_back(h ? 1 : 0);
}

// An object read through its parent's property, or the one kept for it: a
// kept show's objects are read once and kept with their members' ids.
ComPtr<IDispatch> PartOf(IDispatch* parent, const wchar_t* name, ComPtr<IDispatch>* kept,
                         HRESULT& hr) {
    if (kept && *kept) {
        hr = S_OK;
        return *kept;
    }
    ComPtr<IDispatch> part = ObjectProperty(parent, name, hr);
    if (!kept || !part)
        return part;
    *kept = WithKnownIds(std::move(part));
    return *kept;
}

// Reads the show window's position and deck; with kept, through the objects
// kept of it (filled in here as they are first read), and the slide's and the
// presentation's names only when they may have changed.
ShowReading ReadFrom(IDispatch* window, HWND named, const ReadRequest& request,
                     KeptShow* kept = nullptr) {
    ShowReading reading;
    reading.window = named;
    HRESULT hr = S_OK;
    KeptShow::Identity* identity = kept ? &kept->identity : nullptr;
    bool identityRead = false;
    auto readSlideId = [&](IDispatch* view) {
        identityRead = true;
        HRESULT ignored = S_OK;
        if (ComPtr<IDispatch> slide = ObjectProperty(view, L"Slide", ignored))
            reading.slideId = ReadInt(slide.get(), L"SlideID");
    };
    std::optional<int> position;
    ComPtr<IDispatch> view = PartOf(window, L"View", kept ? &kept->view : nullptr, hr);
    const bool deckBegins = request.bulk.part == BulkStep::Part::Deck && request.bulk.first == 1;
    if (view) {
        if (request.gotoSlide > 0)
            reading.moved = SUCCEEDED(CallWithInt(view.get(), L"GotoSlide", request.gotoSlide));
        const uint64_t asked = ::GetTickCount64();
        position = IntProperty(view.get(), L"CurrentShowPosition", hr);
        // A program that answers it slowly is not asked twice: the read would
        // not end within its deadline.
        const bool quick = ::GetTickCount64() - asked < kQuickPositionMs;
        // The slide right after the position, so that a turn between the two
        // calls is as unlikely as it can be.
        if (!identity || deckBegins || identity->Stale(position.value_or(0), identity->count)) {
            readSlideId(view.get());
            // A turn between the two would pair the position with the next
            // slide: another slide than the one read last is checked by
            // reading the position again after it.
            for (int again = 0; quick && position && reading.slideId != 0 &&
                                request.lastSlideId != 0 && reading.slideId != request.lastSlideId;
                 ++again) {
                HRESULT ignored = S_OK;
                const std::optional<int> after =
                    IntProperty(view.get(), L"CurrentShowPosition", ignored);
                if (after == position)
                    break;
                if (again == kRaceRereads) {
                    reading.raced = true;
                    break;
                }
                position = after;
                readSlideId(view.get());
            }
        }
        reading.viewState = ReadInt(view.get(), L"State");
    }
    if (position)
        reading.position = *position;
    else
        reading.failure = {AutomationStep::Position, hr};
    std::optional<int> count;
    ComPtr<IDispatch> presentation =
        PartOf(window, L"Presentation", kept ? &kept->presentation : nullptr, hr);
    ComPtr<IDispatch> slides;
    if (presentation) {
        slides = PartOf(presentation.get(), L"Slides", kept ? &kept->slides : nullptr, hr);
        if (slides)
            count = IntProperty(slides.get(), L"Count", hr);
    }
    if (!identityRead && identity && identity->Stale(reading.position, count.value_or(0)) && view) {
        readSlideId(view.get());  // the count changed: the deck was edited
    }
    if (!identityRead && identity) {
        ++identity->readsSince;
        reading.slideId = identity->slideId;
        reading.presentationName = identity->name;
        reading.fullName = identity->fullName;
    } else {
        if (presentation) {
            reading.presentationName = ReadText(presentation.get(), L"Name");
            reading.fullName = ReadText(presentation.get(), L"FullName");
        }
        if (identity && position && count && !reading.raced) {
            *identity = KeptShow::Identity{true,
                                           reading.position,
                                           *count,
                                           reading.slideId,
                                           reading.presentationName,
                                           reading.fullName,
                                           0};
        }
    }
    if (presentation) {
        const KeptShow::SlideMembers local;
        ReadBulk(presentation.get(), slides.get(), count.value_or(0), request.bulk,
                 kept ? kept->members : local, reading.bulk);
    }
    if (count)
        reading.count = *count;
    else if (reading.failure.step == AutomationStep::None)
        reading.failure = {AutomationStep::Count, hr};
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
    HRESULT hr = S_OK;
    return ObjectProperty(object, name, hr);
}

bool GetDispatchValue(IDispatch* object, const wchar_t* name, VARIANT* value) {
    if (!value)
        return false;
    return SUCCEEDED(PropertyGet(object, name, value));
}

ShowReading ReadShow(HWND tracked, AutomationMemory* memory, uint64_t now,
                     const ReadRequest& request) {
    // Everything is acquired afresh and released before returning, so the
    // presentation program can quit between two reads.
    Applications applications(tracked != nullptr, memory, now, request);
    DWORD trackedProcess = 0;
    if (tracked)
        ::GetWindowThreadProcessId(tracked, &trackedProcess);

    std::vector<OfferedShowWindow> offered;
    std::vector<ComPtr<IDispatch>> windows;
    // Why the first application offered no show window.
    HRESULT firstWhy = S_OK;
    size_t collected = 0;
    // The show windows of the applications found since the last call.
    auto collectNew = [&] {
        for (; collected < applications.List().size(); ++collected) {
            HRESULT why = S_OK;
            applications.Calling(applications.Key(collected));
            CollectShowWindows(applications.List()[collected].get(), collected, offered, windows,
                               why);
            if (collected == 0)
                firstWhy = why;
        }
        return MatchTrackedShow(offered, tracked, trackedProcess);
    };
    std::optional<size_t> match = collectNew();
    if (!match && tracked) {
        applications.AddFromRunningObjectTable();
        match = collectNew();
    }
    if (!match && trackedProcess != 0 && (!memory || memory->MayCreateFor(tracked, now)) &&
        ReadProcessImageName(trackedProcess) == kPowerPointImage) {
        std::wstring key;
        ComPtr<IDispatch> powerPoint = RunningPowerPoint(applications, key);
        if (applications.Add(std::move(powerPoint), key))
            match = collectNew();
        if (!match && memory)
            memory->CreatedInVain(tracked, now);
    }
    // Nothing to match: the first application that answers, its first show window.
    if (!match && !offered.empty() && offered.front().application == 0)
        match = 0;
    if (match) {
        const size_t application = offered[*match].application;
        applications.Calling(applications.Key(application));
        ShowReading reading = ReadFrom(windows[*match].get(), offered[*match].window, request);
        reading.application = applications.List()[application];
        reading.program = applications.Key(application);
        reading.showWindow = windows[*match];
        return reading;
    }
    ShowReading none;
    none.failure = applications.List().empty()
                       ? AutomationFailure{AutomationStep::Application, applications.LastResult()}
                       : AutomationFailure{AutomationStep::ShowWindow, firstWhy};
    return none;
}

ShowReading ReadKeptShow(HWND tracked, KeptShow& kept, AutomationMemory* memory, uint64_t now,
                         const ReadRequest& request) {
    bool moved = false;
    ReadRequest again = request;
    if (kept.window && tracked && kept.handle == tracked &&
        !(memory && memory->SkipsUnanswered(kept.program, now))) {
        if (request.calling)
            request.calling(kept.program);
        ShowReading reading = ReadFrom(kept.window.get(), kept.handle, request, &kept);
        if (reading.failure.step == AutomationStep::None) {
            reading.application = kept.application;
            reading.program = kept.program;
            reading.showWindow = kept.window;
            return reading;
        }
        // A show that ended or a program that went: found afresh. A move made
        // is not made twice.
        if (reading.moved) {
            moved = true;
            again.gotoSlide = 0;
        }
    }
    kept = KeptShow{};
    ShowReading reading = ReadShow(tracked, memory, now, again);
    reading.moved = reading.moved || moved;
    if (reading.showWindow && reading.failure.step == AutomationStep::None) {
        kept.application = reading.application;
        kept.window = reading.showWindow;
        kept.handle = reading.window;
        kept.program = reading.program;
    }
    return reading;
}

std::pair<int, int> ReadSlidePosition() {
    const ShowReading reading = ReadShow(nullptr);
    return {reading.position, reading.count};
}

}  // namespace tpt
