#ifndef PLOM_PROCESS_MAIN_H
#define PLOM_PROCESS_MAIN_H

#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "option_parser.h"

#include <functional>
#include <memory>

namespace plom {

/// Builds the application delegate from the command line and the options read from it.
using DelegateMaker =
    std::function<std::unique_ptr<ZUL__OBRA1_Sys_Rudureve_01>(int argc, char** argv, yorn::Options options)>;

/// The process from its command line to its exit status: the options and
/// the REST settings read, the descriptors planned, the vehicle network
/// started, then the application run with the delegate `make_delegate`
/// builds (empty: the application's own).
int RunProcess(int argc, char** argv, const DelegateMaker& make_delegate = {});

}  // namespace plom

#endif  // PLOM_PROCESS_MAIN_H
