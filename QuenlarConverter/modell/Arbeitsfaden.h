#pragma once
// Arbeitsfaden: a thread of its own that runs the jobs handed to it one
// after another, in the order given, away from the thread that hands them
// over (a job reports back with a queued call of its own). Going away, it
// either runs the jobs still waiting first or drops them; the job in work
// is always finished.
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

class Arbeitsfaden {
 public:
  enum class Ende { wartendeDavor, wartendeFallenWeg };

  explicit Arbeitsfaden(Ende ende);
  ~Arbeitsfaden();
  Arbeitsfaden(const Arbeitsfaden&) = delete;
  Arbeitsfaden& operator=(const Arbeitsfaden&) = delete;

  // Queues `arbeit` to run on the thread.
  void gib(std::function<void()> arbeit);

 private:
  Ende ende_;
  std::atomic<bool> weg_{false};  // the jobs still waiting fall away
  QThread faden_;
  QObject* arbeiter_;  // lives on the thread: the jobs are posted to it
};
