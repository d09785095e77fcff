#pragma once
// A fresh folder under %TEMP% for one test, removed with everything in it.

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace tpt::test {

class TempFolder {
  public:
    explicit TempFolder(const std::wstring& label = L"tpt-common") {
        static std::atomic<int> counter{0};
        wchar_t base[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, base);
        path_ = std::wstring(base) + label + L"-" + std::to_wstring(::GetCurrentProcessId()) +
                L"-" + std::to_wstring(++counter);
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring Child(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Writes the bytes as they are (no newline conversion).
    std::wstring WriteFile(const std::wstring& name, const std::string& bytes) const {
        std::wstring full = Child(name);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream out(std::filesystem::path(full), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full;
    }

  private:
    std::wstring path_;
};

inline std::string ReadWholeFile(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tpt::test
