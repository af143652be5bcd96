#pragma once
// For a job that ends in its own time: while a StopSignals lives, Ctrl-C, SIGTERM and
// SIGHUP are counted instead of ending the program, so that the job can finish what
// it is doing at the first and give up at once at the second. A signal ignored at
// start (nohup) stays ignored.
namespace korv {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // How many end signals have come since the first StopSignals was made.
  static int Count();
};

}  // namespace korv
