// SPDX-License-Identifier: Apache-2.0
// A System that hands every call to another System. Derive from it to change
// one or two services and keep the rest: the unattended system that never
// waits for a key, the driver's record of the host each exchange posts to.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vezorad::platform {

class SystemWrapper : public System {
 public:
  // `target` must outlive the wrapper.
  explicit SystemWrapper(System& target) : target_(target) {}

  std::string ProgramPath() override { return target_.ProgramPath(); }
  std::string SystemSettingsPath() override { return target_.SystemSettingsPath(); }
  bool AcquireInstanceLock(const std::string& name, long wait_seconds) override {
    return target_.AcquireInstanceLock(name, wait_seconds);
  }
  bool OtherCopyMayRun() override { return target_.OtherCopyMayRun(); }
  OsVersion Version() override { return target_.Version(); }
  int InterruptSignal() override { return target_.InterruptSignal(); }
  void PrepareHelperThread() override { target_.PrepareHelperThread(); }
  std::string GetEnv(const std::string& name) override { return target_.GetEnv(name); }
  LocalTime Now() override { return target_.Now(); }
  std::string HostName() override { return target_.HostName(); }
  std::string UserName() override { return target_.UserName(); }
  ProcessResult RunProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& extra_env,
                           long timeout_seconds) override {
    return target_.RunProcess(argv, extra_env, timeout_seconds);
  }
  std::unique_ptr<HttpClient> CreateHttpClient() override { return target_.CreateHttpClient(); }
  void WriteConsole(std::string_view text) override { target_.WriteConsole(text); }
  void WriteStandardError(std::string_view text) override { target_.WriteStandardError(text); }
  void ClearConsole() override { target_.ClearConsole(); }
  void WaitForKey() override { target_.WaitForKey(); }
  bool AcquireFolderLock(const std::string& folder, long wait_seconds) override {
    return target_.AcquireFolderLock(folder, wait_seconds);
  }

 protected:
  System& target() { return target_; }

 private:
  System& target_;
};

}  // namespace vezorad::platform
