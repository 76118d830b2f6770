#pragma once
#include <QLockFile>
#include <QString>
#include <memory>

namespace kelvo {

// One running copy of a program per user and machine. Returns the held lock, or nullptr
// when another copy holds it. A lock left by a crashed copy is taken over.
std::unique_ptr<QLockFile> acquireSingleInstance(const QString& program, const QString& folder = {});

}  // namespace kelvo
