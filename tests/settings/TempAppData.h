#pragma once
// Points APPDATA of this process at a fresh temporary folder for one scope,
// so that config.ini is written where the test can look at it.

#include <optional>
#include <string>

namespace tpt::test {

class TempAppData {
  public:
    TempAppData();
    ~TempAppData();
    TempAppData(const TempAppData&) = delete;
    TempAppData& operator=(const TempAppData&) = delete;
    const std::wstring& folder() const { return folder_; }
    std::wstring ConfigPath() const;
    bool ConfigExists() const;
    // The value of a key in config.ini; nullopt when absent.
    std::optional<std::wstring> Read(const wchar_t* section, const wchar_t* key) const;

  private:
    std::wstring folder_;
    std::optional<std::wstring> previous_;
};

}  // namespace tpt::test
