#pragma once
#include <QString>
#include <memory>

namespace kelvo {

// A lock held for the life of the program: an advisory lock on a file, which the system
// releases when the process ends however it ends.
class ProgramLock {
 public:
  explicit ProgramLock(int fd) : fd_(fd) {}
  ~ProgramLock();
  ProgramLock(const ProgramLock&) = delete;
  ProgramLock& operator=(const ProgramLock&) = delete;

 private:
  int fd_;
};

// Where the per-machine locks live: a folder every user can reach and only its owners
// can change (/run/lock on Debian; the temporary folder elsewhere).
QString machineLockFolder();

// One running copy of a program per machine, whoever runs it. Returns the held lock, or
// nullptr when another copy holds it (or the lock file cannot be opened at all).
std::unique_ptr<ProgramLock> acquireSingleInstance(const QString& program,
                                                   const QString& folder = {});

// The till's offline database file is used by one till at a time: a lock on a file beside
// it. nullptr when another program holds it.
std::unique_ptr<ProgramLock> lockBeside(const QString& file);

}  // namespace kelvo
