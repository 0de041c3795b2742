#ifndef PLOM_PROCESS_SETUP_H
#define PLOM_PROCESS_SETUP_H

namespace plom {

/// Makes the process safe to run before anything opens a file:
/// - descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that no
///   file the process opens later can take one of them and receive console output;
/// - SIGPIPE is ignored, so that writing to a reader that went away (the console
///   piped into `head`, a socket peer) fails with EPIPE instead of killing the process.
/// Returns false when /dev/null cannot be opened.
bool PrepareProcess();

}  // namespace plom

#endif  // PLOM_PROCESS_SETUP_H
