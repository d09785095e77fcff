#pragma once
// A program's object that is read again and again (the kept show's view and
// presentation): the ids of its members are asked once, so that each later
// read costs one cross-process call per property instead of two.

#include "common/WinHandles.h"

#include <oaidl.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tpt {

// The ids of the members of one type of object (a slide, a slide's
// transition): the same for every object of it, so a deck read slide by slide
// asks each name once instead of once per slide.
class MemberIds {
  public:
    std::optional<DISPID> Find(const std::wstring& name) const;
    void Add(const std::wstring& name, DISPID id);

  private:
    mutable std::mutex mutex_;
    std::map<std::wstring, DISPID> ids_;
};

// Wraps object in an IDispatch of this apartment that answers GetIDsOfNames
// for a single name from what the object answered the first time and passes
// everything else through. Null for null.
ComPtr<IDispatch> WithKnownIds(ComPtr<IDispatch> object);
// The same with the ids of a type of object, shared with its other objects.
ComPtr<IDispatch> WithKnownIds(ComPtr<IDispatch> object, std::shared_ptr<MemberIds> ids);

}  // namespace tpt
