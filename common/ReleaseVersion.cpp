/*
 * Returns the version text fixed at compile time; without the build setting, compilation stops.
 */
#include "common/ReleaseVersion.h"

#ifndef TPT_RELEASE_VERSION
#error "TPT_RELEASE_VERSION must come from the TptReleaseVersion build setting"
#endif

namespace tpt {

const wchar_t* ReleaseVersionText() noexcept {
    return L"" TPT_RELEASE_VERSION;
}

}  // namespace tpt
