#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "application.h"
#include "process_setup.h"

#include <memory>

int main(int argc, char** argv) {
    // First of all: nothing may open a file before descriptors 0-2 are taken.
    plom::PrepareProcess();
    plom::Application& application = plom::Application::Instance();
    return application.start(std::make_unique<plom::ZUL__OBRA1_Sys_Rudureve_01>(argc, argv));
}
