#pragma once
// The version this build was made as (the build setting TptReleaseVersion),
// as the file properties show it.

namespace tpt {

const wchar_t* ReleaseVersionText() noexcept;

}  // namespace tpt
