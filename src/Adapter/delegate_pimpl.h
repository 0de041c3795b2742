#ifndef PLOM_DELEGATE_PIMPL_H
#define PLOM_DELEGATE_PIMPL_H

#include "option_parser.h"

namespace plom {

/// The environment of the application: owns and wires its parts.
class Delegate_Pimpl {
 public:
  explicit Delegate_Pimpl(yorn::Options options);

  void will_start_ara();
  void will_terminate_ara();
  void monitoring_loop_callback();

 private:
  yorn::Options m_options;
};

}  // namespace plom

#endif  // PLOM_DELEGATE_PIMPL_H
