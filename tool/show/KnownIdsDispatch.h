#pragma once
// A program's object that is read again and again (the kept show's view and
// presentation): the ids of its members are asked once, so that each later
// read costs one cross-process call per property instead of two.

#include "common/WinHandles.h"

#include <oaidl.h>

namespace tpt {

// Wraps object in an IDispatch of this apartment that answers GetIDsOfNames
// for a single name from what the object answered the first time and passes
// everything else through. Null for null.
ComPtr<IDispatch> WithKnownIds(ComPtr<IDispatch> object);

}  // namespace tpt
