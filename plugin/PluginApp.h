// The module's one application object: set up when the library is loaded.
#pragma once

#include <cstdint>

class CPluginApp {
 public:
  // Codes of the faults that fatal run-time events become.
  static constexpr uint32_t kSignalCode = 0x6F8E1DC8u;
  static constexpr uint32_t kPureVirtualCallCode = 0xF6538887u;
  static constexpr uint32_t kInvalidParameterCode = 0xD142B808u;

  CPluginApp();
  bool InitInstance();
};
