#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "application.h"

#include <memory>

int main(int argc, char** argv) {
    plom::Application& application = plom::Application::Instance();
    return application.start(std::make_unique<plom::ZUL__OBRA1_Sys_Rudureve_01>(argc, argv));
}
