// Update.exe: the updater of Tamber PPT tool.

#include <windows.h>

#include "updater/UpdaterApp.h"

#ifndef TPT_UPDATE_BASE_URL
#error "TPT_UPDATE_BASE_URL must come from the UpdateBaseUrl build setting"
#endif
#ifndef TPT_UPDATE_PUBLIC_KEY
#error "TPT_UPDATE_PUBLIC_KEY must come from the UpdatePublicKey build setting"
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return tpt::RunUpdater(instance,
                           tpt::UpdaterBuild{L"" TPT_UPDATE_BASE_URL, TPT_UPDATE_PUBLIC_KEY});
}
