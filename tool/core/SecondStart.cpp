/*
 * Sorts a program start into becoming the resident copy or deferring to one already running, first
 * by the result of creating the mutex, then by the two processes' integrity.
 */
#include "tool/core/SecondStart.h"

namespace tpt {

const wchar_t kElevatedStartText[] =
    L"Tamber PPT tool 已经在运行了，不会再以管理员身份另开一个。\n\n"
    L"（想以管理员身份运行的话，先在托盘图标的菜单里点「退出」，再以管理员身份启动一次。）";
const wchar_t kSettingsOutOfReachText[] =
    L"Tamber PPT tool 已经以管理员身份在运行，从这里打不开它的设置。\n\n"
    L"请在托盘图标的菜单里点「设置…」。";

InstanceMark ClassifyInstanceMark(HANDLE mutex, DWORD error) noexcept {
    // A valid handle does not prove a new mutex: for an existing one CreateMutexW still returns a
    // handle and sets ERROR_ALREADY_EXISTS.
    if (mutex)
        return error == ERROR_ALREADY_EXISTS ? InstanceMark::AlreadyExists : InstanceMark::Created;
    return error == ERROR_ACCESS_DENIED ? InstanceMark::AccessDenied : InstanceMark::Failed;
}

SecondStart DecideSecondStart(const SecondStartFacts& facts) noexcept {
    if (facts.mark == InstanceMark::Created || facts.mark == InstanceMark::Failed)
        return SecondStart::Resident;
    // Windows lets messages down the integrity levels and drops them upwards,
    // as between a show and the tool.
    if (facts.resident && ShowOutranksTool(facts.self, *facts.resident))
        return facts.settings ? SecondStart::HandOver : SecondStart::SayRunning;
    if (facts.resident && ShowOutranksTool(*facts.resident, facts.self))
        return facts.settings ? SecondStart::SaySettingsOutOfReach : SecondStart::HandOver;
    // Reached when neither copy outranks the other or no running copy was found.
    return SecondStart::HandOver;
}

}  // namespace tpt
