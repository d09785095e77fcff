// Registers itself for autostart and exits 0 on success: the autostart test
// copies it into a folder whose name has spaces and runs the copy there.
#include "common/Autostart.h"

int main() {
    return tpt::SetAutostart(true) ? 0 : 1;
}
