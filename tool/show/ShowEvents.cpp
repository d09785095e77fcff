/*
 * Turns the event calls of a presentation program into counters, a flag and a wake-up for another
 * thread. Advise hands the sink to the program's connection point; an event then arrives at
 * Invoke, is sorted by KindOfEvent and is noted in the inbox by Record. Sink and reader share
 * nothing but that inbox, which both keep alive through shared ownership.
 */
#include "tool/show/ShowEvents.h"

#include "tool/show/RefCountedDispatch.h"

#include <new>
#include <utility>

namespace tpt {
namespace {

class ShowEventSink : public RefCountedDispatch {
  public:
    // The id given to the base makes QueryInterface answer for the event interface too, which a
    // connection point may ask for when advised. The inbox must not be null: Invoke uses it
    // unchecked.
    explicit ShowEventSink(std::shared_ptr<ShowEventInbox> inbox)
        : RefCountedDispatch(kEApplicationIid), inbox_(std::move(inbox)) {}

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID,
                                            DISPID*) noexcept override {
        return E_NOTIMPL;
    }
    // Records and returns at once: the program waits for this call.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*,
                                     VARIANT* result, EXCEPINFO*, UINT*) noexcept override {
        if (result)
            ::VariantInit(result);
        inbox_->Record(KindOfEvent(member));
        return S_OK;
    }

  private:
    std::shared_ptr<ShowEventInbox> inbox_;
};

}  // namespace

ShowEventKind KindOfEvent(DISPID event) noexcept {
    switch (event) {
        case kSlideShowNextSlide:
        case kSlideShowOnNext:
        case kSlideShowOnPrevious:
            return ShowEventKind::Slide;
        case kSlideShowBegin:
            return ShowEventKind::ShowBegun;
        case kSlideShowEnd:
            return ShowEventKind::ShowEnded;
        // kSlideShowNextClick (2019) ends here, so Record counts it without waking the reader.
        default:
            return ShowEventKind::Other;
    }
}

void ShowEventInbox::Record(ShowEventKind kind) noexcept {
    allEvents_.fetch_add(1);
    switch (kind) {
        case ShowEventKind::Slide:
            slideEvents_.fetch_add(1);
            break;
        case ShowEventKind::ShowBegun:
        case ShowEventKind::ShowEnded:
            showChange_.store(true);
            break;
        case ShowEventKind::Other:
            return;  // a click within a slide: nothing to read
    }
    // Signalled last, so that a woken reader finds the count or flag already set. The event is
    // auto-reset: two slide events before the reader wakes may give one wake-up, yet the count
    // still rises by two.
    if (wake_)
        ::SetEvent(wake_.get());
}

ComPtr<IDispatch> MakeShowEventSink(std::shared_ptr<ShowEventInbox> inbox) {
    // The object starts with one reference, which the returned pointer takes over. A failed
    // allocation gives null, which Advise refuses with E_POINTER.
    return ComPtr<IDispatch>::Attach(new (std::nothrow) ShowEventSink(std::move(inbox)));
}

HRESULT ShowEventConnection::Advise(IDispatch* application, IDispatch* sink) {
    // Dropped first, so a failure below leaves no connection rather than the old one.
    Unadvise();
    if (!application || !sink)
        return E_POINTER;
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = application->QueryInterface(IID_IConnectionPointContainer, container.put_void());
    if (FAILED(hr) || !container)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    ComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(kEApplicationIid, point.put());
    if (FAILED(hr) || !point)
        return FAILED(hr) ? hr : CONNECT_E_NOCONNECTION;
    DWORD cookie = 0;
    hr = point->Advise(sink, &cookie);
    // A zero cookie is a failure even if the call succeeded, because Connected and Unadvise take
    // zero as not connected.
    if (FAILED(hr) || cookie == 0)
        return FAILED(hr) ? hr : CONNECT_E_CANNOTCONNECT;
    point_ = std::move(point);
    cookie_ = cookie;
    return S_OK;
}

void ShowEventConnection::Unadvise() {
    // The cookie means something only to the point that issued it, so the point is released
    // afterwards. A repeated call does nothing.
    if (point_ && cookie_ != 0)
        point_->Unadvise(cookie_);
    cookie_ = 0;
    point_.reset();
}

}  // namespace tpt
