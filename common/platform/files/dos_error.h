// The error codes of the DOS file services, as the run-time error stop shows them.
#pragma once

#include <cstdint>

namespace platform {

enum class DosError : uint8_t {
  None = 0,
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidHandle = 6,
  NotSameDrive = 17,
  NoMoreFiles = 18,
  ReadFault = 100,  // also: the console's input has ended
  WriteFault = 101,
  WriteProtected = 150,
  DriveNotReady = 152,
  GeneralFailure = 162,
};

inline bool failed(DosError e) {
  return e != DosError::None;
}

}  // namespace platform
