// The application with one change: right after start-up a job that never
// returns is posted to the shared queue.
#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "application.h"
#include "async/dispatch_queue.h"
#include "process_setup.h"

#include <future>
#include <iostream>
#include <memory>

namespace {

class HungJobDelegate final : public plom::ZUL__OBRA1_Sys_Rudureve_01 {
public:
    using ZUL__OBRA1_Sys_Rudureve_01::ZUL__OBRA1_Sys_Rudureve_01;

    void startup_completed() override {
        plom::async::IDispatchQueue::SharedQueue()->Async(__FILE__, __LINE__,
                                                          [] {
                                                              std::promise<void> never;
                                                              never.get_future().wait();
                                                          },
                                                          {});
        std::cerr << "stuck job posted" << std::endl;
    }
};

}  // namespace

int main(int argc, char** argv) {
    plom::PrepareProcess();
    plom::Application& application = plom::Application::Instance();
    return application.start(std::make_unique<HungJobDelegate>(argc, argv));
}
