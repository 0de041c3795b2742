#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "application.h"
#include "process_setup.h"

#include <malloc.h>
#include <memory>

int main(int argc, char** argv) {
    // First of all: nothing may open a file before descriptors 0-2 are taken.
    plom::PrepareProcess();
    // Each REST answer (up to tens of KiB) is made and freed on a server
    // thread; with glibc's 128 KiB default every thread heap was handed back
    // after nearly every answer (madvise and a TLB flush on every core),
    // halving the rate. Keeps at most 1 MiB free on top of each heap.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    plom::Application& application = plom::Application::Instance();
    return application.start(std::make_unique<plom::ZUL__OBRA1_Sys_Rudureve_01>(argc, argv));
}
